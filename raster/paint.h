// Glyph paint modes: how glyph pixels combine with the canvas.
//
//   1 Tint     replaces d by the glyph tinted with c        c*g
//   2 Darken   multiplies d by c, weighted by g             d*(1 - g*(1 - c))
//   3 Lighten  screens the tinted glyph onto d (initial)    1 - (1 - c*g)*(1 - d)
//   4 Solid    covers d with c in proportion to g           1 - (1 - d*(1 - g))*(1 - c*g)
//
// Each mode has two entry points, reached through pointers that
// set_paint_mode binds: paint_glyph paints a whole glyph lying inside the
// clip rectangle; paint_pixel paints one already-tinted pixel of a glyph
// that is only partly visible, with clipping. multiply_pixel and
// screen_pixel are the per-depth blends of one canvas pixel (no clipping),
// bound by bind_blend_pixels, which canvas_open calls after binding the
// canvas operations.
//
// On 3- and 4-byte canvases arithmetic is per channel on 0-255 with ">> 8"
// as the division (255 * 255 >> 8 is 254). On 1-byte canvases the blends go
// through the mixing tables of raster/mix_tables.h.
#pragma once

#include <cstdint>

enum PaintMode {
  PAINT_TINT = 1,
  PAINT_DARKEN = 2,
  PAINT_LIGHTEN = 3,
  PAINT_SOLID = 4,
};

typedef void (*PaintGlyphFunc)(int x, int y, const uint8_t* glyph, int colour);
typedef void (*PaintPixelFunc)(int x, int y, int colour);

extern int current_paint_mode;  // PAINT_LIGHTEN at start
extern PaintGlyphFunc paint_glyph;
extern PaintPixelFunc paint_pixel;
extern PaintPixelFunc multiply_pixel;  // null until bind_blend_pixels
extern PaintPixelFunc screen_pixel;

void set_paint_mode(int mode);
void bind_blend_pixels();
void clipped_multiply_pixel(int x, int y, int colour);
void clipped_screen_pixel(int x, int y, int colour);
