// The save-under: the box written onto a lockable screen, and put back.
#include "platform/save_under.h"

#include <cstdlib>
#include <cstring>

namespace {

// The desktop under the box: width x height x 3 bytes read at `saved_rect`,
// held from the read until the put-back. `written` says the box is on the
// screen there, so that the pixels are owed back. The buffer is kept for
// the next box (of the same size, as a rule).
uint8_t* buffer = nullptr;
size_t buffer_size = 0;
bool held = false;
PlatformRect saved_rect = {0, 0, 0, 0};
bool written = false;

// A 24-bit screen row is packed already and goes as one block; other depths
// step through it. The copy is chosen once per lock from the screen's bytes
// per pixel.
typedef void (*RowCopyFunc)(uint8_t* to, const uint8_t* from, int pixels, int screen_bytes);

void row_copy_packed(uint8_t* to, const uint8_t* from, int pixels, int) {
  std::memcpy(to, from, size_t(pixels) * 3);
}

void row_from_spaced_screen(uint8_t* to, const uint8_t* from, int pixels, int screen_bytes) {
  for (int x = 0; x < pixels; x++, to += 3, from += screen_bytes) std::memcpy(to, from, 3);
}

void row_to_spaced_screen(uint8_t* to, const uint8_t* from, int pixels, int screen_bytes) {
  for (int x = 0; x < pixels; x++, to += screen_bytes, from += 3) std::memcpy(to, from, 3);
}

int rect_width(PlatformRect r) { return r.right - r.left; }
int rect_height(PlatformRect r) { return r.bottom - r.top; }

bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool rect_on_screen(PlatformRect r, const PlatformScreen& desc) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= desc.width &&
         r.bottom <= desc.height;
}

void let_go() {
  held = false;
  written = false;
}

// A buffer of at least `size` bytes; null when it cannot be had.
uint8_t* buffer_of(size_t size) {
  if (size > buffer_size) {
    std::free(buffer);
    buffer = static_cast<uint8_t*>(std::malloc(size));
    buffer_size = buffer ? size : 0;
  }
  return buffer;
}

// One locked rectangle of the screen, inside a surface of its own.
struct Locked {
  PlatformSurface* surface;
  PlatformLock lock;
};

// What the lock of `rect` found, beyond a failure.
enum LockOutcome { LOCK_FAILED, LOCK_HELD, LOCK_OFF_SCREEN };

// Creates the surface and locks the rectangle. A screen of fewer than 24
// bits a pixel has nothing to lock: LOCK_OFF_SCREEN, with the surface
// released. Asked to look first, so does a rectangle not wholly on the
// screen (else its lock simply fails): the put-back, which must tell pixels
// that have nowhere to go from a lock that may succeed later, asks.
LockOutcome lock_rect(const SaveUnderScreen* screen, PlatformRect rect, bool look_first, Locked* out) {
  out->surface = screen->surface_create();
  if (!out->surface) return LOCK_FAILED;
  PlatformScreen desc;
  if (look_first && !screen->surface_describe(out->surface, &desc)) {
    screen->surface_release(out->surface);
    return LOCK_FAILED;
  }
  if (look_first && (!rect_on_screen(rect, desc) || desc.bits_per_pixel / 8 < 3)) {
    screen->surface_release(out->surface);
    return LOCK_OFF_SCREEN;
  }
  if (!screen->surface_lock(out->surface, rect, &out->lock)) {
    screen->surface_release(out->surface);
    return LOCK_FAILED;
  }
  if (out->lock.bits_per_pixel / 8 < 3) {
    screen->surface_unlock(out->surface, out->lock.address);
    screen->surface_release(out->surface);
    return LOCK_OFF_SCREEN;
  }
  return LOCK_HELD;
}

void unlock_rect(const SaveUnderScreen* screen, const Locked& locked) {
  screen->surface_unlock(locked.surface, locked.lock.address);
  screen->surface_release(locked.surface);
}

void rows_from_screen(const PlatformLock& lock, uint8_t* rows, int width, int height) {
  const int bytes = lock.bits_per_pixel / 8;
  const RowCopyFunc copy = bytes == 3 ? row_copy_packed : row_from_spaced_screen;
  for (int y = 0; y < height; y++) copy(rows + size_t(y) * width * 3, lock.address + size_t(y) * lock.pitch, width, bytes);
}

void rows_to_screen(const PlatformLock& lock, const uint8_t* rows, int pitch, int width, int height) {
  const int bytes = lock.bits_per_pixel / 8;
  const RowCopyFunc copy = bytes == 3 ? row_copy_packed : row_to_spaced_screen;
  for (int y = 0; y < height; y++) copy(lock.address + size_t(y) * lock.pitch, rows + size_t(y) * pitch, width, bytes);
}

// Writes the save-under back where the box is and lets it go. Pixels whose
// rectangle is no longer on the screen (a new, smaller mode) have nowhere to
// go and are dropped. 0 when the lock failed: then everything is kept.
int put_back(const SaveUnderScreen* screen) {
  if (!written) {
    let_go();
    return 1;
  }
  Locked locked;
  const LockOutcome outcome = lock_rect(screen, saved_rect, true, &locked);
  if (outcome == LOCK_FAILED) return 0;
  if (outcome == LOCK_HELD) {
    rows_to_screen(locked.lock, buffer, rect_width(saved_rect) * 3, rect_width(saved_rect), rect_height(saved_rect));
    unlock_rect(screen, locked);
  }
  let_go();
  return 1;
}

}  // namespace

int save_under_read_desktop(const SaveUnderScreen* screen, PlatformRect rect, uint8_t* rows) {
  const int width = rect_width(rect), height = rect_height(rect);
  if (width <= 0 || height <= 0) return 0;
  // The box covers the rectangle: the desktop is what it saved.
  const size_t size = size_t(width) * height * 3;
  if (held && same_rect(rect, saved_rect)) {
    std::memcpy(rows, buffer, size);
    return 1;
  }
  if (!put_back(screen)) return 0;
  if (!buffer_of(size)) return 0;
  Locked locked;
  if (lock_rect(screen, rect, false, &locked) != LOCK_HELD) return 0;
  rows_from_screen(locked.lock, buffer, width, height);
  unlock_rect(screen, locked);
  held = true;
  saved_rect = rect;
  written = false;
  std::memcpy(rows, buffer, size);
  return 1;
}

PlatformShowResult save_under_show(const SaveUnderScreen* screen, PlatformRect rect, const uint8_t* rows, int pitch) {
  // Only over the rectangle last read: its pixels are the ones owed back.
  if (!held || !same_rect(rect, saved_rect)) return put_back(screen) ? PLATFORM_SHOW_OFF : PLATFORM_SHOW_KEPT;
  Locked locked;
  const LockOutcome outcome = lock_rect(screen, rect, false, &locked);
  if (outcome == LOCK_FAILED) return PLATFORM_SHOW_KEPT;
  if (outcome == LOCK_OFF_SCREEN) {
    // The screen changed under it: nothing can be shown or put back there.
    let_go();
    return PLATFORM_SHOW_OFF;
  }
  rows_to_screen(locked.lock, rows, pitch, rect_width(rect), rect_height(rect));
  unlock_rect(screen, locked);
  written = true;
  return PLATFORM_SHOW_DONE;
}

int save_under_hide(const SaveUnderScreen* screen) { return put_back(screen); }

void save_under_forget() { let_go(); }
