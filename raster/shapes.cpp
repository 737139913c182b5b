// Lines, spans, triangles and circles.
//
// Float arithmetic here is deliberately float, as the callers pass floats:
// the pixels a line or circle covers depend on float rounding, and doubles
// would move some of them. Every float becomes an int through
// truncate_to_int, never by a bare cast: a float outside int range (or NaN)
// converted directly is undefined behaviour, and garbage coordinates must
// draw nothing rather than crash.
#include "raster/shapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster/canvas.h"
#include "raster/pixels.h"

namespace {

// Truncation toward zero. Values beyond int, and NaN, give INT_MIN, which
// lies outside every clip rectangle (clip_left and clip_top are never
// negative), so a pixel there is skipped by the clip test.
int truncate_to_int(float v) {
  if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<int>(v);
  return INT_MIN;
}

// Truncation toward zero, then clamped to lo .. hi (lo <= hi). Safe for any
// float; NaN gives lo.
int clamp_to_int(float v, int lo, int hi) {
  if (!(v > static_cast<float>(lo) - 1.0f)) return lo;
  if (!(v < static_cast<float>(hi) + 1.0f)) return hi;
  // v now lies within one of lo .. hi, well inside long long.
  long long t = static_cast<long long>(v);
  return static_cast<int>(std::min<long long>(std::max<long long>(t, lo), hi));
}

bool clip_is_empty() { return canvas.width <= canvas.clip_left || canvas.height <= canvas.clip_top; }

// Clips the segment to the clip rectangle: left, right, top, bottom in that
// order, always with the slope of the segment as given. Returns false when
// nothing of it remains. Returns false as well when float arithmetic lost
// the segment (overflow to infinity, or a result more than a pixel outside
// the rectangle), which only happens for coordinates far beyond any canvas.
bool clip_segment(float* x0, float* y0, float* x1, float* y1) {
  float left = static_cast<float>(canvas.clip_left);
  float right = static_cast<float>(canvas.width - 1);
  float top = static_cast<float>(canvas.clip_top);
  float bottom = static_cast<float>(canvas.height - 1);
  float dx = *x1 - *x0;
  float dy = *y1 - *y0;
  if (*x0 < left) {
    if (*x1 < left) return false;
    *y0 = *y0 - (*x0 - left) * dy / dx;
    *x0 = left;
  } else if (*x1 < left) {
    *y1 = *y1 - (*x1 - left) * dy / dx;
    *x1 = left;
  }
  if (*x0 > right) {
    if (*x1 > right) return false;
    *y0 = *y0 - (*x0 - right) * dy / dx;
    *x0 = right;
  } else if (*x1 > right) {
    *y1 = *y1 - (*x1 - right) * dy / dx;
    *x1 = right;
  }
  if (*y0 < top) {
    if (*y1 < top) return false;
    *x0 = *x0 - (*y0 - top) * dx / dy;
    *y0 = top;
  } else if (*y1 < top) {
    *x1 = *x1 - (*y1 - top) * dx / dy;
    *y1 = top;
  }
  if (*y0 > bottom) {
    if (*y1 > bottom) return false;
    *x0 = *x0 - (*y0 - bottom) * dx / dy;
    *y0 = bottom;
  } else if (*y1 > bottom) {
    *x1 = *x1 - (*y1 - bottom) * dx / dy;
    *y1 = bottom;
  }
  auto near_x = [&](float x) { return x >= left - 1.0f && x <= right + 1.0f; };
  auto near_y = [&](float y) { return y >= top - 1.0f && y <= bottom + 1.0f; };
  return near_x(*x0) && near_x(*x1) && near_y(*y0) && near_y(*y1);
}

// The line walk shared by draw_line and draw_display_line, from the
// endpoints on: a single pixel for a very short line, otherwise one pixel
// per row (steep) or per column (shallow). columns_from_floor selects the
// shallow walk of the colour canvases, whose columns start at floor(x0).
// The float walks also count their steps: a walk that ends by itself takes
// floor(end - start) + 1 of them, and the count stops one whose counter no
// longer moves (+= 1 rounds back to itself beyond 2^24, which only an
// absurdly placed viewport reaches).
void walk_line(float x0, float y0, float x1, float y1, int colour, PutPixelFunc put,
               bool columns_from_floor) {
  float dx = x1 - x0;
  float dy = y1 - y0;
  if (dx * dx + dy * dy < 0.1f) {
    put(truncate_to_int(x0), truncate_to_int(y0), colour);
    return;
  }
  if (dx + dy < 0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dx = -dx;
    dy = -dy;
  }
  if (dy >= dx) {
    float step = dx / dy;
    double max_steps = std::floor(static_cast<double>(y1) - y0) + 2;
    for (double n = 0; y0 <= y1 && n < max_steps; ++n) {
      put(truncate_to_int(x0), truncate_to_int(y0), colour);
      x0 += step;
      y0 += 1;
    }
    return;
  }
  float step = dy / dx;
  if (columns_from_floor) {
    // The caller has clipped x0 to the clip rectangle, so floor(x0) is an
    // int; stopping at width ends the walk before the column could wrap.
    for (int column = truncate_to_int(std::floor(x0)); column <= x1 && column < canvas.width; ++column) {
      put(column, truncate_to_int(y0), colour);
      y0 += step;
    }
    return;
  }
  double max_steps = std::floor(static_cast<double>(x1) - x0) + 2;
  for (double n = 0; x0 <= x1 && n < max_steps; ++n) {
    put(truncate_to_int(x0), truncate_to_int(y0), colour);
    x0 += 1;
    y0 += step;
  }
}

// Far beyond any canvas, a float no longer steps by 1, and a display line's
// walk (which is not clipped) would take billions of steps to cross the
// plane. Endpoints within this reach are walked as given.
constexpr float DISPLAY_LINE_REACH = 4194304.0f;  // 2^22

// |a * b / d| truncated toward zero, for |a| < 2^32 and 0 <= b <= d, d > 0:
// the product fits in 64 unsigned bits, and the result lies between 0 and a.
long long scale(long long a, long long b, long long d) {
  uint64_t magnitude = static_cast<uint64_t>(a < 0 ? -a : a) * static_cast<uint64_t>(b) /
                       static_cast<uint64_t>(d);
  return a < 0 ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

// The column where the edge from (xa, ya) to (xb, yb) crosses row i, for
// ya <= i <= yb and ya < yb.
int edge_column(int xa, int ya, int xb, int yb, long long i) {
  return static_cast<int>(xa + scale(static_cast<long long>(xb) - xa, i - ya,
                                     static_cast<long long>(yb) - ya));
}

// Whole values of h, from first to last, for which centre +- h can round
// to a coordinate in lo .. hi (the clip bounds, hi exclusive). Empty (first
// > last) when none can: beyond 2^24 a float no longer tells one pixel
// from the next, so farther values are not walked.
struct HRange {
  long long first;
  long long last;
};

HRange h_range(float centre, int lo, int hi) {
  double c = centre;
  double nearest = c < lo ? lo - c : c > hi ? c - hi : 0.0;
  double farthest = std::max(std::fabs(c - lo), std::fabs(c - hi));
  constexpr double LAST = 1 << 24;
  if (nearest - 2 > LAST) return {1, 0};
  return {static_cast<long long>(std::max(0.0, std::floor(nearest - 2))),
          static_cast<long long>(std::min(LAST, std::ceil(farthest + 2)))};
}

// The eight points of draw_circle for one h, each coordinate rounded as
// trunc(value + 0.5).
void draw_circle_points(float cx, float cy, float r, float h, int colour) {
  float o = std::sqrt(r * r - h * h);
  int xh0 = truncate_to_int(cx + h + 0.5f);
  int xh1 = truncate_to_int(cx - h + 0.5f);
  int yo0 = truncate_to_int(cy + o + 0.5f);
  int yo1 = truncate_to_int(cy - o + 0.5f);
  int xo0 = truncate_to_int(cx + o + 0.5f);
  int xo1 = truncate_to_int(cx - o + 0.5f);
  int yh0 = truncate_to_int(cy + h + 0.5f);
  int yh1 = truncate_to_int(cy - h + 0.5f);
  put_pixel(xh0, yo0, colour);
  put_pixel(xh1, yo0, colour);
  put_pixel(xh0, yo1, colour);
  put_pixel(xh1, yo1, colour);
  put_pixel(xo0, yh0, colour);
  put_pixel(xo1, yh0, colour);
  put_pixel(xo0, yh1, colour);
  put_pixel(xo1, yh1, colour);
}

void fill_row(int left, int right, int y, int colour) {
  if (canvas.bytes_per_pixel == 1) {
    std::memset(canvas.draw_plane + pixel_offset(left, y, canvas.draw_pitch, 1), colour & 0xFF,
                static_cast<size_t>(right - left));
    return;
  }
  for (int x = left; x < right; ++x) put_pixel(x, y, colour);
}

}  // namespace

void draw_line(float x0, float y0, float x1, float y1, int colour) {
  // Each pixel still goes through put_pixel's clip test: the clipped
  // endpoints can land a rounding error outside the rectangle, and with a
  // viewport's clip_left or clip_top above 0 truncation then reaches the
  // column or row before it, which may lie outside the plane.
  if (!put_pixel || !clip_segment(&x0, &y0, &x1, &y1)) return;
  walk_line(x0, y0, x1, y1, colour, put_pixel, canvas.bytes_per_pixel != 1);
}

void draw_display_line(float x0, float y0, float x1, float y1, int colour) {
  if (!put_display_pixel) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  float reach = std::max(std::max(std::fabs(x0), std::fabs(y0)), std::max(std::fabs(x1), std::fabs(y1)));
  if (reach > DISPLAY_LINE_REACH && !clip_segment(&x0, &y0, &x1, &y1)) return;
  walk_line(x0, y0, x1, y1, colour & 0xFF, put_display_pixel, false);
}

void draw_span(int x0, int x1, int y, int colour) {
  // Rows above clip_top are refused as well as negative ones: inside a
  // viewport they lie outside the clip rectangle, possibly outside the plane.
  // A canvas given planes by canvas_resize alone has no put_pixel to draw with.
  if (!put_pixel || y < canvas.clip_top || y >= canvas.height) return;
  int lo = std::min(x0, x1);
  int hi = std::max(x0, x1);
  if (hi < 0 || lo >= canvas.width) return;
  int start = std::min(std::max(lo, canvas.clip_left), canvas.width - 1);
  int end = std::min(std::max(hi, canvas.clip_left), canvas.width);
  if (start < canvas.clip_left || end <= start) return;
  fill_row(start, end, y, colour);
}

void draw_span_inclusive(int x0, int x1, int y, int colour) {
  // x1 + 1 would overflow at INT_MAX; the span ends at the canvas edge
  // either way.
  draw_span(x0, x1 == INT_MAX ? INT_MAX : x1 + 1, y, colour);
}

void fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int colour) {
  struct Vertex {
    int x;
    int y;
  };
  Vertex p = {x0, y0};
  Vertex q = {x1, y1};
  Vertex r = {x2, y2};
  // After these exchanges p.y <= q.y <= r.y.
  if (p.y < q.y || r.y < q.y) {
    if (r.y <= p.y) std::swap(p, r);
  } else {
    std::swap(p, q);
  }
  if (r.y <= q.y) std::swap(q, r);
  if (!put_pixel) return;
  // Rows above clip_top draw nothing; inside a viewport whose origin lies
  // far off there can be billions of them, so the walk starts below them.
  long long i = std::max(p.y, canvas.clip_top);
  for (; i < q.y && i < canvas.height; ++i)
    draw_span(edge_column(p.x, p.y, r.x, r.y, i), edge_column(p.x, p.y, q.x, q.y, i), static_cast<int>(i),
              colour);
  for (; i < r.y && i < canvas.height; ++i)
    draw_span(edge_column(p.x, p.y, r.x, r.y, i), edge_column(q.x, q.y, r.x, r.y, i), static_cast<int>(i),
              colour);
}

void draw_circle(float cx, float cy, float r, int colour) {
  if (!put_pixel || !std::isfinite(cx) || !std::isfinite(cy)) return;
  float limit = std::min(r / std::sqrt(2.0f) + 1, r);
  // Each of the eight points has cx +- h as its column or cy +- h as its
  // row, so only an h within reach of the clip columns or rows can draw
  // anything. Walking just those two ranges gives the same pixels as
  // walking every h, without billions of steps for a huge radius or a
  // centre far away.
  HRange columns = h_range(cx, canvas.clip_left, canvas.width);
  HRange rows = h_range(cy, canvas.clip_top, canvas.height);
  if (rows.first < columns.first) std::swap(rows, columns);
  long long last = -1;
  for (const HRange& range : {columns, rows}) {
    for (long long h = std::max(range.first, last + 1); h <= range.last && h < limit; ++h) {
      draw_circle_points(cx, cy, r, static_cast<float>(h), colour);
      last = h;
    }
  }
}

void fill_circle(float cx, float cy, float r, int colour) {
  if (!put_pixel || clip_is_empty()) return;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
  int top = clamp_to_int(std::ceil(cy - r), canvas.clip_top, canvas.height - 1);
  int bottom = clamp_to_int(std::floor(cy + r), canvas.clip_top, canvas.height - 1);
  for (int y = top; y <= bottom; ++y) {
    float dy = static_cast<float>(y) - cy;
    float half = std::sqrt(r * r - dy * dy);
    if (std::isnan(half)) continue;  // rounding put the row just outside the disc
    int left = clamp_to_int(std::floor(cx + 0.5f - half), canvas.clip_left, canvas.width - 1);
    int right = clamp_to_int(std::floor(cx + 0.5f + half), canvas.clip_left, canvas.width - 1);
    if (left < right) fill_row(left, right, y, colour);
  }
}
