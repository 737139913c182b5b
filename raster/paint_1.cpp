// Glyph painters and blend pixels of 1-byte canvases.
//
// A pixel is a palette index, so every blend is a look-up in the mixing
// tables (raster/mix_tables.h); each painter computes the same blend as its
// 24-bit twin. Glyph pixels are intensities given as palette indices: 255 is
// transparent, and every painter but tint also skips 0 (it would leave the
// canvas as it is, up to the tables' rounding).
#include <cstdint>

#include "raster/canvas.h"
#include "raster/mix_tables.h"
#include "raster/paint_depths.h"

// c * g
void paint_glyph_tint_1(int x, int y, const uint8_t* glyph, int colour) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  const uint8_t* tinted = multiply_table + mix_index(colour & 0xFF) * MIX_TABLE_ROW;
  GlyphRows rows;
  glyph_rows_begin(&rows, x, y, w, 1, 1, GLYPH_WRAP_AT_ZERO, GLYPH_GUARD_EVERY_ROW);
  for (int j = 0; j < h; j++, g += w, glyph_rows_next(&rows)) {
    uint8_t* d = glyph_row(&rows);
    if (!d) continue;
    for (int i = 0; i < w; i++) {
      if (g[i] != GLYPH_CLEAR_INDEX) d[i] = tinted[g[i]];
    }
  }
}

// d * (1 - g * (1 - c)); the factor 1 - g * (1 - c) is the screen of the
// complement of g with c, tabulated once per glyph.
void paint_glyph_darken_1(int x, int y, const uint8_t* glyph, int colour) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  int c = colour & 0xFF;
  uint8_t factor[MIX_TABLE_ROW];
  for (int i = 0; i < MIX_TABLE_ROW; i++) factor[i] = screen_table[mix_entry(complement_table[i], c)];
  GlyphRows rows;
  glyph_rows_begin(&rows, x, y, w, 1, 1, GLYPH_WRAP_AT_CLIP, GLYPH_GUARD_AFTER_ADVANCE);
  for (int j = 0; j < h; j++, g += w, glyph_rows_next(&rows)) {
    uint8_t* d = glyph_row(&rows);
    if (!d) continue;
    for (int i = 0; i < w; i++) {
      int gi = g[i];
      if (gi != 0 && gi != GLYPH_CLEAR_INDEX) d[i] = multiply_table[mix_entry(factor[gi], d[i])];
    }
  }
}

// 1 - (1 - c * g) * (1 - d)
void paint_glyph_lighten_1(int x, int y, const uint8_t* glyph, int colour) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  const uint8_t* tinted = multiply_table + mix_index(colour & 0xFF) * MIX_TABLE_ROW;
  GlyphRows rows;
  glyph_rows_begin(&rows, x, y, w, 1, 1, GLYPH_WRAP_AT_CLIP, GLYPH_GUARD_AFTER_ADVANCE);
  for (int j = 0; j < h; j++, g += w, glyph_rows_next(&rows)) {
    uint8_t* d = glyph_row(&rows);
    if (!d) continue;
    for (int i = 0; i < w; i++) {
      int gi = g[i];
      if (gi != 0 && gi != GLYPH_CLEAR_INDEX) d[i] = screen_table[mix_entry(tinted[gi], d[i])];
    }
  }
}

// 1 - (1 - d * (1 - g)) * (1 - c * g)
void paint_glyph_solid_1(int x, int y, const uint8_t* glyph, int colour) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  const uint8_t* tinted = multiply_table + mix_index(colour & 0xFF) * MIX_TABLE_ROW;
  GlyphRows rows;
  glyph_rows_begin(&rows, x, y, w, 1, 1, GLYPH_WRAP_AT_ZERO, GLYPH_GUARD_AFTER_ADVANCE);
  for (int j = 0; j < h; j++, g += w, glyph_rows_next(&rows)) {
    uint8_t* d = glyph_row(&rows);
    if (!d) continue;
    for (int i = 0; i < w; i++) {
      int gi = g[i];
      if (gi == 0 || gi == GLYPH_CLEAR_INDEX) continue;
      int kept = multiply_table[mix_entry(complement_table[gi], d[i])];
      d[i] = screen_table[mix_entry(tinted[gi], kept)];
    }
  }
}

static uint8_t* canvas_pixel_1(int x, int y) {
  return canvas.draw_plane + int64_t(y) * canvas.draw_pitch + x;
}

void multiply_pixel_1(int x, int y, int colour) {
  uint8_t* d = canvas_pixel_1(x, y);
  *d = multiply_table[mix_entry(colour & 0xFF, *d)];
}

void screen_pixel_1(int x, int y, int colour) {
  uint8_t* d = canvas_pixel_1(x, y);
  *d = screen_table[mix_entry(colour & 0xFF, *d)];
}
