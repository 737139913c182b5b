// The unclipped placement rule written out plainly: where each pixel of a
// w x h bitmap drawn at (x, y) lands, on a canvas whose clip rectangle starts
// at (0, 0) (no viewport, or one whose origin lies inside the plane).
//
// Positions left of or above the canvas count back once from the far edge
// (by width and height; with the clip rectangle at 0 both wrap flavours
// agree). Rows are counted in pixels along the plane, `pitch` pixels a row
// (the canvas width, or the full plane's width under a viewport): a row
// starts at py * pitch + px and runs on into the next plane row. The guard
// moves a row starting beyond the limit up by height - 1 rows: before every
// row against the start of pixel (width - w, height - 1), or, for the
// after-advance flavour, from the second row on against height * pitch - w.
// Pixels outside the span from pixel (0, 0) to pixel (width - 1, height - 1)
// are dropped.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// For each bitmap pixel, row by row, the pixel index (y * pitch + x) it is
// drawn on, or -1.
inline std::vector<long long> reference_placement(long long x, long long y, int w, int h, int width,
                                                  int height, bool guard_after_advance = false, int pitch = 0) {
  if (pitch == 0) pitch = width;
  if (x < 0) x += width;
  if (y < 0) y += height;
  long long back = static_cast<long long>(height - 1) * pitch;
  long long plane = back + width;
  long long limit = guard_after_advance ? static_cast<long long>(height) * pitch - w : back + width - w;
  long long start = y * pitch + x;
  std::vector<long long> targets;
  for (int j = 0; j < h; j++) {
    if ((j > 0 || !guard_after_advance) && start > limit) start -= back;
    for (int i = 0; i < w; i++) {
      long long p = start + i;
      targets.push_back(p >= 0 && p < plane ? p : -1);
    }
    start += pitch;
  }
  return targets;
}

// Which canvas pixels the bitmap covers, in drawing order (later entries
// drawn over earlier ones): pairs of (canvas pixel, bitmap pixel).
inline std::vector<std::pair<long long, int>> reference_cover(long long x, long long y, int w, int h,
                                                               int width, int height,
                                                               bool guard_after_advance = false, int pitch = 0) {
  std::vector<long long> targets = reference_placement(x, y, w, h, width, height, guard_after_advance, pitch);
  std::vector<std::pair<long long, int>> cover;
  for (size_t k = 0; k < targets.size(); k++)
    if (targets[k] >= 0) cover.push_back({targets[k], int(k)});
  return cover;
}
