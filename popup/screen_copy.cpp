#include "popup/screen_copy.h"

#include <cstdlib>
#include <cstring>

namespace {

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

struct RowCopies {
  RowCopyFunc from_screen;
  RowCopyFunc to_screen;
};

RowCopies row_copies_for(int screen_bytes) {
  if (screen_bytes == 3) return RowCopies{row_copy_packed, row_copy_packed};
  return RowCopies{row_from_spaced_screen, row_to_spaced_screen};
}

void save_from_screen(const PlatformLock& lock, uint8_t* saved, int width, int height) {
  const int bytes = lock.bits_per_pixel / 8;
  const RowCopyFunc copy = row_copies_for(bytes).from_screen;
  for (int y = 0; y < height; y++)
    copy(saved + size_t(y) * width * 3, lock.address + size_t(y) * lock.pitch, width, bytes);
}

void write_to_screen(const PlatformLock& lock, const uint8_t* rows, int row_pitch, int width, int height) {
  const int bytes = lock.bits_per_pixel / 8;
  const RowCopyFunc copy = row_copies_for(bytes).to_screen;
  for (int y = 0; y < height; y++)
    copy(lock.address + size_t(y) * lock.pitch, rows + size_t(y) * row_pitch, width, bytes);
}

bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool rect_on_surface(PlatformRect r, const PlatformSurfaceDesc& desc) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= desc.width &&
         r.bottom <= desc.height;
}

ScreenCopyResult end_pass(PlatformSurface* surface, ScreenCopyResult result) {
  if (surface) platform_surface_release(surface);
  return result;
}

// The display cannot hold the popup: undo the lock and release the surface.
ScreenCopyResult too_shallow(PlatformSurface* surface, const PlatformLock& lock) {
  platform_surface_unlock(surface, lock.address);
  return end_pass(surface, SCREEN_COPY_TOO_SHALLOW);
}

// Puts the saved pixels back where they came from when the box has moved:
// nothing of the old box stays on screen, and the pass then goes on as if
// the box were not on screen. Pixels whose rectangle is no longer on the
// screen at all have nowhere to go and are dropped. SCREEN_COPY_SHOWN when
// the pass may go on; otherwise the result that ends it (a failed lock keeps
// the pixels for a later pass).
ScreenCopyResult restore_moved_box(ScreenCopy* copy, PlatformSurface* surface, const PlatformSurfaceDesc& desc) {
  if (rect_on_surface(copy->saved_rect, desc)) {
    PlatformLock lock;
    if (!platform_surface_lock(surface, copy->saved_rect, &lock)) return end_pass(surface, SCREEN_COPY_FAILED);
    if (lock.bits_per_pixel / 8 < 3) return too_shallow(surface, lock);
    write_to_screen(lock, copy->saved, copy->width * 3, copy->width, copy->height);
    platform_surface_unlock(surface, lock.address);
  }
  screen_copy_free(copy);
  return SCREEN_COPY_SHOWN;
}

// --- in a box window ---------------------------------------------------------------------------

void window_hide(ScreenCopy* copy) {
  platform_box_hide();
  screen_copy_free(copy);
}

// The pass on a platform with a box window; the surface only described the
// screen and is released.
ScreenCopyResult window_pass(ScreenCopy* copy, const PlatformSurfaceDesc& desc, PlatformRect box, bool shown,
                             ScreenDrawFunc draw, void* context) {
  const bool was_shown = copy->saved != nullptr;
  const bool moved = was_shown && !same_rect(box, copy->saved_rect);
  if (!shown) {
    if (!was_shown) return SCREEN_COPY_HIDDEN;
    if (moved) {
      window_hide(copy);
      return SCREEN_COPY_DISAPPEARED;
    }
  }
  // The box was never shown at such a depth.
  if (desc.bits_per_pixel / 8 < 3) return SCREEN_COPY_TOO_SHALLOW;

  const int width = copy->width;
  const int height = copy->height;
  if (!was_shown || moved) {
    uint8_t* desktop = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 3));
    if (!desktop || !rect_on_surface(box, desc) || !platform_box_read_desktop(box, desktop)) {
      std::free(desktop);
      if (was_shown) window_hide(copy);
      return SCREEN_COPY_FAILED;
    }
    screen_copy_free(copy);
    copy->saved = desktop;
    copy->saved_rect = box;
  }
  const BoxImage image = draw(context, copy->saved);
  const ScreenCopyResult done = !was_shown || moved ? SCREEN_COPY_APPEARED
                                : shown             ? SCREEN_COPY_SHOWN
                                                    : SCREEN_COPY_DISAPPEARED;
  if (!shown) {
    window_hide(copy);
    return done;
  }
  const uint8_t* rows = image.rows ? image.rows : copy->saved;
  const int pitch = image.rows ? image.pitch : width * 3;
  if (!platform_box_show(box, rows, pitch)) {
    // The platform has hidden it.
    screen_copy_free(copy);
    return SCREEN_COPY_FAILED;
  }
  return done;
}

}  // namespace

bool screen_copy_on_screen(const ScreenCopy* copy) { return copy->saved != nullptr; }

void screen_copy_free(ScreenCopy* copy) {
  std::free(copy->saved);
  copy->saved = nullptr;
}

ScreenCopyResult screen_copy_pass(ScreenCopy* copy, PlatformRect box, bool shown, ScreenDrawFunc draw,
                                  void* context) {
  PlatformSurface* surface = platform_surface_create();
  if (!surface) return SCREEN_COPY_FAILED;
  PlatformSurfaceDesc desc;
  if (!platform_surface_describe(surface, &desc)) return end_pass(surface, SCREEN_COPY_FAILED);
  if (platform_has_box_window()) {
    platform_surface_release(surface);
    return window_pass(copy, desc, box, shown, draw, context);
  }

  if (copy->saved && !same_rect(box, copy->saved_rect)) {
    const ScreenCopyResult restored = restore_moved_box(copy, surface, desc);
    if (restored != SCREEN_COPY_SHOWN) return restored;
    if (!shown) return end_pass(surface, SCREEN_COPY_DISAPPEARED);
  }
  const bool was_shown = copy->saved != nullptr;
  if (!shown && !was_shown) return end_pass(surface, SCREEN_COPY_HIDDEN);

  PlatformLock lock;
  if (!platform_surface_lock(surface, box, &lock)) return end_pass(surface, SCREEN_COPY_FAILED);
  if (lock.bits_per_pixel / 8 < 3) return too_shallow(surface, lock);

  const int width = copy->width;
  const int height = copy->height;
  if (!was_shown) {
    copy->saved = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 3));
    if (!copy->saved) {
      platform_surface_unlock(surface, lock.address);
      return end_pass(surface, SCREEN_COPY_FAILED);
    }
    copy->saved_rect = box;
    save_from_screen(lock, copy->saved, width, height);
  }
  const BoxImage image = draw(context, copy->saved);
  if (image.rows) write_to_screen(lock, image.rows, image.pitch, width, height);
  if (!shown) {
    write_to_screen(lock, copy->saved, width * 3, width, height);
    screen_copy_free(copy);
  }
  platform_surface_unlock(surface, lock.address);
  return end_pass(surface, !was_shown ? SCREEN_COPY_APPEARED : shown ? SCREEN_COPY_SHOWN : SCREEN_COPY_DISAPPEARED);
}
