// The canvas operations for 3 and 4 bytes per pixel.
//
// The two depths store a colour the same way (blue, green, red, low byte
// first) and differ only in the step from one pixel to the next, so each
// operation is one template on that step, STRIDE; operations_3 and
// operations_4 are its two instances, with the stride a constant in every
// loop. The fourth byte of a 4-byte pixel is skipped, never written.
#include <cstddef>
#include <cstdint>

#include "raster/canvas.h"
#include "raster/pixels.h"

namespace {

template <int STRIDE>
void rgb_put(uint8_t* plane, int pitch, int x, int y, int colour) {
  if (!in_clip(x, y)) return;
  uint8_t* p = plane + pixel_offset(x, y, pitch, STRIDE);
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour >> 16);
}

template <int STRIDE>
int rgb_get(const uint8_t* plane, int pitch, int x, int y) {
  if (!in_clip(x, y)) return -1;
  const uint8_t* p = plane + pixel_offset(x, y, pitch, STRIDE);
  return p[0] | p[1] << 8 | p[2] << 16;
}

template <int STRIDE>
void rgb_fill_area(const PixelArea& area, int colour) {
  uint8_t blue = static_cast<uint8_t>(colour);
  uint8_t green = static_cast<uint8_t>(colour >> 8);
  uint8_t red = static_cast<uint8_t>(colour >> 16);
  for (int row = area.y; row < area.y + area.h; ++row) {
    uint8_t* p = canvas.draw_plane + pixel_offset(area.x, row, canvas.draw_pitch, STRIDE);
    for (int i = 0; i < area.w; ++i, p += STRIDE) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
}

// Copies the non-transparent pixels of a 3-byte bitmap row.
template <int STRIDE>
void rgb_copy_row(uint8_t* p, const uint8_t* s, int count) {
  for (int i = 0; i < count; ++i, p += STRIDE, s += 3) {
    if (glyph_pixel_clear(s)) continue;
    p[0] = s[0];
    p[1] = s[1];
    p[2] = s[2];
  }
}

template <int STRIDE>
void put_pixel_rgb(int x, int y, int colour) {
  rgb_put<STRIDE>(canvas.draw_plane, canvas.draw_pitch, x, y, colour);
}

template <int STRIDE>
int get_pixel_rgb(int x, int y) {
  return rgb_get<STRIDE>(canvas.draw_plane, canvas.draw_pitch, x, y);
}

template <int STRIDE>
void draw_sprite_rgb(int x, int y, const uint8_t* bitmap) {
  int w = bitmap[0];
  int h = bitmap[1];
  const uint8_t* source = bitmap + 2;
  PlacementWalk walk = placement_start(x, y, w, canvas.draw_pitch, STRIDE, PLACE_WRAP_AT_CLIP, PLACE_GUARD_EVERY_ROW);
  for (int row = 0; row < h; ++row, source += 3 * w) {
    PlacedRow part = placement_row(&walk);
    rgb_copy_row<STRIDE>(canvas.draw_plane + part.offset, source + 3 * part.first, part.count);
  }
}

template <int STRIDE>
void draw_sprite_clipped_rgb(int x, int y, const uint8_t* bitmap) {
  int w = bitmap[0];
  int h = bitmap[1];
  int col0, col1, row0, row1;
  if (!clip_sprite(x, y, w, h, &col0, &col1, &row0, &row1)) return;
  for (int row = row0; row < row1; ++row) {
    rgb_copy_row<STRIDE>(canvas.draw_plane + pixel_offset(x + col0, y + row, canvas.draw_pitch, STRIDE),
                         bitmap + 2 + 3 * (row * w + col0), col1 - col0);
  }
}

template <int STRIDE>
void fill_rect_rgb(int x, int y, int w, int h, int colour) {
  PixelArea area;
  if (clip_fill_rect(x, y, w, h, &area)) rgb_fill_area<STRIDE>(area, colour);
}

template <int STRIDE>
void frame_rect_rgb(int x, int y, int w, int h, int colour) {
  PixelArea edges[4];
  int count = clip_frame_rect(x, y, w, h, edges);
  for (int i = 0; i < count; ++i) rgb_fill_area<STRIDE>(edges[i], colour);
}

template <int STRIDE>
void put_display_pixel_rgb(int x, int y, int colour) {
  rgb_put<STRIDE>(canvas.display_plane, canvas.display_pitch, x, y, colour);
}

template <int STRIDE>
int get_display_pixel_rgb(int x, int y) {
  return rgb_get<STRIDE>(canvas.display_plane, canvas.display_pitch, x, y);
}

template <int STRIDE>
constexpr CanvasOperations rgb_operations() {
  return {put_pixel_rgb<STRIDE>,  get_pixel_rgb<STRIDE>,  draw_sprite_rgb<STRIDE>,
          draw_sprite_clipped_rgb<STRIDE>, fill_rect_rgb<STRIDE>, frame_rect_rgb<STRIDE>,
          put_display_pixel_rgb<STRIDE>,   get_display_pixel_rgb<STRIDE>};
}

}  // namespace

const CanvasOperations operations_3 = rgb_operations<3>();
const CanvasOperations operations_4 = rgb_operations<4>();
