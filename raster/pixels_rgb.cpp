// Pixel loops shared by the 3- and 4-byte canvases.
//
// The two depths store a colour the same way (blue, green, red, low byte
// first) and differ only in the step from one pixel to the next, which these
// loops take as the stride argument. The fourth byte of a 4-byte pixel is
// skipped, never written.
#include <cstddef>
#include <cstdint>

#include "raster/canvas.h"
#include "raster/pixels.h"

namespace {

bool is_clear_colour(const uint8_t* s) { return s[0] == 0x56 && s[1] == 0x34 && s[2] == 0x12; }

}  // namespace

void rgb_put_pixel(uint8_t* plane, int pitch, int stride, int x, int y, int colour) {
  if (!in_clip(x, y)) return;
  uint8_t* p = plane + pixel_offset(x, y, pitch, stride);
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour >> 16);
}

int rgb_get_pixel(const uint8_t* plane, int pitch, int stride, int x, int y) {
  if (!in_clip(x, y)) return -1;
  const uint8_t* p = plane + pixel_offset(x, y, pitch, stride);
  return p[0] | p[1] << 8 | p[2] << 16;
}

void rgb_fill_area(int stride, const PixelArea& area, int colour) {
  uint8_t blue = static_cast<uint8_t>(colour);
  uint8_t green = static_cast<uint8_t>(colour >> 8);
  uint8_t red = static_cast<uint8_t>(colour >> 16);
  for (int row = area.y; row < area.y + area.h; ++row) {
    uint8_t* p = canvas.draw_plane + pixel_offset(area.x, row, canvas.draw_pitch, stride);
    for (int i = 0; i < area.w; ++i, p += stride) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
}

void rgb_draw_sprite(uint8_t* plane, int pitch, int stride, int x, int y, const uint8_t* bitmap) {
  int w = bitmap[0];
  int h = bitmap[1];
  const uint8_t* source = bitmap + 2;
  SpriteWalk walk;
  sprite_walk_start(&walk, x, y, w, pitch, stride);
  for (int row = 0; row < h; ++row, source += 3 * w) {
    int first, end;
    ptrdiff_t start = sprite_walk_row(&walk, &first, &end);
    if (first == end) continue;
    uint8_t* p = plane + start + static_cast<ptrdiff_t>(first) * stride;
    const uint8_t* s = source + 3 * first;
    for (int i = first; i < end; ++i, p += stride, s += 3) {
      if (is_clear_colour(s)) continue;
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
  }
}

void rgb_draw_sprite_clipped(int stride, int x, int y, const uint8_t* bitmap) {
  int w = bitmap[0];
  int h = bitmap[1];
  int col0, col1, row0, row1;
  if (!clip_sprite(x, y, w, h, &col0, &col1, &row0, &row1)) return;
  for (int row = row0; row < row1; ++row) {
    const uint8_t* s = bitmap + 2 + 3 * (row * w + col0);
    uint8_t* p = canvas.draw_plane + pixel_offset(x + col0, y + row, canvas.draw_pitch, stride);
    for (int i = col0; i < col1; ++i, p += stride, s += 3) {
      if (is_clear_colour(s)) continue;
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
  }
}
