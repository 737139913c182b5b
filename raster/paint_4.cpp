// Glyph painters and blend pixels of 4-byte canvases (loops in raster/paint_rgb.h).
#include "raster/paint_depths.h"
#include "raster/paint_rgb.h"

// Tint wraps placement at 0, unlike the other three painters, and sets each channel straight from
// the colour's tint_rows, so the canvas byte under an opaque glyph pixel plays no part.
void paint_glyph_tint_4(int x, int y, const uint8_t* glyph, int colour) {
  paint_glyph_rgb(x, y, glyph, 4, GLYPH_WRAP_AT_ZERO, paint_row_tint_rgb, tint_rows(colour));
}

void paint_glyph_darken_4(int x, int y, const uint8_t* glyph, int colour) {
  paint_glyph_rgb(x, y, glyph, 4, GLYPH_WRAP_AT_CLIP, paint_row_darken_rgb, darken_rows(colour));
}

// Lighten and Solid share the tint_complement_rows cache, so alternating them in one colour keeps
// the rows ready.
void paint_glyph_lighten_4(int x, int y, const uint8_t* glyph, int colour) {
  paint_glyph_rgb(x, y, glyph, 4, GLYPH_WRAP_AT_CLIP, paint_row_lighten_rgb,
                  tint_complement_rows(colour));
}

void paint_glyph_solid_4(int x, int y, const uint8_t* glyph, int colour) {
  paint_glyph_rgb(x, y, glyph, 4, GLYPH_WRAP_AT_CLIP, paint_row_solid_rgb,
                  tint_complement_rows(colour));
}

// Stride 4 steps over each pixel's fourth byte, which these blends and the row loops never write.
void multiply_pixel_4(int x, int y, int colour) { multiply_pixel_rgb(x, y, colour, 4); }

void screen_pixel_4(int x, int y, int colour) { screen_pixel_rgb(x, y, colour, 4); }
