// Clipping and bitmap placement shared by the per-depth pixel functions and
// the glyph painters.
//
// Everything here works in 64-bit arithmetic: arguments may be any ints, and
// sums such as x + w or y * pitch must not wrap before they are compared
// with the canvas bounds.
#include "raster/pixels.h"

#include <algorithm>

#include "raster/canvas.h"

int clip_fill_rect(int x, int y, int w, int h, PixelArea* area) {
  long long top = std::max(y, canvas.clip_top);
  long long bottom = std::min(static_cast<long long>(y) + h, static_cast<long long>(canvas.height));
  if (top >= canvas.height || bottom < canvas.clip_top) return 0;
  long long left = x;
  long long span = w;
  if (left < canvas.clip_left) {
    span += left - canvas.clip_left;
    left = canvas.clip_left;
  }
  if (left + span < canvas.clip_left || left >= canvas.width || span <= 0) return 0;
  span = std::min(span, canvas.width - left);
  if (bottom <= top) return 0;
  *area = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(span),
           static_cast<int>(bottom - top)};
  return 1;
}

int clip_frame_rect(long long x, long long y, long long w, long long h, PixelArea edges[4]) {
  if (w < 0 || h < 0 || x >= canvas.width || y >= canvas.height) return 0;
  // The far corner is inclusive, so the outline is w + 1 by h + 1 pixels.
  long long right = x + w;
  long long bottom = y + h;
  if (right < canvas.clip_left || bottom < canvas.clip_top) return 0;
  // Every value below lies in the clip rectangle whenever it is used.
  long long row0 = std::max<long long>(canvas.clip_top, y);
  long long row1 = std::min<long long>(canvas.height - 1, bottom);
  long long col0 = std::max<long long>(canvas.clip_left, x);
  long long col1 = std::min<long long>(canvas.width - 1, right);
  int rows = static_cast<int>(row1 - row0 + 1);
  int columns = static_cast<int>(col1 - col0 + 1);
  int count = 0;
  if (row0 <= row1) {
    if (x >= canvas.clip_left) edges[count++] = {static_cast<int>(x), static_cast<int>(row0), 1, rows};
    if (right < canvas.width) edges[count++] = {static_cast<int>(right), static_cast<int>(row0), 1, rows};
  }
  if (col0 <= col1) {
    if (y >= canvas.clip_top) edges[count++] = {static_cast<int>(col0), static_cast<int>(y), columns, 1};
    if (bottom < canvas.height)
      edges[count++] = {static_cast<int>(col0), static_cast<int>(bottom), columns, 1};
  }
  return count;
}

int clip_sprite(int x, int y, int w, int h, int* col0, int* col1, int* row0, int* row1) {
  long long right = static_cast<long long>(x) + w;
  long long bottom = static_cast<long long>(y) + h;
  if (right <= canvas.clip_left || bottom <= canvas.clip_top || x >= canvas.width ||
      y >= canvas.height)
    return 0;
  *col0 = static_cast<int>(std::max(0LL, static_cast<long long>(canvas.clip_left) - x));
  *col1 = static_cast<int>(std::min(static_cast<long long>(w), static_cast<long long>(canvas.width) - x));
  *row0 = static_cast<int>(std::max(0LL, static_cast<long long>(canvas.clip_top) - y));
  *row1 = static_cast<int>(std::min(static_cast<long long>(h), static_cast<long long>(canvas.height) - y));
  return *col0 < *col1 && *row0 < *row1;
}

namespace {

// Division rounding toward minus infinity (offsets here can be negative).
ptrdiff_t floor_div(ptrdiff_t a, ptrdiff_t b) {
  ptrdiff_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

PlacementWalk placement_start(int x, int y, int w, int pitch, int stride, int wrap, int guard) {
  PlacementWalk walk;
  long long px = x;
  long long py = y;
  if (wrap == PLACE_WRAP_AT_ZERO) {
    if (px < 0) px += canvas.width;
    if (py < 0) py += canvas.height;
  } else {
    if (px < canvas.clip_left) px += canvas.width - canvas.clip_left;
    if (py < canvas.clip_top) py += canvas.height - canvas.clip_top;
  }
  long long back = static_cast<long long>(canvas.height - 1) * pitch;
  long long next = py * pitch + px * stride;
  long long limit;
  if (guard == PLACE_GUARD_AFTER_ADVANCE) {
    limit = static_cast<long long>(canvas.height) * pitch - static_cast<long long>(w) * stride;
  } else {
    limit = back + (static_cast<long long>(canvas.width) - w) * stride;
    if (next > limit) next -= back;
  }
  walk.next = static_cast<ptrdiff_t>(next);
  walk.limit = static_cast<ptrdiff_t>(limit);
  walk.back = static_cast<ptrdiff_t>(back);
  walk.row_bytes = static_cast<ptrdiff_t>(w) * stride;
  walk.pitch = pitch;
  walk.stride = stride;
  walk.w = w;
  // The clip rectangle's first pixel and the end of its last one both lie
  // inside the plane, and the plane is one block, so every byte between
  // them does too.
  bool empty = !canvas.draw_plane || canvas.clip_left < 0 || canvas.clip_top < 0 ||
               canvas.clip_left >= canvas.width || canvas.clip_top >= canvas.height;
  if (empty) {
    walk.lo = 0;
    walk.hi = 0;
  } else {
    walk.lo = pixel_offset(canvas.clip_left, canvas.clip_top, pitch, stride);
    walk.hi = pixel_offset(canvas.width, canvas.height - 1, pitch, stride);
  }
  return walk;
}

PlacedRow placement_part(ptrdiff_t start, ptrdiff_t lo, ptrdiff_t hi, int stride, int w) {
  // Pixel i occupies [start + i * stride, start + (i + 1) * stride); keep the
  // ones wholly inside the window.
  ptrdiff_t first = -floor_div(start - lo, stride);
  ptrdiff_t end = floor_div(hi - start, stride);
  first = std::min<ptrdiff_t>(std::max<ptrdiff_t>(first, 0), w);
  end = std::min<ptrdiff_t>(std::max<ptrdiff_t>(end, first), w);
  if (first == end) return {lo, 0, 0};
  return {start + first * stride, static_cast<int>(first), static_cast<int>(end - first)};
}
