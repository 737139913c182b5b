// Depth-independent drawing extras.
#include "raster/primitives.h"

#include <algorithm>
#include <cstdlib>

#include "platform/regular_file.h"
#include "raster/canvas.h"
#include "raster/pixels.h"

void add_pixel(int x, int y, int colour) {
  if (!in_clip(x, y)) return;
  int stride = canvas.bytes_per_pixel;
  uint8_t* p = canvas.draw_plane + pixel_offset(x, y, canvas.draw_pitch, stride);
  if (stride == 1) {
    // The whole colour value takes part; long long keeps the sum from
    // wrapping for colours near INT_MAX.
    long long sum = std::min(static_cast<long long>(*p) + colour, 255LL);
    *p = static_cast<uint8_t>(sum);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    int sum = p[i] + ((colour >> (8 * i)) & 0xFF);
    p[i] = static_cast<uint8_t>(std::min(sum, 255));
  }
}

void max_pixel(int x, int y, int colour) {
  if (!in_clip(x, y)) return;
  int stride = canvas.bytes_per_pixel;
  uint8_t* p = canvas.draw_plane + pixel_offset(x, y, canvas.draw_pitch, stride);
  if (stride == 1) {
    if (static_cast<unsigned>(colour) > *p) *p = static_cast<uint8_t>(colour);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    uint8_t c = static_cast<uint8_t>(colour >> (8 * i));
    if (c > p[i]) p[i] = c;
  }
}

void frame_rect_between(int x0, int y0, int x1, int y1, int colour) {
  if (!fill_rect) return;
  // The corner distances can pass the range of int (corners on opposite
  // far sides of the canvas), so the outline is clipped in 64 bits here and
  // its edges, which then lie inside the clip rectangle, are filled.
  PixelArea edges[4];
  int count = clip_frame_rect(std::min(x0, x1), std::min(y0, y1), std::llabs(static_cast<long long>(x1) - x0),
                              std::llabs(static_cast<long long>(y1) - y0), edges);
  for (int i = 0; i < count; ++i) fill_rect(edges[i].x, edges[i].y, edges[i].w, edges[i].h, colour & 0xFF);
}

void blend_sprite(int x, int y, const uint8_t* bitmap) {
  int stride = canvas.bytes_per_pixel;
  if (stride != 3 && stride != 4) return;
  int w = bitmap[0];
  int h = bitmap[1];
  const uint8_t* source = bitmap + 2;
  PlacementWalk walk = placement_start(x, y, w, canvas.draw_pitch, stride, PLACE_WRAP_AT_CLIP, PLACE_GUARD_EVERY_ROW);
  for (int row = 0; row < h; ++row, source += 4 * w) {
    PlacedRow part = placement_row(&walk);
    uint8_t* p = canvas.draw_plane + part.offset;
    const uint8_t* s = source + 4 * part.first;
    for (int i = 0; i < part.count; ++i, p += stride, s += 4) {
      int a = s[3];
      // ">> 8" stands in for "/ 255", so full alpha gives s * 255 >> 8.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((255 - a) * p[c] + a * s[c]) >> 8);
    }
  }
}

void draw_display_sprite(int x, int y, const uint8_t* bitmap) {
  if (canvas.bytes_per_pixel != 1) return;
  index_draw_sprite(canvas.display_plane, canvas.display_pitch, x, y, bitmap);
}

int read_sprite(uint8_t* buffer, size_t capacity, std::FILE* file, long offset) {
  if (!buffer || capacity < 2) return 0;
  buffer[0] = 0;
  buffer[1] = 0;
  if (!file || std::fseek(file, offset, SEEK_SET) != 0) return 0;
  uint8_t size[2];
  if (std::fread(size, 1, 2, file) != 2) return 0;
  size_t pixels = static_cast<size_t>(size[0]) * size[1];
  if (pixels > capacity - 2) return 0;
  if (std::fread(buffer + 2, 1, pixels, file) != pixels) return 0;
  buffer[0] = size[0];
  buffer[1] = size[1];
  return 1;
}

int load_sprite(uint8_t* buffer, size_t capacity, const char* path, long offset) {
  // Regular files only: a FIFO would block the open for ever.
  std::FILE* file = platform_open_regular_file(path, "rb");
  if (!file) return 0;
  int done = read_sprite(buffer, capacity, file, offset);
  std::fclose(file);
  return done;
}
