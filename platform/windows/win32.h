// The Windows backend's rooms (see backend.cpp for the record they fill):
//   backend.cpp   the clocks, sleep, the message box, exit, and the record
//   surface.cpp   the screen as the DirectDraw primary surface
//   outputs.cpp   the work area and the monitor's scale
//   input.cpp     the pointer and the keys
// Each room keeps its own state; what the others need of it is a service
// below.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// surface.cpp
int windows_display_open();
PlatformSurface* windows_surface_create();
int windows_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out);
int windows_surface_lock(PlatformSurface* surface, PlatformRect rect, PlatformLock* out);
void windows_surface_unlock(PlatformSurface* surface, uint8_t* address);
void windows_surface_release(PlatformSurface* surface);

// outputs.cpp
void windows_work_area(PlatformRect* out);
int windows_desktop_scale_percent();

// input.cpp
void windows_pointer_position(int* x, int* y);
int windows_key_down(PlatformKey key);
