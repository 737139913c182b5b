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
// screen_pixel are the per-depth blends of one canvas pixel (no clipping).
//
// Binding: the canvas owns it. canvas_bind_operations (raster/canvas.h)
// binds the canvas operations, multiply_pixel and screen_pixel for the depth
// in force and re-applies the current mode, whenever the depth changes; this
// module only takes what it is handed (raster/paint_depths.h). While no canvas
// of depth 1, 3 or 4 is open, all four pointers are null; set_paint_mode
// then only records the mode, and opening a canvas applies it.
//
// On 3- and 4-byte canvases arithmetic is per channel on 0-255 with ">> 8"
// as the division (255 * 255 >> 8 is 254). On 1-byte canvases the blends go
// through the mixing tables of raster/mix_tables.h; they have no row for
// index 255, which is white like index 15, so a canvas pixel or colour of
// index 255 blends as 15.
//
// The glyph painters place a glyph at (x, y) with the placement walk of
// raster/pixels.h: positions left of or above the clip rectangle wrap once,
// rows that would run past the bottom right corner move up, and no pixel is
// written outside the clip rectangle's span of the draw plane. Glyphs are in
// the canvas's glyph layout: 1 byte per pixel on 1-byte canvases, 3 (blue,
// green, red) otherwise.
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
extern PaintPixelFunc multiply_pixel;  // null while no depth is bound
extern PaintPixelFunc screen_pixel;

// Records the mode; a mode 1-4 also binds paint_glyph and paint_pixel (for
// the bound depth). Any other value leaves both pointers as they were.
void set_paint_mode(int mode);
void clipped_multiply_pixel(int x, int y, int colour);
void clipped_screen_pixel(int x, int y, int colour);
