// Lines, spans, triangles and circles at 1, 3 and 4 bytes per pixel, with
// clipping at every edge, viewports and arguments no float or int sum can
// hold.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/shapes.h"
#include "tests/raster/canvas_fixture.h"

namespace {

constexpr int INK = 0x4080C0;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct ShapeCase {
  const char* name;
  std::function<void()> draw;
  const char* picture;  // 10 x 6
};

class Shapes : public CanvasFixture {
 protected:
  void run(const std::vector<ShapeCase>& cases) {
    for (int depth : DEPTHS) {
      open(10, 6, depth);
      for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
        canvas_clear(BACKGROUND);
        c.draw();
        expect_picture(c.picture, INK);
      }
    }
  }
};

const char* const EMPTY =
    ".........."
    ".........."
    ".........."
    ".........."
    ".........."
    "..........";

TEST_F(Shapes, Lines) {
  run({
      {"steep_diagonal", [] { draw_line(1, 1, 5, 5, INK); },
       ".........."
       ".#........"
       "..#......."
       "...#......"
       "....#....."
       ".....#...."},
      {"reversed_draws_the_same", [] { draw_line(5, 5, 1, 1, INK); },
       ".........."
       ".#........"
       "..#......."
       "...#......"
       "....#....."
       ".....#...."},
      {"shallow_rising", [] { draw_line(1, 4, 6, 0, INK); },
       ".....##..."
       "....#....."
       "...#......"
       "..#......."
       ".#........"
       ".........."},
      {"steep_leaning_left", [] { draw_line(6, 0, 4, 4, INK); },
       "......#..."
       ".....#...."
       ".....#...."
       "....#....."
       "....#....."
       ".........."},
      // dx + dy < 0 exchanges the ends before the branch is chosen: walked
      // as given this would take the steep branch and set three pixels.
      {"shallow_right_to_left", [] { draw_line(9, 1, 1, 3, INK); },
       ".........."
       "......####"
       "..####...."
       ".#........"
       ".........."
       ".........."},
      {"single_point", [] { draw_line(3.2f, 4.7f, 3.2f, 4.7f, INK); },
       ".........."
       ".........."
       ".........."
       ".........."
       "...#......"
       ".........."},
      {"horizontal_clipped_both_sides", [] { draw_line(-10, 3, 20, 3, INK); },
       ".........."
       ".........."
       ".........."
       "##########"
       ".........."
       ".........."},
      {"steep_clipped_top_and_bottom", [] { draw_line(0.5f, -3, 6.5f, 9, INK); },
       "..#......."
       "..#......."
       "...#......"
       "...#......"
       "....#....."
       "....#....."},
      {"shallow_clipped_left_and_right", [] { draw_line(-2, 0.5f, 12, 4, INK); },
       ".........."
       "####......"
       "....####.."
       "........##"
       ".........."
       ".........."},
      {"wholly_left", [] { draw_line(-5, 1, -1, 4, INK); }, EMPTY},
      {"wholly_right", [] { draw_line(10, 1, 14, 4, INK); }, EMPTY},
      {"wholly_above", [] { draw_line(1, -5, 4, -1, INK); }, EMPTY},
      {"wholly_below", [] { draw_line(1, 6, 5, 9, INK); }, EMPTY},
      {"nan", [] { draw_line(NaN, 1, 5, 5, INK); }, EMPTY},
      {"infinite", [] { draw_line(0, 1, INF, 1, INK); }, EMPTY},
      {"huge_horizontal", [] { draw_line(-1e30f, 2, 1e30f, 2, INK); },
       ".........."
       ".........."
       "##########"
       ".........."
       ".........."
       ".........."},
      {"huge_vertical", [] { draw_line(7, -3e38f, 7, 3e38f, INK); },
       ".......#.."
       ".......#.."
       ".......#.."
       ".......#.."
       ".......#.."
       ".......#.."},
  });
}

// Shallow lines walk float columns on 1-byte canvases and whole columns from
// floor(x0) on colour canvases, so a fractional start reaches one column
// further on the latter.
TEST_F(Shapes, ShallowLineColumnsDependOnTheDepth) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(10, 6, depth);
    draw_line(2.5f, 1, 4.2f, 1.5f, INK);
    expect_picture(depth == 1 ? ".........."
                                "..##......"
                                ".........."
                                ".........."
                                ".........."
                                ".........."
                              : ".........."
                                "..###....."
                                ".........."
                                ".........."
                                ".........."
                                "..........",
                   INK);
  }
}

// The cross in the popup's close box: two five-pixel diagonals, one through
// the steep branch and one through the shallow one.
TEST_F(Shapes, CloseBoxCross) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(150, 20, depth);
    int cx = 150 - 9;
    draw_line(cx + 2, 2, cx + 6, 6, 0xFFFFFF);
    draw_line(cx + 2, 6, cx + 6, 2, 0xFFFFFF);
    std::string picture(3000, '.');
    for (int i = 0; i < 5; ++i) {
      picture[(2 + i) * 150 + cx + 2 + i] = '#';
      picture[(6 - i) * 150 + cx + 2 + i] = '#';
    }
    expect_picture(picture, 0xFFFFFF);
  }
}

TEST_F(Shapes, DisplayLinesGoToTheDisplayPlane) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(10, 6, depth);
    std::vector<uint8_t> draw_before = draw_bytes();
    draw_display_line(1, 1, 5, 3, INK);
    draw_display_line(-1000, 4, 1000, 4, INK);  // walked as given, clipped per pixel
    draw_display_line(-1e7f, 5, 1e7f, 5, INK);  // far ends: clipped first
    draw_display_line(NaN, 0, 3, 0, INK);
    draw_display_line(0, 0, 3, INF, INK);
    EXPECT_EQ(draw_bytes(), draw_before);
    // Only the low byte of the colour is written, at every depth.
    int low = INK & 0xFF;
    std::string expected =
        ".........."
        ".##......."
        "...##....."
        ".....#...."
        "##########"
        "##########";
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(get_display_pixel(x, y),
                  expected[y * 10 + x] == '#' ? low : depth == 1 ? BACKGROUND : 0x111111)
            << x << "," << y;
  }
}

TEST_F(Shapes, Spans) {
  run({
      {"reversed_ends_exclude_the_larger", [] { draw_span(8, 3, 2, INK); },
       ".........."
       ".........."
       "...#####.."
       ".........."
       ".........."
       ".........."},
      {"inclusive", [] { draw_span_inclusive(3, 8, 2, INK); },
       ".........."
       ".........."
       "...######."
       ".........."
       ".........."
       ".........."},
      {"inclusive_reversed", [] { draw_span_inclusive(8, 3, 2, INK); },
       ".........."
       ".........."
       "....####.."
       ".........."
       ".........."
       ".........."},
      {"clipped_left", [] { draw_span(-5, 3, 0, INK); },
       "###......."
       ".........."
       ".........."
       ".........."
       ".........."
       ".........."},
      {"clipped_right", [] { draw_span(7, 100, 5, INK); },
       ".........."
       ".........."
       ".........."
       ".........."
       ".........."
       ".......###"},
      {"whole_int_range", [] { draw_span(INT_MIN, INT_MAX, 4, INK); },
       ".........."
       ".........."
       ".........."
       ".........."
       "##########"
       ".........."},
      {"inclusive_to_int_max", [] { draw_span_inclusive(8, INT_MAX, 1, INK); },
       ".........."
       "........##"
       ".........."
       ".........."
       ".........."
       ".........."},
      {"empty", [] { draw_span(3, 3, 1, INK); }, EMPTY},
      {"above", [] { draw_span(0, 10, -1, INK); }, EMPTY},
      {"below", [] { draw_span(0, 10, 6, INK); }, EMPTY},
      {"left_of_canvas", [] { draw_span(-5, -1, 0, INK); }, EMPTY},
      {"right_of_canvas", [] { draw_span(10, 20, 0, INK); }, EMPTY},
  });
}

TEST_F(Shapes, Triangles) {
  run({
      {"flat_top", [] { fill_triangle(0, 0, 8, 0, 0, 4, INK); },
       "########.."
       "######...."
       "####......"
       "##........"
       ".........."
       ".........."},
      {"middle_vertex_right", [] { fill_triangle(2, 0, 9, 3, 0, 5, INK); },
       ".........."
       "..##......"
       "..####...."
       ".########."
       ".####....."
       ".........."},
      {"vertex_order_does_not_matter", [] { fill_triangle(0, 5, 2, 0, 9, 3, INK); },
       ".........."
       "..##......"
       "..####...."
       ".########."
       ".####....."
       ".........."},
      // Rows start at 0, the edges still measured from the vertex above;
      // the left edge's -16 / 9 truncates toward zero to -1.
      {"top_vertex_above_canvas", [] { fill_triangle(4, -4, 9, 5, 0, 5, INK); },
       "...###...."
       "..####...."
       "..#####..."
       ".######..."
       ".#######.."
       ".........."},
      {"one_row", [] { fill_triangle(1, 2, 5, 2, 8, 2, INK); }, EMPTY},
      {"all_above", [] { fill_triangle(1, -9, 5, -5, 8, -1, INK); }, EMPTY},
      {"extreme_vertices", [] { fill_triangle(INT_MIN, 0, INT_MAX, 0, 0, INT_MAX, INK); },
       "##########"
       "##########"
       "##########"
       "##########"
       "##########"
       "##########"},
  });
}

TEST_F(Shapes, Circles) {
  run({
      {"outline_radius_2", [] { draw_circle(4, 3, 2, INK); },
       ".........."
       "...###...."
       "..#...#..."
       "..#...#..."
       "..#...#..."
       "...###...."},
      {"outline_centre_on_corner", [] { draw_circle(0, 0, 2, INK); },
       "..#......."
       "..#......."
       "##........"
       ".........."
       ".........."
       ".........."},
      {"outline_large_arc", [] { draw_circle(5, 1003, 1000, INK); },
       ".........."
       ".........."
       ".........."
       "##########"
       ".........."
       ".........."},
      // h runs while h < min(r / sqrt 2 + 1, r). Here the bound is r = 2.5,
      // so h = 2 still runs (it alone sets (0, 0), (4, 0) and (4, 4));
      // trunc(-0.5 + 0.5) puts (2, 0) on the top row.
      {"outline_stops_below_the_radius", [] { draw_circle(2, 1.5f, 2.5f, INK); },
       "#####....."
       "#...#....."
       "#....#...."
       "#...#....."
       ".####....."
       ".........."},
      // Here r / sqrt 2 + 1 = 4.89 stops it after h = 4; h = 5 would add (8, 0).
      {"outline_stops_below_r_over_root_2_plus_1", [] { draw_circle(2.5f, 2.5f, 5.5f, INK); },
       ".......#.."
       "........#."
       "........#."
       "........#."
       "........#."
       "........#."},
      {"outline_radius_0", [] { draw_circle(4, 3, 0, INK); }, EMPTY},
      {"outline_negative_radius", [] { draw_circle(4, 3, -3, INK); }, EMPTY},
      {"outline_huge_radius", [] { draw_circle(4, 3, 1e30f, INK); }, EMPTY},
      {"outline_infinite_radius", [] { draw_circle(4, 3, INF, INK); }, EMPTY},
      {"outline_nan_centre", [] { draw_circle(NaN, 3, 2, INK); }, EMPTY},
      {"outline_far_centre", [] { draw_circle(3e9f, -3e9f, 5, INK); }, EMPTY},
      {"disc_radius_3", [] { fill_circle(4, 3, 3, INK); },
       ".........."
       "..####...."
       ".######..."
       ".######..."
       ".######..."
       "..####...."},
      // The right end is clamped to the last column and is exclusive, so
      // a disc never fills the last column.
      {"disc_clipped_right", [] { fill_circle(9, 3, 3, INK); },
       ".........."
       ".......##."
       "......###."
       "......###."
       "......###."
       ".......##."},
      {"disc_huge_radius", [] { fill_circle(5, 3, 1e30f, INK); },
       "#########."
       "#########."
       "#########."
       "#########."
       "#########."
       "#########."},
      {"disc_radius_0", [] { fill_circle(4, 3, 0, INK); }, EMPTY},
      {"disc_nan", [] { fill_circle(4, NaN, 3, INK); }, EMPTY},
      {"disc_infinite_centre", [] { fill_circle(-INF, 3, 3, INK); }, EMPTY},
  });
}

// Inside a viewport whose origin lies above and left of the plane, rows
// above clip_top and columns left of clip_left lie outside the plane.
// Nothing may reach them (the sanitizer build catches a stray byte).
TEST_F(Shapes, ViewportWithOriginOutsideThePlane) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(10, 6, depth);
    viewport_push(0, -2, 10, 6);  // clip_top 2: canvas row 0 is viewport row 2
    fill_triangle(0, 0, 9, 0, 0, 7, INK);
    draw_span(0, 10, 1, INK);
    draw_span(0, 10, -1, INK);
    viewport_pop();
    expect_picture(
        "#######..."
        "######...."
        "####......"
        "###......."
        "##........"
        "..........",
        INK);
  }
}

// Clipping a line moves its ends onto the clip edges in float arithmetic;
// for these two the walk then truncates one pixel to the column left of
// clip_left (canvas pixel 63 of the row above) or the row above clip_top
// (canvas row -1, before the plane). Such pixels must be dropped.
TEST_F(Shapes, LinesRoundedOutsideAViewportAreClipped) {
  struct Case {
    const char* name;
    int viewport[4];
    float line[4];
  };
  const Case cases[] = {
      {"left_of_clip_left", {-38, -14, 43, 47}, {124, -88.0324173f, -51, 131.800995f}},
      {"above_clip_top", {-33, -37, 36, 48}, {-23.1095657f, 77.6429596f, 156.486298f, -14.6253738f}},
  };
  for (int depth : DEPTHS) {
    open(64, 48, depth);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      canvas_clear(BACKGROUND);
      viewport_push(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
      draw_line(c.line[0], c.line[1], c.line[2], c.line[3], INK);
      viewport_pop();
      int drawn = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          bool inside = x < c.viewport[2] && y < c.viewport[3];
          if (*draw_pixel(x, y) != BACKGROUND) {
            ++drawn;
            EXPECT_TRUE(inside) << "pixel " << x << "," << y;
          }
        }
      EXPECT_GT(drawn, 0);  // the line does cross the viewport
    }
  }
}

// Seeded random lines and circles inside viewports placed anywhere: every
// pixel drawn lies inside the viewport's clip rectangle.
TEST_F(Shapes, RandomShapesStayInsideTheClipRectangle) {
  std::mt19937 random(20261215);
  auto coordinate = [&]() -> float {
    switch (random() % 6) {
      case 0:
        return std::uniform_real_distribution<float>(-1e30f, 1e30f)(random);
      case 1:
        return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
      default:
        return std::uniform_real_distribution<float>(-20.0f, 40.0f)(random);
    }
  };
  auto any_int = [&]() -> int {
    switch (random() % 5) {
      case 0:
        return INT_MIN;
      case 1:
        return INT_MAX;
      default:
        return int(random() % 80) - 30;
    }
  };
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(24, 16, depth);
    for (int round = 0; round < 300; ++round) {
      canvas_clear(BACKGROUND);
      int x0 = int(random() % 40) - 12, y0 = int(random() % 30) - 8;
      int x1 = x0 + int(random() % 30), y1 = y0 + int(random() % 24);
      viewport_push(x0, y0, x1, y1);
      for (int k = 0; k < 20; ++k) {
        draw_line(coordinate(), coordinate(), coordinate(), coordinate(), INK);
        draw_span(any_int(), any_int(), int(random() % 40) - 12, INK);
      }
      draw_circle(coordinate(), coordinate(), std::fabs(coordinate()) / 4, INK);
      fill_circle(coordinate(), coordinate(), std::fabs(coordinate()) / 4, INK);
      viewport_pop();
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
          bool inside = x >= std::max(x0, 0) && x < std::min(x1, 24) && y >= std::max(y0, 0) &&
                        y < std::min(y1, 16);
          if (!inside) {
            ASSERT_EQ(*draw_pixel(x, y), BACKGROUND)
                << "round " << round << " pixel " << x << "," << y << " viewport " << x0 << "," << y0
                << " " << x1 << "," << y1;
          }
        }
    }
  }
}

}  // namespace
