// Reading the desktop under the box on an X server (see x11.h), and the
// pixels between the server's layout and packed rows.
//
// The desktop is read from the root window, converted to blue, green, red
// when the server's visual orders its pixels otherwise. What the box window
// covers is taken from the desktop memory instead: the root shows the box
// there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/x11/x11.h"

// --- pixels between the server's layout and packed rows --------------------------------

static int channel_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

static int channel_bits(unsigned long mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += int(mask & 1u);
  return bits;
}

// The 8-bit value of a channel: its top 8 bits (or its bits widened).
static uint8_t channel_get(unsigned long pixel, unsigned long mask) {
  const int bits = channel_bits(mask);
  if (bits == 0) return 0;
  const unsigned long value = (pixel & mask) >> channel_shift(mask);
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  return uint8_t((value * 255u) / ((1ul << bits) - 1u));
}

unsigned long x11_channel_put(uint8_t value, unsigned long mask) {
  const int bits = channel_bits(mask);
  if (bits == 0) return 0;
  unsigned long wide;
  if (bits >= 8) {
    // Repeat the 8 bits into the low ones so that white stays white.
    wide = (unsigned long)value << (bits - 8);
    if (bits > 8) wide |= (unsigned long)value >> (16 - bits > 0 ? 16 - bits : 0);
  } else {
    wide = (unsigned long)value * ((1ul << bits) - 1u) / 255u;
  }
  return (wide << channel_shift(mask)) & mask;
}

// Whether the image holds blue, green, red bytes in 32-bit pixels, the
// layout of every usual 24-bit visual: then rows are copied byte by byte.
bool x11_blue_green_red_32(const XImage* image) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000u &&
         image->green_mask == 0xFF00u && image->blue_mask == 0xFFu;
}

// Makes room in the desktop memory for count pixels. 0 when memory ran out
// (then it holds nothing).
static int desktop_reserve(size_t count) {
  if (count == x11.desktop.count && x11.desktop.pixels) return 1;
  std::free(x11.desktop.pixels);
  std::free(x11.desktop.bgr);
  x11.desktop.pixels = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  x11.desktop.bgr = static_cast<uint8_t*>(std::malloc(count * 3));
  x11.desktop.count = count;
  if (!x11.desktop.pixels || !x11.desktop.bgr) {
    std::free(x11.desktop.pixels);
    std::free(x11.desktop.bgr);
    x11.desktop = X11DesktopMemory{};
    return 0;
  }
  return 1;
}

// --- reading the desktop --------------------------------------------------------------

int x11_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  if (!x11.display || !platform_rect_on_screen(rect, x11.screen_width, x11.screen_height) || x11.screen_bits < 24)
    return 0;
  // Just after the box window went, the place it covered may not be painted
  // yet (a client repaints on its Expose, a compositor at its next frame):
  // give that two refresh periods before reading there.
  if (!x11.box.mapped && x11.box.last_hide_ns && platform_rect_overlap(rect, x11.box.hidden_rect)) {
    const uint64_t elapsed = platform_monotonic_ns() - x11.box.last_hide_ns;
    if (elapsed < 2 * x11.refresh_period_ns) platform_sleep_ns(2 * x11.refresh_period_ns - elapsed);
  }
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  x11.x_error_seen = 0;
  XImage* image =
      XGetImage(x11.display, x11.root, rect.left, rect.top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image || x11.x_error_seen || image->bits_per_pixel < 24 || image->bits_per_pixel > 32) {
    if (image) XDestroyImage(image);
    return 0;
  }
  // Where the box window lies over the rectangle, the root shows the box:
  // the desktop there is the one remembered when the box came.
  const bool covered = x11.box.mapped && platform_rect_overlap(rect, x11.box.rect) &&
                       platform_rect_same(x11.desktop.rect, x11.box.rect) && x11.desktop.pixels;
  const PlatformRect old_rect = x11.desktop.rect;
  const int old_width = old_rect.right - old_rect.left;
  uint32_t* old_pixels = nullptr;
  uint8_t* old_bgr = nullptr;
  if (covered) {
    // The memory is about to be refilled for the new rectangle.
    old_pixels = x11.desktop.pixels;
    old_bgr = x11.desktop.bgr;
    x11.desktop.pixels = nullptr;
    x11.desktop.bgr = nullptr;
    x11.desktop.count = 0;
  }
  if (!desktop_reserve(size_t(width) * size_t(height))) {
    std::free(old_pixels);
    std::free(old_bgr);
    XDestroyImage(image);
    return 0;
  }
  const bool bytes_as_given = x11_blue_green_red_32(image);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      const int sx = rect.left + x, sy = rect.top + y;
      uint8_t* bgr = x11.desktop.bgr + i * 3;
      if (covered && sx >= old_rect.left && sx < old_rect.right && sy >= old_rect.top && sy < old_rect.bottom) {
        const size_t j = size_t(sy - old_rect.top) * size_t(old_width) + size_t(sx - old_rect.left);
        x11.desktop.pixels[i] = old_pixels[j];
        std::memcpy(bgr, old_bgr + j * 3, 3);
        continue;
      }
      const unsigned long pixel = XGetPixel(image, x, y);
      x11.desktop.pixels[i] = uint32_t(pixel);
      if (bytes_as_given) {
        std::memcpy(bgr, image->data + size_t(y) * size_t(image->bytes_per_line) + size_t(x) * 4, 3);
      } else {
        bgr[0] = channel_get(pixel, image->blue_mask);
        bgr[1] = channel_get(pixel, image->green_mask);
        bgr[2] = channel_get(pixel, image->red_mask);
      }
    }
  x11.desktop.rect = rect;
  std::free(old_pixels);
  std::free(old_bgr);
  XDestroyImage(image);
  std::memcpy(rows, x11.desktop.bgr, size_t(width) * size_t(height) * 3);
  return 1;
}
