// The display services of the Linux backend under GNOME Shell on Wayland
// (the files of platform/gnome/). GNOME offers no layer-shell: a program
// can put something above every window and follow the pointer everywhere
// only through a Shell extension. Ours (platform/gnome/extension/) is a
// thin host spoken to over the session bus (sd-bus, loaded at run time,
// platform/sd_bus_library.h); this backend is the program's side of it.
// display_linux.cpp puts these into its display record.
//
// Here:
//   - display_open asks the host to take this program as its client. The
//     host grants it only to the allowed programs (the installed
//     /usr/bin/vantelo by default), and to one program at a time. An
//     extension installed but not enabled is enabled through the Shell's
//     extension service (said once); one not installed leaves the box no way
//     to show;
//   - the work area, the screen's size and the scale are those the host
//     sends (the primary monitor's), in device pixels;
//   - the pointer is reported by the host only while it is in the watched
//     place, as it enters, moves or presses there and once as it leaves;
//     the wait sleeps on the bus until a report or the due time;
//   - the box is the host's actor in the Shell's top chrome showing our
//     pixels; it takes no input (clicks reach the window beneath) and goes
//     with our bus name, whatever ends the program;
//   - the desktop under the box is read through the Shell's screenshot
//     facility, the box taken away first;
//   - keys reach only the focused window: the middle button stands in for
//     the S key, as on other Wayland desktops.
#pragma once

#include <cstdint>

#include "platform/display.h"

// Exit code when the Shell went away under the program (as when an X
// server or a compositor connection breaks).
constexpr int GNOME_EXIT_SHELL_LOST = 3;
// Exit code when another program is the host's client already (as when
// another vantelo runs in the same settings folder).
constexpr int GNOME_EXIT_ANOTHER_SHOWS = 6;
// The extension's name among the Shell's extensions.
constexpr char GNOME_EXTENSION_UUID[] = "vantelo@vantelo.org";

// 1 when the GNOME backend should be used: VANTELO_BACKEND=gnome, or a
// GNOME session on Wayland (XDG_CURRENT_DESKTOP lists GNOME and
// WAYLAND_DISPLAY is set) where VANTELO_BACKEND does not name another.
int gnome_chosen();

int gnome_display_open();
void gnome_message_box(const char* title, const char* text);
int gnome_screen_describe(PlatformScreen* out);
void gnome_work_area(PlatformRect* out);
void gnome_pointer_position(int* x, int* y);
int gnome_key_down(PlatformKey key);
int gnome_box_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult gnome_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
int gnome_box_hide();
void gnome_watch_place(PlatformRect rect);
int gnome_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms);
int gnome_wait_sees_input();
int gnome_desktop_scale_percent();
// 1: the Shell keeps the box's actor above every window as it was shown.
int gnome_box_keeps_showing();
