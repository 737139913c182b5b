// Per-depth glyph painters and blend pixels, and the row walk they share.
//
// Internal to the raster library: raster/paint.cpp binds these into the
// pointers of raster/paint.h through tables indexed by bytes per pixel.
// paint_1.cpp holds the 1-byte (palette index) functions; paint_3.cpp and
// paint_4.cpp hold the 24-bit ones, which differ only in the canvas step and
// share their loops through raster/paint_rgb.h.
//
// Placement. A glyph's top-left pixel goes to (x, y). A position left of or
// above the clip rectangle wraps once: x becomes x + (width - clip_left), y
// likewise (the tint painters, and solid on 1-byte canvases, wrap at 0 and add
// width / height instead). A row guard then keeps rows inside the plane: a row
// whose first byte lies beyond `limit`, the start of pixel (width - w,
// height - 1), moves up height - 1 rows. A row starting exactly there is the
// last row of a glyph flush with the bottom right corner; it fits and stays
// (moving it, too, would draw that glyph's last row at the top). The text
// drawer only hands the painters glyphs that lie inside the clip rectangle,
// where neither rule changes anything.
//
// Safety. The wrap and the guard alone do not keep a stray call (a far-off
// position, a glyph larger than the canvas, a closed canvas) inside the plane.
// So each row is also checked, once per row, against the bytes between the
// clip rectangle's first and last pixel, which always lie inside the draw
// plane even under a viewport; a row that does not fit there is skipped
// whole. Inner loops stay free of checks.
//
// 1-byte blends read rows of the mixing tables, which exist for indices
// 0-254 only. Index 255 is white in the standard palette, as is index 15, so a
// canvas pixel or colour of index 255 reads row 15 (see mix_entry).
#pragma once

#include <cstdint>

#include "raster/canvas.h"
#include "raster/mix_tables.h"

// The row walk of one glyph; offsets are bytes from canvas.draw_plane.
struct GlyphRows {
  int64_t row;    // first byte of the current row
  int64_t limit;  // row guard: a row starting beyond this...
  int64_t back;   // ...moves up by this many bytes (height - 1 rows)
  int64_t low;    // a row is painted only if it starts at or after low
  int64_t high;   // and its last touched byte lies before high
  int64_t span;   // bytes one row touches
  int64_t pitch;
};

// Placement flavours (see above).
constexpr int GLYPH_WRAP_AT_CLIP = 0;  // x < clip_left: x += width - clip_left
constexpr int GLYPH_WRAP_AT_ZERO = 1;  // x < 0: x += width
// Guard flavours: the 24-bit painters and 1-byte tint guard every row against
// the start of pixel (width - w, height - 1); the other 1-byte painters guard
// only after advancing, against height * pitch - w.
constexpr int GLYPH_GUARD_EVERY_ROW = 0;
constexpr int GLYPH_GUARD_AFTER_ADVANCE = 1;

// Sets up the walk for a w-pixel-wide glyph at (x, y) with `stride` canvas
// bytes per pixel, of which `touched` are written by the last pixel.
void glyph_rows_begin(GlyphRows* rows, int x, int y, int w, int stride, int touched, int wrap,
                      int guard);

// The current row, or null when it does not lie wholly inside the plane.
inline uint8_t* glyph_row(const GlyphRows* rows) {
  if (rows->row < rows->low || rows->row + rows->span > rows->high) return nullptr;
  return canvas.draw_plane + rows->row;
}

inline void glyph_rows_next(GlyphRows* rows) {
  rows->row += rows->pitch;
  if (rows->row > rows->limit) rows->row -= rows->back;
}

// The mixing-table entry [a + 255 * b] of palette indices a and b (0-255;
// 255 stands in as 15, see above). Table values, which a cache made for
// another palette could set to 255, go through here too.
inline int mix_index(int i) { return i == 255 ? 15 : i; }
inline int mix_entry(int a, int b) { return mix_index(a) + MIX_TABLE_ROW * mix_index(b); }

// 1-byte canvases.
void paint_glyph_tint_1(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_darken_1(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_lighten_1(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_solid_1(int x, int y, const uint8_t* glyph, int colour);
void multiply_pixel_1(int x, int y, int colour);
void screen_pixel_1(int x, int y, int colour);

// 3-byte canvases.
void paint_glyph_tint_3(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_darken_3(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_lighten_3(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_solid_3(int x, int y, const uint8_t* glyph, int colour);
void multiply_pixel_3(int x, int y, int colour);
void screen_pixel_3(int x, int y, int colour);

// 4-byte canvases (the fourth byte is never written).
void paint_glyph_tint_4(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_darken_4(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_lighten_4(int x, int y, const uint8_t* glyph, int colour);
void paint_glyph_solid_4(int x, int y, const uint8_t* glyph, int colour);
void multiply_pixel_4(int x, int y, int colour);
void screen_pixel_4(int x, int y, int colour);
