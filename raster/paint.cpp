// Paint state and mode binding.
#include "raster/paint.h"

#include "raster/paint_depths.h"
#include "raster/pixels.h"

int current_paint_mode = PAINT_LIGHTEN;
PaintGlyphFunc paint_glyph = nullptr;
PaintPixelFunc paint_pixel = nullptr;
PaintPixelFunc multiply_pixel = nullptr;
PaintPixelFunc screen_pixel = nullptr;

// The painters of the depth in force and its put_pixel; null while none is
// bound.
static const GlyphBlends* bound_blends = nullptr;
static PaintPixelFunc bound_plain_pixel = nullptr;
// The last mode 1-4 selected: the one the pointers follow while
// current_paint_mode holds a value outside 1-4.
static int applied_mode = PAINT_LIGHTEN;

static bool mode_known(int mode) { return mode >= PAINT_TINT && mode <= PAINT_SOLID; }

static void apply_mode(int mode) {
  applied_mode = mode;
  if (!bound_blends) {
    paint_glyph = nullptr;
    paint_pixel = nullptr;
    return;
  }
  paint_glyph = bound_blends->painters[mode];
  switch (mode) {
    case PAINT_DARKEN:
      paint_pixel = clipped_multiply_pixel;
      break;
    case PAINT_LIGHTEN:
      paint_pixel = clipped_screen_pixel;
      break;
    default:
      // Tint and Solid write the tinted colour as it is.
      paint_pixel = bound_plain_pixel;
      break;
  }
}

void set_paint_mode(int mode) {
  current_paint_mode = mode;
  if (mode_known(mode)) apply_mode(mode);
}

void paint_bind_blends(const GlyphBlends* blends, PaintPixelFunc plain_pixel) {
  bound_blends = blends;
  bound_plain_pixel = blends ? plain_pixel : nullptr;
  multiply_pixel = blends ? blends->multiply_pixel : nullptr;
  screen_pixel = blends ? blends->screen_pixel : nullptr;
  // After an unknown mode the painters follow the last known one, now at
  // the new depth.
  apply_mode(mode_known(current_paint_mode) ? current_paint_mode : applied_mode);
}

// The null tests cover calls while no depth is bound.
void clipped_multiply_pixel(int x, int y, int colour) {
  if (in_clip(x, y) && multiply_pixel) multiply_pixel(x, y, colour);
}

// Colour 0 is a zero-intensity pixel of the tinted glyph: screening black
// changes nothing, so it is skipped outright.
void clipped_screen_pixel(int x, int y, int colour) {
  if (colour != 0 && in_clip(x, y) && screen_pixel) screen_pixel(x, y, colour);
}
