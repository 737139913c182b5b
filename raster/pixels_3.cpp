// The canvas operations for 3 bytes per pixel: the shared colour loops of
// raster/pixels_rgb.cpp at a stride of 3.
#include "raster/canvas.h"
#include "raster/pixels.h"

namespace {

// Bytes from one pixel to the next, handed to every shared rgb_ helper below.
constexpr int STRIDE = 3;

}  // namespace

void put_pixel_3(int x, int y, int colour) {
  rgb_put_pixel(canvas.draw_plane, canvas.draw_pitch, STRIDE, x, y, colour);
}

int get_pixel_3(int x, int y) { return rgb_get_pixel(canvas.draw_plane, canvas.draw_pitch, STRIDE, x, y); }

void draw_sprite_3(int x, int y, const uint8_t* bitmap) {
  rgb_draw_sprite(canvas.draw_plane, canvas.draw_pitch, STRIDE, x, y, bitmap);
}

// Unlike the other calls here, the clipped sprite helper is given no plane or pitch.
void draw_sprite_clipped_3(int x, int y, const uint8_t* bitmap) {
  rgb_draw_sprite_clipped(STRIDE, x, y, bitmap);
}

void fill_rect_3(int x, int y, int w, int h, int colour) {
  PixelArea area;
  // Nothing is drawn when clip_fill_rect leaves no area inside the clip rectangle.
  if (clip_fill_rect(x, y, w, h, &area)) rgb_fill_area(STRIDE, area, colour);
}

void frame_rect_3(int x, int y, int w, int h, int colour) {
  PixelArea edges[4];
  // clip_frame_rect reports how many of the four edge areas remain after clipping, and only those
  // are filled.
  int count = clip_frame_rect(x, y, w, h, edges);
  for (int i = 0; i < count; ++i) rgb_fill_area(STRIDE, edges[i], colour);
}

void put_display_pixel_3(int x, int y, int colour) {
  // Does the same as put_pixel_3, but on the display plane with its own pitch.
  rgb_put_pixel(canvas.display_plane, canvas.display_pitch, STRIDE, x, y, colour);
}

int get_display_pixel_3(int x, int y) {
  return rgb_get_pixel(canvas.display_plane, canvas.display_pitch, STRIDE, x, y);
}
