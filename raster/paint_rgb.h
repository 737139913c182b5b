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

// Paints one row of w glyph pixels at d; c holds the colour's channels in
// canvas byte order.
typedef void (*PaintRowFunc)(uint8_t* d, const uint8_t* g, int w, int stride, const int* c);

inline bool glyph_pixel_clear(const uint8_t* g) {
  return g[0] == 0x56 && g[1] == 0x34 && g[2] == 0x12;
}

inline void paint_row_tint_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const int* c) {
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t((c[0] * g[0]) >> 8);
    d[1] = uint8_t((c[1] * g[1]) >> 8);
    d[2] = uint8_t((c[2] * g[2]) >> 8);
  }
}

// d * (1 - g * (1 - c))
inline void paint_row_darken_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const int* c) {
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t((d[0] * (255 - (((255 - c[0]) * g[0]) >> 8))) >> 8);
    d[1] = uint8_t((d[1] * (255 - (((255 - c[1]) * g[1]) >> 8))) >> 8);
    d[2] = uint8_t((d[2] * (255 - (((255 - c[2]) * g[2]) >> 8))) >> 8);
  }
}

// 1 - (1 - c * g) * (1 - d)
inline void paint_row_lighten_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const int* c) {
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t(255 - (((255 - ((c[0] * g[0]) >> 8)) * (255 - d[0])) >> 8));
    d[1] = uint8_t(255 - (((255 - ((c[1] * g[1]) >> 8)) * (255 - d[1])) >> 8));
    d[2] = uint8_t(255 - (((255 - ((c[2] * g[2]) >> 8)) * (255 - d[2])) >> 8));
  }
}

// 1 - (1 - d * (1 - g)) * (1 - c * g)
inline int solid_channel(int d, int c, int g) {
  int a = (d * (255 - g)) >> 8;
  int b = (c * g) >> 8;
  return 255 - (((255 - a) * (255 - b)) >> 8);
}

inline void paint_row_solid_rgb(uint8_t* d, const uint8_t* g, int w, int stride, const int* c) {
  for (int i = 0; i < w; i++, d += stride, g += 3) {
    if (glyph_pixel_clear(g)) continue;
    d[0] = uint8_t(solid_channel(d[0], c[0], g[0]));
    d[1] = uint8_t(solid_channel(d[1], c[1], g[1]));
    d[2] = uint8_t(solid_channel(d[2], c[2], g[2]));
  }
}

// Walks the glyph's rows (placement and guard in raster/paint_depths.h).
inline void paint_glyph_rgb(int x, int y, const uint8_t* glyph, int colour, int stride, int wrap,
                            PaintRowFunc paint_row) {
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  int c[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
  GlyphRows rows;
  glyph_rows_begin(&rows, x, y, w, stride, 3, wrap, GLYPH_GUARD_EVERY_ROW);
  for (int j = 0; j < h; j++, g += 3 * w, glyph_rows_next(&rows)) {
    uint8_t* d = glyph_row(&rows);
    if (d) paint_row(d, g, w, stride, c);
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
