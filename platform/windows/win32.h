// The Windows backend's rooms (see backend.cpp for the record they fill):
//   backend.cpp   the message box, and the display record
//                 (the clocks, sleep and exit are ../system_windows.cpp's)
//   surface.cpp   the screen as the DirectDraw primary surface, and the box
//                 written onto it
//   outputs.cpp   the work area and the monitor's scale
//   input.cpp     the pointer and the keys
// Each room keeps its own state; what the others need of it is a service
// below.
#pragma once

#include <cstdint>

#include "platform/display.h"

// surface.cpp: the screen, and the box written onto it
int windows_display_open();
int windows_screen_describe(PlatformScreen* out);
int windows_box_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult windows_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
int windows_box_hide();

// outputs.cpp
void windows_monitor_choose(PlatformMonitor monitor);
void windows_work_area(PlatformRect* out);
int windows_desktop_scale_percent();

// input.cpp
void windows_pointer_position(int* x, int* y);
int windows_key_down(PlatformKey key);
