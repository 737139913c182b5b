// The glyph painters and blend pixels of 24-bit canvases, shared by the
// 3-byte (paint_3.cpp) and 4-byte (paint_4.cpp) bindings, which differ only
// in the canvas step passed as `stride`. Each binding calls these with a
// constant stride, so the loops carry no depth test.
//
// Channels are 0-255 and ">> 8" stands for the division by 255: it is a
// shift instead of a division, at the price of 255 * 255 >> 8 being 254, so
// full intensity in full colour falls one step short of the colour.
// Glyph pixels are three bytes in canvas order (blue, green, red) acting as
// per-channel intensities; the bytes 0x56, 0x34, 0x12 are transparent.
#pragma once

#include <cstdint>

#include "raster/canvas.h"
#include "raster/paint_depths.h"

// Per-channel rows of a colour's blend factor by glyph intensity (g, 0-255),
// kept until the colour changes. Text comes in long runs of one colour, so a
// glyph usually finds its rows ready, and the inner loops do one look-up
// where the formula would take a multiply, a shift and a subtraction.
struct ChannelRows {
  int colour;  // the colour (0x00RRGGBB) the rows were made for; -1 while empty
  uint8_t row[3][256];
};

// (ck * g) >> 8: the glyph tinted with the colour.
const ChannelRows* tint_rows(int colour);
// 255 - ((ck * g) >> 8): what the tinted glyph leaves of white.
const ChannelRows* tint_complement_rows(int colour);
// 255 - (((255 - ck) * g) >> 8): the factor darkening a canvas byte.
const ChannelRows* darken_rows(int colour);

// Paints one row of w glyph pixels at d with the colour's rows.
typedef void (*PaintRowFunc)(uint8_t* d, const uint8_t* g, int w, int stride, const ChannelRows* rows);

inline bool glyph_pixel_clear(const uint8_t* g) {
  return g[0] == 0x56 && g[1] == 0x34 && g[2] == 0x12;
}

// c * g, from tint_rows.
inline void paint_row_tint_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const ChannelRows* rows) {
  const uint8_t* t0 = rows->row[0];
  const uint8_t* t1 = rows->row[1];
  const uint8_t* t2 = rows->row[2];
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = t0[g[0]];
    d[1] = t1[g[1]];
    d[2] = t2[g[2]];
  }
}

// d * (1 - g * (1 - c)), from darken_rows.
inline void paint_row_darken_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const ChannelRows* rows) {
  const uint8_t* f0 = rows->row[0];
  const uint8_t* f1 = rows->row[1];
  const uint8_t* f2 = rows->row[2];
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t((d[0] * f0[g[0]]) >> 8);
    d[1] = uint8_t((d[1] * f1[g[1]]) >> 8);
    d[2] = uint8_t((d[2] * f2[g[2]]) >> 8);
  }
}

// 1 - (1 - c * g) * (1 - d), from tint_complement_rows.
inline void paint_row_lighten_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const ChannelRows* rows) {
  const uint8_t* k0 = rows->row[0];
  const uint8_t* k1 = rows->row[1];
  const uint8_t* k2 = rows->row[2];
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t(255 - ((k0[g[0]] * (255 - d[0])) >> 8));
    d[1] = uint8_t(255 - ((k1[g[1]] * (255 - d[1])) >> 8));
    d[2] = uint8_t(255 - ((k2[g[2]] * (255 - d[2])) >> 8));
  }
}

// 1 - (1 - d * (1 - g)) * (1 - c * g), from tint_complement_rows.
inline int solid_channel(int d, int g, int tint_complement) {
  int kept = (d * (255 - g)) >> 8;
  return 255 - (((255 - kept) * tint_complement) >> 8);
}

inline void paint_row_solid_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const ChannelRows* rows) {
  const uint8_t* k0 = rows->row[0];
  const uint8_t* k1 = rows->row[1];
  const uint8_t* k2 = rows->row[2];
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t(solid_channel(d[0], g[0], k0[g[0]]));
    d[1] = uint8_t(solid_channel(d[1], g[1], k1[g[1]]));
    d[2] = uint8_t(solid_channel(d[2], g[2], k2[g[2]]));
  }
}

// Walks the glyph's rows (placement and guard in raster/paint_depths.h).
inline void paint_glyph_rgb(int x, int y, const uint8_t* glyph, int stride, int wrap,
                            PaintRowFunc paint_row, const ChannelRows* channel_rows) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  GlyphRows rows;
  glyph_rows_begin(&rows, x, y, w, stride, 3, wrap, GLYPH_GUARD_EVERY_ROW);
  for (int j = 0; j < h; j++, g += 3 * w, glyph_rows_next(&rows)) {
    uint8_t* d = glyph_row(&rows);
    if (d) paint_row(d, g, w, stride, channel_rows);
  }
}

inline uint8_t* canvas_pixel_rgb(int x, int y, int stride) {
  return canvas.draw_plane + int64_t(y) * canvas.draw_pitch + int64_t(x) * stride;
}

inline void multiply_pixel_rgb(int x, int y, int colour, int stride) {
  uint8_t* d = canvas_pixel_rgb(x, y, stride);
  d[0] = uint8_t((d[0] * (colour & 0xFF)) >> 8);
  d[1] = uint8_t((d[1] * ((colour >> 8) & 0xFF)) >> 8);
  d[2] = uint8_t((d[2] * ((colour >> 16) & 0xFF)) >> 8);
}

inline void screen_pixel_rgb(int x, int y, int colour, int stride) {
  uint8_t* d = canvas_pixel_rgb(x, y, stride);
  d[0] = uint8_t(255 - (((255 - d[0]) * (255 - (colour & 0xFF))) >> 8));
  d[1] = uint8_t(255 - (((255 - d[1]) * (255 - ((colour >> 8) & 0xFF))) >> 8));
  d[2] = uint8_t(255 - (((255 - d[2]) * (255 - ((colour >> 16) & 0xFF))) >> 8));
}
