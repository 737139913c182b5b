// The Windows backend's rooms (see backend.cpp for the record they fill):
//   backend.cpp   the message box, the choice of the way the box is shown,
//                 and the display record (the clocks, sleep and exit are
//                 ../system_windows.cpp's)
//   box.cpp       the box in a layered window of its own, and the desktop
//                 read from the screen beneath it
//   surface.cpp   the other way: the box written onto the DirectDraw
//                 primary surface and put back
//   outputs.cpp   the work area and the monitor's scale
//   input.cpp     the pointer and the keys
//   wait.cpp      the wait on the thread's messages, woken by raw pointer
//                 input
// Each room keeps its own state; what the others need of it is a service
// below.
#pragma once

#include <cstdint>

#include "platform/display.h"

// box.cpp: the box window. Open makes the (hidden) window; 1, or 0 when it
// cannot be made.
int windows_box_window_open();
// 1 when Windows keeps the box window out of screen captures.
int windows_box_window_excluded_from_capture();
int windows_window_screen_describe(PlatformScreen* out);
int windows_window_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult windows_window_show(PlatformRect rect, const uint8_t* rows, int pitch);
int windows_window_hide();

// surface.cpp: the DirectDraw way. Open creates the DirectDraw object; 1, or
// 0 when there is none.
int windows_direct_draw_open();
int windows_direct_draw_describe(PlatformScreen* out);
int windows_direct_draw_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult windows_direct_draw_show(PlatformRect rect, const uint8_t* rows, int pitch);
int windows_direct_draw_hide();

// outputs.cpp
void windows_monitor_choose(PlatformMonitor monitor);
void windows_work_area(PlatformRect* out);
int windows_desktop_scale_percent();

// input.cpp
void windows_pointer_position(int* x, int* y);
int windows_key_down(PlatformKey key);

// wait.cpp. Open registers the pointer's raw input for this thread.
void windows_input_open();
// A look at the pointer, found at x, y: takes the thread's messages; raw
// input among them is forgotten, having been seen by this look. A move
// with no raw input since the look before stops the wait from counting on
// raw input until it comes again.
void windows_input_look(int x, int y);
int windows_wait_sees_input();
int windows_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms);
// Sleeps `ms`, taking the thread's messages as they come.
void windows_sleep_taking_messages(uint32_t ms);
// QueryPerformanceCounter in nanoseconds.
uint64_t windows_monotonic_ns();
// Waits, taking messages, until `period_ns` has passed since `since_ns`
// (at once when since_ns is 0).
void windows_wait_since(uint64_t since_ns, uint64_t period_ns);
// One refresh of the primary display (60 Hz where it does not say), read
// once.
uint64_t windows_refresh_period_ns();
