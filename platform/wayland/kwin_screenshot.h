// The desktop under the box through KDE's compositor, KWin, whose
// screenshot service (org.kde.KWin.ScreenShot2 on the session bus) stands in
// for wlr-screencopy, which KWin lacks (kwin_screenshot.cpp).
//
// One CaptureArea call per read, asking for the area in KWin's logical
// coordinates; the pixels come raw through a pipe whose write end goes with
// the call, in the layout the reply describes. The session bus is spoken
// to with sd-bus (libsystemd): kept with systemd, in every distribution,
// and passing file descriptors itself. libsystemd is loaded for each read
// and let go after it, so that it costs nothing resident between reads,
// and nothing at all where the compositor offers screen copy.
//
// KWin answers only programs whose desktop entry lists the service in
// X-KDE-DBUS-Restricted-Interfaces (KWin 5.27 looks for an application
// entry whose Exec is the program's absolute path). Refused, or on a
// session without the service, the reader says so once on standard error
// and is not asked again: the box is then drawn see-through, as without
// any desktop copy.
#pragma once

#include <cstdint>

// What to read: an area of KWin's logical coordinates, the size the image
// must come in (device pixels: the area times the output's scale) and the
// part of it wanted, from skip_x, skip_y.
struct KwinArea {
  int left, top, width, height;  // logical
  int frame_width, frame_height;
  int skip_x, skip_y;
};

// Reads width x height device pixels into out, packed rows of blue, green,
// red (width * 3 bytes apart). 1 when read; 0 when not (then out is left
// as it was), for good once the service refused or was missing.
int kwin_screenshot_read(const KwinArea& area, int width, int height, uint8_t* out);

// Closes the bus connection and lets sd-bus go; every read does so itself.
void kwin_screenshot_close();
