// Showing the box by writing it onto the screen itself: the way of a backend
// whose screen is memory it can lock (the DirectDraw primary surface on
// Windows, the simulated screen) and that has no window for the box.
//
// The module keeps the desktop's pixels under the box (the save-under) from
// the moment they are read until they are put back, and gives the display
// record's three box services on top of a backend's locks:
//   read   the desktop under a rectangle: from the screen, or from the
//          save-under where the box now covers it. The box shown elsewhere
//          is put back first, so what is read is always the desktop.
//   show   writes the pixels over the rectangle last read.
//   hide   writes the save-under back (the put-back) and lets it go.
// Each call creates the backend's surface, locks only the rectangle it
// touches and releases the surface again before it returns; nothing is
// written outside a lock. Pixels move 3 bytes at a time between packed rows
// and the screen; the fourth byte of a 32-bit pixel is never written.
//
// A failed lock changes nothing on the screen and keeps what is owed: a
// put-back that could not be made is made by the next call that can.
#pragma once

#include <cstdint>

#include "platform/display.h"

// An open surface: the whole screen as memory, created and released within
// one call here; each backend defines its own record.
struct PlatformSurface;

// A locked rectangle: its top-left pixel, the pitch (bytes from one row to
// the next, padding included) and the depth. Pixel (x, y) of the rectangle
// starts at address + y * pitch + x * (bits / 8). The screen may be written
// only inside that rectangle and only until the matching unlock.
struct PlatformLock {
  uint8_t* address;
  int pitch;
  int bits_per_pixel;
};

// How the module reaches a backend's screen: the backend's surface calls.
struct SaveUnderScreen {
  PlatformSurface* (*surface_create)();  // null when the screen cannot be had
  int (*surface_describe)(PlatformSurface* surface, PlatformScreen* out);  // 1 or 0
  // Waits while the screen is busy; 1, or 0 when the rectangle cannot be locked.
  int (*surface_lock)(PlatformSurface* surface, PlatformRect rect, PlatformLock* out);
  void (*surface_unlock)(PlatformSurface* surface, uint8_t* address);  // the address the lock gave
  void (*surface_release)(PlatformSurface* surface);
};

// The box services over `screen` (see display.h for what each promises).
int save_under_read_desktop(const SaveUnderScreen* screen, PlatformRect rect, uint8_t* rows);
PlatformShowResult save_under_show(const SaveUnderScreen* screen, PlatformRect rect, const uint8_t* rows, int pitch);
int save_under_hide(const SaveUnderScreen* screen);

// Lets the save-under go without putting it back: for a screen that is gone
// (a test's simulated screen made anew). Its buffer is kept for the next.
void save_under_forget();
