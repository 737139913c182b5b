// The display services of the Linux backend, on an X server through Xlib
// (the files of platform/x11/, see x11/x11.h). display_linux.cpp puts them
// into its display record; nothing else includes this header but the
// wait's test and the rooms of platform/x11/.
//
// The screen is the root window of the default screen; it is never
// written. The box is shown in a window of its own, over every
// other window and taking no input: the desktop under it is read from the
// root window (converted to blue, green, red when the server's visual orders
// its pixels otherwise), and hiding the box unmaps the window. The
// connection is opened once; without one, the screen cannot be described
// and the message box writes to standard error only.
#pragma once

#include <cstdint>

#include "platform/display.h"

// Exit code of a process whose display connection broke while it ran.
constexpr int X11_EXIT_DISPLAY_LOST = 3;

int x11_display_open();
// The screen's size and depth as last reported; it also takes in what the
// server sent since the last look (a new work area or scale).
int x11_screen_describe(PlatformScreen* out);
int x11_box_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult x11_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
int x11_box_hide();
// The work area follows the pointer's monitor with PLATFORM_MONITOR_POINTER
// (one pointer query a pass still: the pointer_position call after it takes
// the same answer).
void x11_monitor_choose(PlatformMonitor monitor);
void x11_work_area(PlatformRect* out);
void x11_pointer_position(int* x, int* y);
int x11_key_down(PlatformKey key);
void x11_message_box(const char* title, const char* text);
// Waits for the pointer until the due time. Where the server has the SYNC
// extension's idle counters, the server does the waiting and the wait's
// own pointer query is answered when it ends: the next x11_pointer_position
// call takes that answer instead of asking again. Otherwise it waits on the
// connection for XInput 2 raw motion (any pointer movement by a device);
// without either it sleeps and x11_wait_sees_input says 0.
// VANTELO_X11_WAIT=xinput or =poll in the environment at x11_display_open
// chooses one of the plainer methods. With the idle counters each wait also
// sets up the one after it; when that one will be due is learned from the
// due times the waits are given (see x11/wait_server.cpp).
int x11_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms);
int x11_wait_sees_input();
enum X11WaitMethod { X11_WAIT_POLL, X11_WAIT_RAW_MOTION, X11_WAIT_IDLE_COUNTER };
int x11_wait_method();
// Xft.dpi from the root window's RESOURCE_MANAGER (what xrdb loads) as a
// percent of 96 dpi; 0 without the resource or a display. Read once, then
// again only after the server reported a change of the property. Before
// x11_display_open it asks through a connection of its own, closed again.
int x11_desktop_scale_percent();
// The box window stays as shown: raised when covered and moved with the
// work area at the next show.
int x11_box_keeps_showing();
