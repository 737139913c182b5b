// Paint state, mode binding and the glyph row walk shared by every depth.
#include "raster/paint.h"

#include "raster/canvas.h"
#include "raster/paint_depths.h"

int current_paint_mode = PAINT_LIGHTEN;
PaintGlyphFunc paint_glyph = nullptr;
PaintPixelFunc paint_pixel = nullptr;
PaintPixelFunc multiply_pixel = nullptr;
PaintPixelFunc screen_pixel = nullptr;

// Glyph painters by bytes per pixel, then by mode (index 0 unused). Without a
// canvas (depth 0) glyphs are kept in the 3-byte layout, so depths other than
// 1 and 4 get the 3-byte painters; with no plane they draw nothing.
static const PaintGlyphFunc glyph_painters[5][5] = {
    {nullptr, paint_glyph_tint_3, paint_glyph_darken_3, paint_glyph_lighten_3, paint_glyph_solid_3},
    {nullptr, paint_glyph_tint_1, paint_glyph_darken_1, paint_glyph_lighten_1, paint_glyph_solid_1},
    {nullptr, paint_glyph_tint_3, paint_glyph_darken_3, paint_glyph_lighten_3, paint_glyph_solid_3},
    {nullptr, paint_glyph_tint_3, paint_glyph_darken_3, paint_glyph_lighten_3, paint_glyph_solid_3},
    {nullptr, paint_glyph_tint_4, paint_glyph_darken_4, paint_glyph_lighten_4, paint_glyph_solid_4},
};

// Blend pixels by bytes per pixel; a null entry leaves the pointer as it was.
static const PaintPixelFunc multiply_pixels[5] = {nullptr, multiply_pixel_1, nullptr,
                                                  multiply_pixel_3, multiply_pixel_4};
static const PaintPixelFunc screen_pixels[5] = {nullptr, screen_pixel_1, nullptr, screen_pixel_3,
                                                screen_pixel_4};

static int depth_index() {
  int depth = canvas.bytes_per_pixel;
  return depth >= 0 && depth <= 4 ? depth : 0;
}

// The last valid mode bound. An unknown mode keeps its painters; a later
// depth change rebinds them for the new depth (bind_blend_pixels), since the
// old ones would step through glyphs and planes at the old pixel size.
static int bound_mode = 0;

static void bind_painters(int mode) {
  bound_mode = mode;
  paint_glyph = glyph_painters[depth_index()][mode];
  switch (mode) {
    case PAINT_DARKEN:
      paint_pixel = clipped_multiply_pixel;
      break;
    case PAINT_LIGHTEN:
      paint_pixel = clipped_screen_pixel;
      break;
    default:
      // Tint and Solid write the tinted colour as it is; a mode chosen before
      // the canvas binds put_pixel is re-applied by bind_blend_pixels.
      paint_pixel = put_pixel;
      break;
  }
}

void set_paint_mode(int mode) {
  current_paint_mode = mode;
  if (mode < PAINT_TINT || mode > PAINT_SOLID) return;
  bind_painters(mode);
}

void bind_blend_pixels() {
  int depth = depth_index();
  if (multiply_pixels[depth]) {
    multiply_pixel = multiply_pixels[depth];
    screen_pixel = screen_pixels[depth];
  }
  set_paint_mode(current_paint_mode);
  // An unknown mode in force keeps the painters of the last valid one, now
  // for this depth.
  if (bound_mode && (current_paint_mode < PAINT_TINT || current_paint_mode > PAINT_SOLID))
    bind_painters(bound_mode);
}

static bool inside_clip(int x, int y) {
  return x >= canvas.clip_left && x < canvas.width && y >= canvas.clip_top && y < canvas.height;
}

// The null tests cover a canvas of a depth that binds no blend pixels.
void clipped_multiply_pixel(int x, int y, int colour) {
  if (inside_clip(x, y) && multiply_pixel) multiply_pixel(x, y, colour);
}

// Colour 0 is a zero-intensity pixel of the tinted glyph: screening black
// changes nothing, so it is skipped outright.
void clipped_screen_pixel(int x, int y, int colour) {
  if (colour != 0 && inside_clip(x, y) && screen_pixel) screen_pixel(x, y, colour);
}

void glyph_rows_begin(GlyphRows* rows, int x, int y, int w, int stride, int touched, int wrap,
                      int guard) {
  int64_t pitch = canvas.draw_pitch;
  int64_t px = x;
  int64_t py = y;
  if (wrap == GLYPH_WRAP_AT_ZERO) {
    if (px < 0) px += canvas.width;
    if (py < 0) py += canvas.height;
  } else {
    if (px < canvas.clip_left) px += canvas.width - canvas.clip_left;
    if (py < canvas.clip_top) py += canvas.height - canvas.clip_top;
  }
  rows->pitch = pitch;
  rows->row = py * pitch + px * stride;
  rows->back = (int64_t(canvas.height) - 1) * pitch;
  if (guard == GLYPH_GUARD_AFTER_ADVANCE) {
    rows->limit = int64_t(canvas.height) * pitch - w;
  } else {
    rows->limit = rows->back + (int64_t(canvas.width) - w) * stride;
    if (rows->row > rows->limit) rows->row -= rows->back;
  }
  rows->span = w > 0 ? (int64_t(w) - 1) * stride + touched : 0;
  // The bytes from the clip rectangle's first pixel to the end of its last
  // one: both pixels lie inside the plane, and the plane is one block.
  bool empty = !canvas.draw_plane || canvas.clip_left >= canvas.width ||
               canvas.clip_top >= canvas.height || canvas.clip_left < 0 || canvas.clip_top < 0;
  if (empty || w <= 0) {
    rows->low = 0;
    rows->high = -1;
  } else {
    rows->low = int64_t(canvas.clip_top) * pitch + int64_t(canvas.clip_left) * canvas.bytes_per_pixel;
    rows->high = (int64_t(canvas.height) - 1) * pitch + int64_t(canvas.width) * canvas.bytes_per_pixel;
  }
}
