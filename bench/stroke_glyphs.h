// Shared by the glyph benchmarks: text-like test glyphs drawn as soft
// strokes. A glyph is two or three line segments; a sample's coverage falls
// off linearly with its distance from the nearest segment.
#pragma once

#include <algorithm>
#include <cmath>

// Coverage 0-255 at (px, py) of strokes given as {x0, y0, x1, y1}.
inline int stroke_coverage(const double (*strokes)[4], int stroke_count, double px, double py) {
  double nearest = 1e9;
  for (int s = 0; s < stroke_count; s++) {
    const double* e = strokes[s];
    double dx = e[2] - e[0], dy = e[3] - e[1], length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - e[0]) * dx + (py - e[1]) * dy) / length2 : 0;
    t = std::min(1.0, std::max(0.0, t));
    nearest = std::min(nearest, std::hypot(e[0] + t * dx - px, e[1] + t * dy - py));
  }
  return int(255 * std::min(1.0, std::max(0.0, 1.3 - nearest)));
}
