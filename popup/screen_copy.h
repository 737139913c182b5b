// Putting the box on the screen and taking it off again: the one part of a
// pass that touches the screen. It goes one of two ways, chosen on every
// pass by what the platform offers.
//
// In a box window (the platform has one: X11). The screen is only read. On
// the pass where the box comes up at a place, the desktop under it is read
// and saved; every pass while it shows hands those saved pixels to the
// drawing step, which draws the box over them, and shows the result in the
// window; on the pass where it goes the window is hidden, and the display
// system paints what is beneath as it is then. When the box moves (a new
// corner, work area or screen) the window follows: the desktop at the new
// place is read (the platform sees past its own window) and the window moved
// there with the new drawing. A failed platform call hides the window and
// drops the saved pixels, so nothing of the box stays where it no longer
// belongs and the next pass starts afresh.
//
// Straight onto the screen (no box window: Windows). On the pass where the
// box comes up the pixels under it are saved; every pass while it shows
// hands those saved pixels to the drawing step, which draws the box over
// them, and puts the result out; on the pass where it goes the saved pixels
// are put back. When the box moves the old place is put back first and the
// box comes up anew. Everything happens between one lock of the box's
// rectangle and its unlock, inside one surface created and released within
// the pass; the drawing step runs inside the lock and must touch no file. A
// failed platform call ends the pass with nothing changed on screen and the
// saved pixels kept, so the next pass can finish the work. Pixels move 3
// bytes at a time between the screen and packed 3-byte rows; the fourth byte
// of a 32-bit screen pixel is never written.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// What the copy keeps between passes.
struct ScreenCopy {
  int width;             // the box's size, set once
  int height;
  uint8_t* saved;        // width x height x 3 bytes under the box on screen, or null
  PlatformRect saved_rect;  // where saved came from
};

// The drawn box: rows of width x 3 bytes, pitch bytes apart; null rows when
// there is nothing to put out.
struct BoxImage {
  const uint8_t* rows;
  int pitch;
};

// The drawing step: draws the box over `under` (the saved pixels, packed
// rows of width x 3 bytes) and returns the image to put out.
typedef BoxImage (*ScreenDrawFunc)(void* context, const uint8_t* under);

enum ScreenCopyResult {
  SCREEN_COPY_FAILED,        // a platform call failed: nothing changed; try later
  SCREEN_COPY_HIDDEN,        // nothing was on screen and nothing is to be
  SCREEN_COPY_APPEARED,      // saved the screen under the box, drew it
  SCREEN_COPY_SHOWN,         // drew it again
  SCREEN_COPY_DISAPPEARED,   // took the box away (after a last drawing, unless the box moved)
  SCREEN_COPY_TOO_SHALLOW,   // the screen has fewer than 24 bits a pixel: nothing drawn, surface released
};

// One pass of the copy: brings the screen in line with the box (`shown`
// says whether it is to be on screen at `box`), calling draw whenever the box
// is on screen during the lock.
ScreenCopyResult screen_copy_pass(ScreenCopy* copy, PlatformRect box, bool shown, ScreenDrawFunc draw,
                                  void* context);

// Whether saved pixels are held, i.e. the box is on screen.
bool screen_copy_on_screen(const ScreenCopy* copy);

// Frees the saved pixels (without putting them back).
void screen_copy_free(ScreenCopy* copy);
