// Where the glyph painters put a glyph: the placement walk they share with
// the sprites (wrap of positions left of or above the clip rectangle, the
// row guard at the bottom right, and the window that keeps stray calls, such
// as far-off positions or glyphs larger than the canvas, inside the clip
// rectangle's span of the draw plane). Each case checks which draw-plane
// pixels changed; run under AddressSanitizer, an access outside the plane
// fails these tests too.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/canvas.h"
#include "raster/mix_tables.h"
#include "raster/paint.h"
#include "raster/pixels.h"
#include "tests/raster/paint_support.h"
#include "tests/raster/placement_model.h"

namespace {

constexpr int PAINTED_INDEX = 200;

class PaintPlacement : public PaintCanvas {
 protected:
  // On 1-byte canvases every blend then gives PAINTED_INDEX, so a painted
  // pixel always shows against the fixture's background.
  void SetUp() override {
    std::memset(multiply_table, PAINTED_INDEX, sizeof multiply_table);
    std::memset(screen_table, PAINTED_INDEX, sizeof screen_table);
    mix_tables_changed();
  }
  static void TearDownTestSuite() {
    std::memset(multiply_table, 0, sizeof multiply_table);
    std::memset(screen_table, 0, sizeof screen_table);
    mix_tables_changed();
  }
  // A glyph of full intensity in the canvas's glyph layout.
  std::vector<uint8_t> solid_glyph(int w, int h) {
    return canvas.bytes_per_pixel == 1 ? flat_index_glyph(w, h, 15) : flat_rgb_glyph(w, h, 255);
  }
  int full_colour() { return canvas.bytes_per_pixel == 1 ? 15 : 0xFFFFFF; }
  // Which pixels, counted along the plane (y * width + x), differ from the
  // background.
  std::vector<int> painted_pixels() {
    std::vector<int> painted;
    for (int p = 0; p < canvas.width * canvas.height; p++) {
      const uint8_t* px = canvas.draw_plane + p * canvas.bytes_per_pixel;
      bool changed = false;
      for (int k = 0; k < canvas.bytes_per_pixel && k < 3; k++) changed |= px[k] != BACKGROUND;
      if (changed) painted.push_back(p);
      if (canvas.bytes_per_pixel == 4) {
        EXPECT_EQ(px[3], BACKGROUND) << "fourth byte of pixel " << p;
      }
    }
    return painted;
  }
};

std::vector<int> pixel_run(int first, int count) {
  std::vector<int> run;
  for (int i = 0; i < count; i++) run.push_back(first + i);
  return run;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(PaintPlacement, PositionsLeftAndAboveWrapOnce) {
  for (int depth : {1, 3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      open_depth(depth);
      set_paint_mode(mode);
      // (-7, -2) wraps to (143, 18): the last seven pixels of row 18.
      paint_glyph(-7, -2, solid_glyph(7, 1).data(), full_colour());
      EXPECT_EQ(painted_pixels(), pixel_run(18 * 150 + 143, 7)) << depth << " " << mode_name(mode);
      canvas_close(0);
    }
  }
}

// Under a viewport whose origin lies at (-10, -5) the clip rectangle starts
// at (10, 5) and ends at (160, 25). A position left of clip_left (or above
// clip_top) wraps by width - clip_left (height - clip_top) in most painters;
// tint, and solid on 1-byte canvases, wrap only below 0, by width (height).
//   (-3, 7):  clip wrap (147, 7), canvas (137, 2); zero wrap (157, 7), canvas (147, 2)
//   (20, -1): clip wrap (20, 19), canvas (10, 14); zero wrap (20, 24), canvas (10, 19)
TEST_F(PaintPlacement, WrapAtTheClipRectangleOrAtZero) {
  const std::vector<int> at_clip = {2 * 150 + 137, 14 * 150 + 10};
  const std::vector<int> at_zero = {2 * 150 + 147, 19 * 150 + 10};
  for (int depth : {1, 3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      const bool wraps_at_zero = mode == PAINT_TINT || (mode == PAINT_SOLID && depth == 1);
      open_depth(depth);
      set_paint_mode(mode);
      viewport_push(-10, -5, 150, 20);
      ASSERT_EQ(canvas.clip_left, 10);
      ASSERT_EQ(canvas.clip_top, 5);
      paint_glyph(-3, 7, solid_glyph(1, 1).data(), full_colour());
      paint_glyph(20, -1, solid_glyph(1, 1).data(), full_colour());
      viewport_pop();
      EXPECT_EQ(painted_pixels(), wraps_at_zero ? at_zero : at_clip) << depth << " " << mode_name(mode);
      canvas_close(0);
    }
  }
}

// The per-pixel blends clip at clip_left and clip_top, not at 0.
TEST_F(PaintPlacement, ClippedBlendPixelsStartAtTheClipRectangle) {
  for (int depth : {1, 3, 4}) {
    open_depth(depth);
    viewport_push(-10, -5, 150, 20);
    clipped_multiply_pixel(9, 5, 0);
    clipped_screen_pixel(10, 4, full_colour());
    viewport_pop();
    EXPECT_TRUE(painted_pixels().empty()) << depth;
    viewport_push(-10, -5, 150, 20);
    clipped_multiply_pixel(10, 5, 0);
    clipped_screen_pixel(159, 24, full_colour());
    viewport_pop();
    EXPECT_EQ(painted_pixels(), std::vector<int>({0, 19 * 150 + 149})) << depth;
    canvas_close(0);
  }
}

// A glyph flush with the bottom right corner lies inside the canvas, and the
// text drawer hands it to the painter: its last row, which starts exactly at
// the guard's limit, stays in place.
TEST_F(PaintPlacement, GlyphInTheBottomRightCornerStaysInPlace) {
  std::vector<int> cell;
  for (int row = 6; row < 20; row++) cell = join(cell, pixel_run(row * 150 + 143, 7));
  for (int depth : {1, 3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      open_depth(depth);
      set_paint_mode(mode);
      paint_glyph(143, 6, solid_glyph(7, 14).data(), full_colour());
      EXPECT_EQ(painted_pixels(), cell) << depth << " " << mode_name(mode);
      canvas_close(0);
    }
  }
}

// A 7 x 2 glyph at (147, 19) sticks out of the bottom right corner. The
// guard moves a row starting beyond pixel (143, 19) up 19 rows; rows run on
// into the next canvas row.
TEST_F(PaintPlacement, RowGuardMovesRowsUp) {
  std::vector<int> both_rows_moved = join(pixel_run(147, 7), pixel_run(150 + 147, 7));
  struct {
    int depth, mode;
    std::vector<int> expected;
  } cases[] = {
      {3, PAINT_TINT, both_rows_moved},
      {3, PAINT_DARKEN, both_rows_moved},
      {3, PAINT_LIGHTEN, both_rows_moved},
      {3, PAINT_SOLID, both_rows_moved},
      {4, PAINT_TINT, both_rows_moved},
      {4, PAINT_DARKEN, both_rows_moved},
      {4, PAINT_LIGHTEN, both_rows_moved},
      {4, PAINT_SOLID, both_rows_moved},
      {1, PAINT_TINT, both_rows_moved},
      // The other 1-byte painters guard only after the first row, which
      // would end 4 bytes past the plane: its 3 pixels inside are painted,
      // and the second row moves up.
      {1, PAINT_DARKEN, join(pixel_run(150 + 147, 7), pixel_run(19 * 150 + 147, 3))},
      {1, PAINT_LIGHTEN, join(pixel_run(150 + 147, 7), pixel_run(19 * 150 + 147, 3))},
      {1, PAINT_SOLID, join(pixel_run(150 + 147, 7), pixel_run(19 * 150 + 147, 3))},
  };
  for (const auto& e : cases) {
    open_depth(e.depth);
    set_paint_mode(e.mode);
    paint_glyph(147, 19, solid_glyph(7, 2).data(), full_colour());
    EXPECT_EQ(painted_pixels(), e.expected) << e.depth << " " << mode_name(e.mode);
    canvas_close(0);
  }
}

// Without a viewport both wrap flavours agree, and every painter puts each
// glyph pixel where the plain rule of tests/raster/placement_model.h does,
// for positions near and far off every edge and glyphs up to larger than
// the canvas.
TEST_F(PaintPlacement, GlyphsLandWhereThePlacementRulePutsThem) {
  const int xs[] = {INT_MIN, -100000, -151, -150, -7, -1, 0, 143, 147, 150, 100000, INT_MAX};
  const int ys[] = {INT_MIN, -100000, -21, -20, -2, 0, 6, 19, 20, 100000, INT_MAX};
  const int sizes[][2] = {{7, 14}, {7, 2}, {200, 3}, {255, 255}};
  for (int depth : {1, 3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      open_depth(depth);
      set_paint_mode(mode);
      const bool after_advance = depth == 1 && mode != PAINT_TINT;
      for (const auto& size : sizes) {
        std::vector<uint8_t> glyph = solid_glyph(size[0], size[1]);
        for (int x : xs)
          for (int y : ys) {
            fill_plane(BACKGROUND);
            paint_glyph(x, y, glyph.data(), full_colour());
            std::vector<int> expected;
            for (const auto& cover : reference_cover(x, y, size[0], size[1], 150, 20, after_advance))
              expected.push_back(int(cover.first));
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            ASSERT_EQ(painted_pixels(), expected) << depth << " " << mode_name(mode) << ", " << size[0] << " x "
                                                  << size[1] << " at " << x << ", " << y;
          }
      }
      canvas_close(0);
    }
  }
}

// Under a viewport the window is the span from the viewport's first pixel
// (10, 5) to its last (29, 14): a glyph larger than the canvas at the
// viewport's origin lands as the placement rule says, rows running on
// through the canvas columns outside the viewport, and stray glyphs never
// leave the span.
TEST_F(PaintPlacement, OversizedGlyphsStayInsideTheViewportSpan) {
  for (int depth : {1, 3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      open_depth(depth);
      set_paint_mode(mode);
      std::vector<uint8_t> glyph = solid_glyph(255, 255);
      viewport_push(10, 5, 30, 15);
      paint_glyph(0, 0, glyph.data(), full_colour());
      viewport_pop();
      std::vector<int> expected;
      for (const auto& cover : reference_cover(0, 0, 255, 255, 20, 10, depth == 1 && mode != PAINT_TINT, 150))
        expected.push_back(5 * 150 + 10 + int(cover.first));
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      EXPECT_EQ(painted_pixels(), expected) << depth << " " << mode_name(mode);

      fill_plane(BACKGROUND);
      viewport_push(10, 5, 30, 15);
      paint_glyph(19, 9, glyph.data(), full_colour());
      paint_glyph(-5000, 3, solid_glyph(7, 14).data(), full_colour());
      viewport_pop();
      std::vector<int> painted = painted_pixels();
      ASSERT_FALSE(painted.empty());
      EXPECT_GE(painted.front(), 5 * 150 + 10) << depth << " " << mode_name(mode);
      EXPECT_LT(painted.back(), 14 * 150 + 30) << depth << " " << mode_name(mode);
      canvas_close(0);
    }
  }
}

// An empty clip rectangle (a viewport that clamps to nothing) leaves the
// painters no pixel to paint, wherever the glyph is put; so does a canvas
// without planes.
TEST_F(PaintPlacement, EmptyClipRectanglePaintsNothing) {
  for (int depth : {1, 3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      open_depth(depth);
      set_paint_mode(mode);
      viewport_push(20, 30, 40, 50);  // below the canvas
      ASSERT_EQ(canvas.height, 0);
      for (int p : {-5, 0, 5}) paint_glyph(p, p, solid_glyph(7, 14).data(), full_colour());
      viewport_pop();
      EXPECT_TRUE(painted_pixels().empty()) << depth << " " << mode_name(mode);
      canvas_close(0);
    }
  }
  PlacementWalk walk = placement_start(0, 0, 7, 21, 3, PLACE_WRAP_AT_CLIP, PLACE_GUARD_EVERY_ROW);
  for (int j = 0; j < 14; j++) {
    PlacedRow part = placement_row(&walk);
    EXPECT_EQ(part.count, 0) << "row " << j;
  }
}

}  // namespace
