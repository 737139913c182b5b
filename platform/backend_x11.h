// The display services of the Linux backend, on an X server through Xlib
// (the files of platform/x11/, see x11/x11.h). backend_linux.cpp puts them
// into its services record; nothing else includes this header but the
// wait's test and the rooms of platform/x11/.
//
// The surface describes the root window of the default screen; it is never
// locked or written. The box is shown in a window of its own, over every
// other window and taking no input: the desktop under it is read from the
// root window (converted to blue, green, red when the server's visual orders
// its pixels otherwise), and hiding the box unmaps the window. The
// connection is opened once; without one, every surface creation fails and
// the message box writes to standard error only.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Exit code of a process whose display connection broke while it ran.
constexpr int X11_EXIT_DISPLAY_LOST = 3;

int x11_display_open();
PlatformSurface* x11_surface_create();
int x11_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out);
void x11_surface_release(PlatformSurface* surface);
int x11_box_read_desktop(PlatformRect rect, uint8_t* rows);
int x11_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
void x11_box_hide();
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
// chooses one of the plainer methods.
int x11_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms, uint32_t then_ms);
int x11_wait_sees_input();
enum X11WaitMethod { X11_WAIT_POLL, X11_WAIT_RAW_MOTION, X11_WAIT_IDLE_COUNTER };
int x11_wait_method();
// Xft.dpi from the root window's RESOURCE_MANAGER (what xrdb loads) as a
// percent of 96 dpi; 0 without the resource or a display. Read once, then
// again only after the server reported a change of the property. Before
// x11_display_open it asks through a connection of its own, closed again.
int x11_desktop_scale_percent();
