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
// through the mixing tables of raster/mix_tables.h; they have no row for
// index 255, which is white like index 15, so a canvas pixel or colour of
// index 255 blends as 15.
//
// The glyph painters place a glyph at (x, y), wrapping positions left of or
// above the clip rectangle once and moving rows that would run past the
// bottom right corner up to the top (raster/paint_depths.h has the rules).
// Rows that still do not lie inside the draw plane are skipped, so no call
// writes outside it. Glyphs are in the canvas's glyph layout: 1 byte per
// pixel on 1-byte canvases, 3 otherwise (also while no canvas is open).
// canvas_open, and canvas_resize when it changes the depth, rebind them all
// through bind_blend_pixels. A mode outside 1-4 is stored but keeps the
// painters of the last valid mode; a depth change rebinds those for the new
// depth.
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
