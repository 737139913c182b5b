// Per-depth glyph painters and blend pixels (internal to raster/).
//
// The glyph painters and blend pixels of one depth form a GlyphBlends
// record: blends_1 holds the 1-byte (palette index) functions
// (raster/paint_1.cpp); blends_3 and blends_4 hold the 24-bit ones, one
// template on the canvas step (raster/paint_rgb.cpp). canvas_bind_operations
// hands the record of the depth in force, with that depth's put_pixel, to
// paint_bind_blends, which sets multiply_pixel and screen_pixel and
// re-applies the current mode.
//
// Placement is the unclipped walk of raster/pixels.h (PlacementWalk) with
// these flavours: the tint painters, and solid on 1-byte canvases, wrap
// positions at 0 (PLACE_WRAP_AT_ZERO), the others at the clip rectangle;
// the 1-byte darken, lighten and solid painters guard rows only after
// advancing (PLACE_GUARD_AFTER_ADVANCE), the others every row. The text
// drawer only hands the painters glyphs that lie inside the clip rectangle,
// where neither flavour changes anything; the walk's window keeps any other
// call inside the clip rectangle's span of the draw plane, pixel by pixel,
// with inner loops free of checks.
//
// 1-byte blends read rows of the mixing tables, which exist for indices
// 0-254 only. Index 255 is white in the standard palette, as is index 15, so a
// canvas pixel or colour of index 255 reads row 15 (see mix_entry).
#pragma once

#include <cstdint>

#include "raster/mix_tables.h"
#include "raster/paint.h"

struct GlyphBlends {
  PaintPixelFunc multiply_pixel;
  PaintPixelFunc screen_pixel;
  PaintGlyphFunc painters[5];  // by PaintMode; index 0 unused
};

extern const GlyphBlends blends_1;
extern const GlyphBlends blends_3;
extern const GlyphBlends blends_4;

// Binds multiply_pixel and screen_pixel from the record (null: unbinds
// them) and re-applies current_paint_mode. plain_pixel is the depth's
// clipped put_pixel, which Tint and Solid take as their per-pixel function
// (the tinted colour is written as it is). Called by canvas_bind_operations
// and canvas_unbind_operations only: the canvas owns the binding.
void paint_bind_blends(const GlyphBlends* blends, PaintPixelFunc plain_pixel);

// The mixing-table entry [a + 255 * b] of palette indices a and b (0-255;
// 255 stands in as 15, see above). Table values, which a cache made for
// another palette could set to 255, go through here too.
constexpr int mix_index(int i) { return i == 255 ? 15 : i; }

// The start of the row of each palette index, mix_index(b) * MIX_TABLE_ROW:
// one look-up where the inner loops would test for 255 and multiply.
struct MixRowStarts {
  uint16_t start[256];
};
constexpr MixRowStarts make_mix_row_starts() {
  MixRowStarts rows = {};
  for (int b = 0; b < 256; b++) rows.start[b] = static_cast<uint16_t>(mix_index(b) * MIX_TABLE_ROW);
  return rows;
}
inline constexpr MixRowStarts mix_row_starts = make_mix_row_starts();

inline int mix_entry(int a, int b) { return mix_index(a) + mix_row_starts.start[b & 0xFF]; }
