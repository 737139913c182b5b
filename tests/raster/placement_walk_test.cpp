// The block test of the placement walk: placement_rows_whole says yes
// exactly when stepping the walk row by row would hand out every row whole
// and one pitch after the last, which is when the painters may take the
// glyph as one block.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <utility>

#include "raster/canvas.h"
#include "raster/pixels.h"
#include "tests/raster/paint_support.h"

namespace {

class PlacementWalkBlock : public PaintCanvas {
 protected:
  // Whether the rows handed out one by one are whole and consecutive from
  // the walk's first row.
  static bool rows_whole_by_steps(PlacementWalk walk, int h) {
    ptrdiff_t first = walk.next;
    for (int j = 0; j < h; j++) {
      PlacedRow part = placement_row(&walk);
      if (part.first != 0 || part.count != walk.w || part.offset != first + ptrdiff_t(j) * walk.pitch) return false;
    }
    return true;
  }

  // Every position, size and flavour of the table, on the canvas as it is;
  // returns how many placements went as a block.
  static int check_positions(int depth) {
    const int xs[] = {INT_MIN, -151, -7, -1, 0, 1, 9, 10, 23, 24, 29, 143, 144, 149, 150, INT_MAX};
    const int ys[] = {INT_MIN, -21, -2, -1, 0, 4, 5, 6, 7, 13, 14, 19, 20, INT_MAX};
    const int sizes[][2] = {{1, 1}, {7, 14}, {7, 2}, {6, 20}, {7, 21}, {150, 1}, {151, 1}, {200, 3}};
    int blocks = 0;
    for (int wrap : {PLACE_WRAP_AT_CLIP, PLACE_WRAP_AT_ZERO})
      for (int guard : {PLACE_GUARD_EVERY_ROW, PLACE_GUARD_AFTER_ADVANCE})
        for (const auto& size : sizes)
          for (int x : xs)
            for (int y : ys) {
              PlacementWalk walk = placement_start(x, y, size[0], canvas.draw_pitch, depth, wrap, guard);
              bool block = placement_rows_whole(walk, size[1]);
              EXPECT_EQ(block, rows_whole_by_steps(walk, size[1]))
                  << "depth " << depth << " wrap " << wrap << " guard " << guard << ", " << size[0] << " x "
                  << size[1] << " at " << x << ", " << y;
              blocks += block;
            }
    return blocks;
  }
};

TEST_F(PlacementWalkBlock, AgreesWithTheRowByRowWalk) {
  for (int depth : {1, 3, 4}) {
    open_depth(depth);
    EXPECT_GT(check_positions(depth), 0) << "depth " << depth;
    // Under a viewport the window is the viewport's span of the plane.
    viewport_push(10, 5, 30, 15);
    EXPECT_GT(check_positions(depth), 0) << "depth " << depth << " in a viewport";
    viewport_pop();
    close_canvas();
  }
}

// Glyphs inside the clip rectangle, up to its corners, always go as a block.
TEST_F(PlacementWalkBlock, GlyphsInsideTheClipRectangleGoAsABlock) {
  for (int depth : {1, 3, 4}) {
    open_depth(depth);
    for (int guard : {PLACE_GUARD_EVERY_ROW, PLACE_GUARD_AFTER_ADVANCE}) {
      for (const auto& at : {std::pair<int, int>{0, 0}, {143, 0}, {0, 6}, {143, 6}, {70, 3}}) {
        PlacementWalk walk = placement_start(at.first, at.second, 7, canvas.draw_pitch, depth, PLACE_WRAP_AT_CLIP, guard);
        EXPECT_TRUE(placement_rows_whole(walk, 14)) << depth << " guard " << guard << " at " << at.first << ", " << at.second;
      }
    }
    close_canvas();
  }
}

}  // namespace
