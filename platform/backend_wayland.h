// The display services of the Linux backend on a Wayland compositor that
// offers the layer-shell protocol (sway, Hyprland, KDE Plasma, Wayfire,
// river) (the files of platform/wayland/, see wayland/wayland.h).
// display_linux.cpp puts them into its display record; nothing else
// includes this header but the rooms of platform/wayland/.
//
// A Wayland client gets no screen to draw on and sees the pointer only over
// its own surfaces, so here:
//   - the work area is the part of the output the compositor leaves to
//     layer surfaces with no exclusive zone of their own, in its own
//     coordinates: (0, 0) is its top-left corner;
//   - the box is an overlay-layer surface anchored to the work area's edges
//     the box touches (none for a box in the middle), mapped only while
//     shown, with new pixels committed once per frame callback;
//   - while hidden, transparent strips along the screen edges the box
//     touches (exclusive zone -1, so they reach the edge, over any panel)
//     catch the pointer's arrival; for a box that touches no edge the strip
//     is the box's own rectangle. The pointer over a strip is reported at the
//     box's edge, so the popup sees it in the hot region;
//   - the desktop under the box is read with wlr-screencopy where the
//     compositor offers it; elsewhere it reads as black and black pixels of
//     the box are drawn see-through;
//   - no surface ever takes keyboard focus, so the S key cannot be read: the
//     middle mouse button stands in for it;
//   - the screen is never written: it is described as the work area.
//   - every size and position is in the output's device pixels: on an
//     output of scale s (which desktop_scale_percent reports as s x 100)
//     the popup draws the box s times as large and the compositor is given
//     the box's logical size. s is the fractional scale the compositor
//     prefers for our surfaces where it offers fractional scales and
//     viewports (the buffer then has a viewport of the logical size), else
//     the output's integer scale (the buffer then has buffer scale s).
#pragma once

#include <cstdint>

#include "platform/display.h"

// Exit code of a process whose compositor connection broke (as on X11).
constexpr int WAYLAND_EXIT_DISPLAY_LOST = 3;

// What the Linux backend should use: 1 for Wayland, 0 for X11. Decided once:
// VANTELO_BACKEND=wayland or x11 forces one; otherwise Wayland when
// WAYLAND_DISPLAY names a compositor that accepts a connection (which is
// kept for wayland_display_open).
int wayland_chosen();

int wayland_display_open();
int wayland_screen_describe(PlatformScreen* out);
void wayland_work_area(PlatformRect* out);
void wayland_pointer_position(int* x, int* y);
int wayland_key_down(PlatformKey key);
void wayland_message_box(const char* title, const char* text);
// Sleeps, reading what the compositor says meanwhile.
void wayland_sleep(uint32_t ms);
void wayland_watch_place(PlatformRect rect);
int wayland_box_read_desktop(PlatformRect rect, uint8_t* out);
PlatformShowResult wayland_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
int wayland_box_hide();
int wayland_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms);
int wayland_wait_sees_input();
int wayland_desktop_scale_percent();
