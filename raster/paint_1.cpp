// Glyph painters and blend pixels of 1-byte canvases.
//
// A pixel is a palette index, so every blend is a look-up in the mixing
// tables (raster/mix_tables.h); each painter computes the same blend as its
// 24-bit twin. Glyph pixels are intensities given as palette indices: 255 is
// transparent, and every painter but tint also skips 0 (it would leave the
// canvas as it is, up to the tables' rounding).
#include <cstddef>
#include <cstdint>

#include "raster/canvas.h"
#include "raster/mix_tables.h"
#include "raster/paint_depths.h"
#include "raster/pixels.h"

namespace {

// Walks the glyph's rows with the placement flavours of the painter and
// hands PaintRow each row's part that may be painted: PaintRow(d, g, count)
// paints count glyph bytes g onto count canvas bytes d. A glyph whose rows
// are all whole (any glyph inside the clip rectangle) goes as one block, so
// that its loops carry nothing per row but the two row steps and see the
// glyph width as the pixel count of every row.
template <int WRAP, int GUARD, typename PaintRow>
void paint_rows(int x, int y, const uint8_t* glyph, PaintRow paint_row) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  int pitch = canvas.draw_pitch;
  uint8_t* plane = canvas.draw_plane;
  PlacementWalk walk = placement_start(x, y, w, pitch, 1, WRAP, GUARD);
  if (placement_rows_whole(walk, h)) {
    uint8_t* d = plane + walk.next;
    for (int j = 0; j < h; j++, g += w, d += pitch) paint_row(d, g, w);
    return;
  }
  for (int j = 0; j < h; j++, g += w) {
    PlacedRow part = placement_row(&walk);
    paint_row(plane + part.offset, g + part.first, part.count);
  }
}

// c * g
void paint_glyph_tint_1(int x, int y, const uint8_t* glyph, int colour) {
  const uint8_t* tinted = multiply_table + mix_index(colour & 0xFF) * MIX_TABLE_ROW;
  paint_rows<PLACE_WRAP_AT_ZERO, PLACE_GUARD_EVERY_ROW>(x, y, glyph, [=](uint8_t* d, const uint8_t* g, int count) {
    for (int i = 0; i < count; i++) {
      if (g[i] != GLYPH_CLEAR_INDEX) d[i] = tinted[g[i]];
    }
  });
}

// The darken factor 1 - g * (1 - c) by glyph intensity g: the screen of the
// complement of g with c. Kept until the colour or the mixing tables change,
// as runs of text share one colour.
struct FactorRow {
  int colour;  // -1 while empty
  uint32_t tables_version;
  uint8_t factor[MIX_TABLE_ROW];
};
FactorRow darken_factor = {-1, 0, {}};

const uint8_t* darken_factor_row(int c) {
  if (darken_factor.colour != c || darken_factor.tables_version != mix_tables_version) {
    for (int i = 0; i < MIX_TABLE_ROW; i++) darken_factor.factor[i] = screen_table[mix_entry(complement_table[i], c)];
    darken_factor.colour = c;
    darken_factor.tables_version = mix_tables_version;
  }
  return darken_factor.factor;
}

// d * (1 - g * (1 - c))
void paint_glyph_darken_1(int x, int y, const uint8_t* glyph, int colour) {
  const uint8_t* factor = darken_factor_row(colour & 0xFF);
  paint_rows<PLACE_WRAP_AT_CLIP, PLACE_GUARD_AFTER_ADVANCE>(x, y, glyph, [=](uint8_t* d, const uint8_t* g, int count) {
    for (int i = 0; i < count; i++) {
      int gi = g[i];
      if (gi != 0 && gi != GLYPH_CLEAR_INDEX) d[i] = multiply_table[mix_entry(factor[gi], d[i])];
    }
  });
}

// 1 - (1 - c * g) * (1 - d)
void paint_glyph_lighten_1(int x, int y, const uint8_t* glyph, int colour) {
  const uint8_t* tinted = multiply_table + mix_index(colour & 0xFF) * MIX_TABLE_ROW;
  paint_rows<PLACE_WRAP_AT_CLIP, PLACE_GUARD_AFTER_ADVANCE>(x, y, glyph, [=](uint8_t* d, const uint8_t* g, int count) {
    for (int i = 0; i < count; i++) {
      int gi = g[i];
      if (gi != 0 && gi != GLYPH_CLEAR_INDEX) d[i] = screen_table[mix_entry(tinted[gi], d[i])];
    }
  });
}

// 1 - (1 - d * (1 - g)) * (1 - c * g)
void paint_glyph_solid_1(int x, int y, const uint8_t* glyph, int colour) {
  const uint8_t* tinted = multiply_table + mix_index(colour & 0xFF) * MIX_TABLE_ROW;
  // The table bases in locals: under position-independent code the
  // compiler would otherwise fetch their addresses again for every pixel.
  const uint8_t* multiply = multiply_table;
  const uint8_t* screen = screen_table;
  const uint8_t* complement = complement_table;
  paint_rows<PLACE_WRAP_AT_ZERO, PLACE_GUARD_AFTER_ADVANCE>(x, y, glyph, [=](uint8_t* d, const uint8_t* g, int count) {
    for (int i = 0; i < count; i++) {
      int gi = g[i];
      if (gi == 0 || gi == GLYPH_CLEAR_INDEX) continue;
      int kept = multiply[mix_entry(complement[gi], d[i])];
      d[i] = screen[mix_entry(tinted[gi], kept)];
    }
  });
}

void multiply_pixel_1(int x, int y, int colour) {
  uint8_t* d = canvas.draw_plane + pixel_offset(x, y, canvas.draw_pitch, 1);
  *d = multiply_table[mix_entry(colour & 0xFF, *d)];
}

void screen_pixel_1(int x, int y, int colour) {
  uint8_t* d = canvas.draw_plane + pixel_offset(x, y, canvas.draw_pitch, 1);
  *d = screen_table[mix_entry(colour & 0xFF, *d)];
}

}  // namespace

const GlyphBlends blends_1 = {
    multiply_pixel_1,
    screen_pixel_1,
    {nullptr, paint_glyph_tint_1, paint_glyph_darken_1, paint_glyph_lighten_1, paint_glyph_solid_1},
};
