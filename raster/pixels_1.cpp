// The canvas operations for 1 byte per pixel: each pixel is a palette
// index, a colour argument contributes its low byte, and spans are filled as
// byte blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "raster/canvas.h"
#include "raster/pixels.h"

namespace {

// Stores only the low byte of colour, so 0x1234 writes index 0x34; a point outside the clip
// rectangle is ignored.
void index_put(uint8_t* plane, int pitch, int x, int y, int colour) {
  if (in_clip(x, y)) plane[pixel_offset(x, y, pitch, 1)] = static_cast<uint8_t>(colour);
}

int index_get(const uint8_t* plane, int pitch, int x, int y) {
  // -1 marks a point outside the clip rectangle, since any stored index reads back as 0 to 255.
  if (!in_clip(x, y)) return -1;
  return plane[pixel_offset(x, y, pitch, 1)];
}

// Makes no clip test of its own, so the area must already lie inside the clip rectangle, as
// clip_fill_rect and clip_frame_rect give it. Each row is one memset of w bytes.
void index_fill_area(const PixelArea& area, int colour) {
  for (int row = area.y; row < area.y + area.h; ++row)
    std::memset(canvas.draw_plane + pixel_offset(area.x, row, canvas.draw_pitch, 1), colour & 0xFF,
                static_cast<size_t>(area.w));
}

void put_pixel_1(int x, int y, int colour) { index_put(canvas.draw_plane, canvas.draw_pitch, x, y, colour); }

int get_pixel_1(int x, int y) { return index_get(canvas.draw_plane, canvas.draw_pitch, x, y); }

void draw_sprite_1(int x, int y, const uint8_t* bitmap) {
  index_draw_sprite(canvas.draw_plane, canvas.draw_pitch, x, y, bitmap);
}

void draw_sprite_clipped_1(int x, int y, const uint8_t* bitmap) {
  // The bitmap holds a width byte, a height byte, then width * height indices row by row.
  int w = bitmap[0];
  int h = bitmap[1];
  int col0, col1, row0, row1;
  // clip_sprite yields the visible columns col0 .. col1 and rows row0 .. row1 within the sprite,
  // upper ends excluded by the loops below; nothing is drawn when it returns false.
  if (!clip_sprite(x, y, w, h, &col0, &col1, &row0, &row1)) return;
  for (int row = row0; row < row1; ++row) {
    const uint8_t* s = bitmap + 2 + row * w;
    uint8_t* p = canvas.draw_plane + pixel_offset(x + col0, y + row, canvas.draw_pitch, 1);
    for (int i = col0; i < col1; ++i, ++p)
      if (s[i] != GLYPH_CLEAR_INDEX) *p = s[i];
  }
}

void fill_rect_1(int x, int y, int w, int h, int colour) {
  PixelArea area;
  if (clip_fill_rect(x, y, w, h, &area)) index_fill_area(area, colour);
}

void frame_rect_1(int x, int y, int w, int h, int colour) {
  PixelArea edges[4];
  int count = clip_frame_rect(x, y, w, h, edges);
  for (int i = 0; i < count; ++i) index_fill_area(edges[i], colour);
}

void put_display_pixel_1(int x, int y, int colour) {
  index_put(canvas.display_plane, canvas.display_pitch, x, y, colour);
}

int get_display_pixel_1(int x, int y) { return index_get(canvas.display_plane, canvas.display_pitch, x, y); }

}  // namespace

// Lives outside the namespace so that other files can draw onto any plane, as draw_display_sprite
// does with the display plane.
void index_draw_sprite(uint8_t* plane, int pitch, int x, int y, const uint8_t* bitmap) {
  int w = bitmap[0];
  int h = bitmap[1];
  const uint8_t* source = bitmap + 2;
  PlacementWalk walk = placement_start(x, y, w, pitch, 1, PLACE_WRAP_AT_CLIP, PLACE_GUARD_EVERY_ROW);
  // The source moves on by the full width each row, however much of the row placement_row lets
  // through.
  for (int row = 0; row < h; ++row, source += w) {
    PlacedRow part = placement_row(&walk);
    uint8_t* p = plane + part.offset;
    const uint8_t* s = source + part.first;
    for (int i = 0; i < part.count; ++i)
      if (s[i] != GLYPH_CLEAR_INDEX) p[i] = s[i];
  }
}

const CanvasOperations operations_1 = {put_pixel_1,   get_pixel_1,  draw_sprite_1,       draw_sprite_clipped_1,
                                       fill_rect_1,   frame_rect_1, put_display_pixel_1, get_display_pixel_1};
