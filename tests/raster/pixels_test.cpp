// The eight canvas operations at 1, 3 and 4 bytes per pixel: exact bytes for
// named cases, clipping at every edge, and arguments far off the canvas or
// whose sums overflow an int (run under AddressSanitizer, any access outside
// a plane fails these tests too).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "tests/raster/canvas_fixture.h"
#include "tests/raster/placement_model.h"

namespace {

// At depth 1 only the low byte 0xC0 of this colour is stored, so tests compare against C & 0xFF
// there.
constexpr int C = 0x4080C0;  // distinct blue, green and red bytes

// A sprite in the layout of the current depth: '#' is a pixel of colour,
// '.' a transparent one.
std::vector<uint8_t> make_sprite(int w, int h, const std::string& picture, int colour) {
  // The two header bytes hold width and height, each cut to uint8_t, so 255 is the largest size a
  // sprite can carry.
  std::vector<uint8_t> sprite = {uint8_t(w), uint8_t(h)};
  for (int i = 0; i < w * h; ++i) {
    // A picture shorter than w * h leaves the remaining pixels transparent.
    bool drawn = i < int(picture.size()) && picture[i] == '#';
    // The layout follows the canvas opened last, so a sprite must be built after open and rebuilt
    // after a depth change.
    if (canvas.bytes_per_pixel == 1) {
      sprite.push_back(drawn ? uint8_t(colour) : GLYPH_CLEAR_INDEX);
    } else if (drawn) {
      // Colour sprites use three bytes per pixel, blue first, even on 4-byte canvases; C becomes
      // 0xC0, 0x80, 0x40.
      sprite.insert(sprite.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    } else {
      // These three bytes are the transparent pixel that NearlyClearColourIsDrawn pins down.
      sprite.insert(sprite.end(), {0x56, 0x34, 0x12});
    }
  }
  return sprite;
}

std::vector<uint8_t> solid_sprite(int w, int h, int colour) {
  return make_sprite(w, h, std::string(size_t(w) * h, '#'), colour);
}

using Pixels = CanvasFixture;

// The in-range cases are the two extreme corners of the 8 x 6 canvas. INT_MIN and INT_MAX check
// that the offset arithmetic cannot wrap back onto the plane.
TEST_F(Pixels, PutAndGetPixelClipAtEveryEdge) {
  struct Case {
    const char* name;
    int x, y;
    bool inside;
  };
  const Case cases[] = {
      {"top_left", 0, 0, true},        {"bottom_right", 7, 5, true},    {"left_of", -1, 0, false},
      {"right_of", 8, 0, false},       {"above", 0, -1, false},         {"below", 0, 6, false},
      {"int_min", INT_MIN, INT_MIN, false}, {"int_max", INT_MAX, INT_MAX, false},
  };
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      // Both planes are reset here because the check below compares the display plane with the
      // drawing plane byte for byte.
      canvas_clear_all(BACKGROUND);
      put_pixel(c.x, c.y, C);
      put_display_pixel(c.x, c.y, C);
      std::string picture(48, '.');
      // Pixels are row-major, eight to a row, so bottom_right (7, 5) is index 5 * 8 + 7 = 47, the
      // last of 48.
      if (c.inside) picture[c.y * 8 + c.x] = '#';
      expect_picture(picture, C);
      EXPECT_EQ(display_bytes(), draw_bytes());
      // Reads off the canvas return -1. A 1-byte canvas returns only the stored low byte, 0xC0.
      int expected = c.inside ? (depth == 1 ? (C & 0xFF) : C) : -1;
      EXPECT_EQ(get_pixel(c.x, c.y), expected);
      EXPECT_EQ(get_display_pixel(c.x, c.y), expected);
    }
  }
}

TEST_F(Pixels, ColourBytesAreBlueGreenRedAndTheFourthByteIsKept) {
  for (int depth : {3, 4}) {
    open(8, 6, depth);
    // 0x80FFC0 is stored as blue 0xC0, green 0xFF, red 0x80, low byte first.
    put_pixel(2, 1, 0x80FFC0);
    const uint8_t* p = draw_pixel(2, 1);
    EXPECT_EQ(p[0], 0xC0);
    EXPECT_EQ(p[1], 0xFF);
    EXPECT_EQ(p[2], 0x80);
    if (depth == 4) {
      // On 4-byte canvases the write touches only three bytes, so the fourth keeps its cleared
      // value.
      EXPECT_EQ(p[3], BACKGROUND);
    }
    EXPECT_EQ(get_pixel(2, 1), 0x80FFC0);
    // The top byte of a colour is not stored.
    put_pixel(3, 1, int(0xFF123456));
    // The int of 0xFF123456 is negative. Its top byte is dropped and 0x123456 is read back.
    EXPECT_EQ(get_pixel(3, 1), 0x123456);
  }
  open(8, 6, 1);
  put_pixel(2, 1, 0x80FFC0);
  // At depth 1 the single stored byte is the colour's low byte.
  EXPECT_EQ(*draw_pixel(2, 1), 0xC0);
  EXPECT_EQ(get_pixel(2, 1), 0xC0);
}

// Picture strings are 48 characters, row-major. A '#' marks a pixel expected in colour C, a '.'
// one left at BACKGROUND.
struct RectCase {
  const char* name;
  int x, y, w, h;
  const char* picture;  // 8 x 6
};

// fill_rect covers columns x to x + w - 1 and rows y to y + h - 1, clipped to the canvas. For
// example, -5 + 7 covers columns -5 to 1, leaving columns 0 and 1. In the overflow cases, 3 +
// INT_MAX would wrap an int yet must still reach the right and bottom edges. INT_MIN + INT_MAX =
// -1 ends left of the canvas and draws nothing.
const RectCase fill_cases[] = {
    {"inside", 1, 1, 3, 2,
     "........"
     ".###...."
     ".###...."
     "........"
     "........"
     "........"},
    {"top_left_overhang", -5, -5, 7, 7,
     "##......"
     "##......"
     "........"
     "........"
     "........"
     "........"},
    {"bottom_right_overhang", 6, 4, 10, 10,
     "........"
     "........"
     "........"
     "........"
     "......##"
     "......##"},
    {"one_pixel_corner", 7, 5, 1, 1,
     "........"
     "........"
     "........"
     "........"
     "........"
     ".......#"},
    {"zero_width", 0, 0, 0, 10,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"zero_height", 0, 0, 10, 0,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"negative_size", 4, 4, -2, -2,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"ends_at_left_edge", -10, 0, 10, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"starts_at_right_edge", 8, 0, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"starts_below", 0, 6, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"huge_size_sum_overflows", 3, 2, INT_MAX, INT_MAX,
     "........"
     "........"
     "...#####"
     "...#####"
     "...#####"
     "...#####"},
    {"huge_from_far_left", -5, 1, INT_MAX, 1,
     "........"
     "########"
     "........"
     "........"
     "........"
     "........"},
    {"int_min_corner", INT_MIN, INT_MIN, INT_MAX, INT_MAX,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"int_max_corner", INT_MAX, INT_MAX, INT_MAX, INT_MAX,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
};

// frame_rect treats w and h as the distance to the far corner, both inclusive. So (0, 0, 3, 2)
// outlines columns 0 to 3 and rows 0 to 2, and w = 0 gives a single column of h + 1 pixels. In
// far_corner_just_inside, -9 + 9 puts the right edge on column 0 for rows -2 to 1, and the bottom
// row -2 + 3 = 1 reaches only column 0.
const RectCase frame_cases[] = {
    {"single_pixel", 0, 0, 0, 0,
     "#......."
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"three_by_two_is_4x3_outline", 0, 0, 3, 2,
     "####...."
     "#..#...."
     "####...."
     "........"
     "........"
     "........"},
    {"zero_width_is_a_column", 2, 1, 0, 3,
     "........"
     "..#....."
     "..#....."
     "..#....."
     "..#....."
     "........"},
    {"zero_height_is_a_row", 1, 4, 4, 0,
     "........"
     "........"
     "........"
     "........"
     ".#####.."
     "........"},
    {"whole_canvas", 0, 0, 7, 5,
     "########"
     "#......#"
     "#......#"
     "#......#"
     "#......#"
     "########"},
    {"top_left_overhang", -2, -2, 4, 4,
     "..#....."
     "..#....."
     "###....."
     "........"
     "........"
     "........"},
    {"bottom_right_overhang", 5, 3, 10, 10,
     "........"
     "........"
     "........"
     ".....###"
     ".....#.."
     ".....#.."},
    {"negative_width", 2, 2, -1, 2,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"far_corner_left_of_canvas", -9, 0, 8, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"far_corner_just_inside", -9, -2, 9, 3,
     "#......."
     "#......."
     "........"
     "........"
     "........"
     "........"},
    {"huge_size_sum_overflows", 0, 0, INT_MAX, INT_MAX,
     "########"
     "#......."
     "#......."
     "#......."
     "#......."
     "#......."},
    {"huge_from_far_left", -3, 1, INT_MAX, 2,
     "........"
     "########"
     "........"
     "########"
     "........"
     "........"},
    {"int_min_corner", INT_MIN, INT_MIN, INT_MAX, INT_MAX,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
};

TEST_F(Pixels, FillRectCases) {
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const RectCase& c : fill_cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      // Only the drawing plane is checked, so clearing it between cases keeps each picture
      // independent of the case before.
      canvas_clear(BACKGROUND);
      fill_rect(c.x, c.y, c.w, c.h, C);
      expect_picture(c.picture, C);
    }
  }
}

TEST_F(Pixels, FrameRectCases) {
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const RectCase& c : frame_cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      // Each frame must start from a blank drawing plane, because a pixel left by an earlier case
      // would show as an extra '#'.
      canvas_clear(BACKGROUND);
      frame_rect(c.x, c.y, c.w, c.h, C);
      expect_picture(c.picture, C);
    }
  }
}

// The popup's close box: a 9 x 9 black square framed in grey at the top
// right of a 150-pixel-wide canvas.
TEST_F(Pixels, CloseBoxFrameOnAPopupSizedCanvas) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(150, 20, depth);
    // A 9-pixel square from column 141 ends on column 149, the canvas's last, and covers rows 0 to
    // 8.
    fill_rect(141, 0, 9, 9, 0);
    // With the inclusive far corner, w = h = 8 places the outline exactly on the border of the
    // filled square.
    frame_rect(141, 0, 8, 8, 0x808080);
    std::string frame, box;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 150; ++x) {
        // The expected pictures are built row-major: the square's nine border pixels on each side
        // go to the frame picture, the interior to the box picture.
        bool inside = x >= 141 && y <= 8;
        bool edge = inside && (x == 141 || x == 149 || y == 0 || y == 8);
        frame += edge ? '#' : '.';
        box += inside && !edge ? '#' : '.';
      }
    std::vector<uint8_t> plane = draw_bytes();
    std::vector<uint8_t> framed = plane_of(frame, 0x808080);
    std::vector<uint8_t> filled = plane_of(box, 0);
    // Frame pixels are grey, inner pixels black, everything else untouched.
    for (size_t i = 0; i < plane.size(); ++i) {
      // A byte that differs from BACKGROUND in the frame plane comes from the frame. Every other
      // byte comes from the filled plane, which also holds the untouched background.
      uint8_t expected = framed[i] != BACKGROUND ? framed[i] : filled[i];
      ASSERT_EQ(plane[i], expected) << "byte " << i;
    }
  }
}

TEST_F(Pixels, SpritesSkipTransparentPixels) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    std::vector<uint8_t> sprite = make_sprite(3, 2,
                                              "#.#"
                                              "##.",
                                              C);
    const char* expected =
        "........"
        ".#.#...."
        ".##....."
        "........"
        "........"
        "........";
    // The sprite lies wholly inside the canvas. Here the clipped and unclipped painters must leave
    // identical pixels, with the '.' pixels showing the background.
    draw_sprite(1, 1, sprite.data());
    expect_picture(expected, C);
    canvas_clear(BACKGROUND);
    draw_sprite_clipped(1, 1, sprite.data());
    expect_picture(expected, C);
  }
}

// Only the exact bytes 0x56, 0x34, 0x12 are transparent.
TEST_F(Pixels, NearlyClearColourIsDrawn) {
  for (int depth : {3, 4}) {
    open(8, 6, depth);
    // The first pixel differs from the transparent bytes only in its last byte (0x13 against 0x12)
    // and must be drawn. The second matches exactly and must be skipped.
    std::vector<uint8_t> sprite = {2, 1, 0x56, 0x34, 0x13, 0x56, 0x34, 0x12};
    draw_sprite(0, 0, sprite.data());
    // Bytes 0x56, 0x34, 0x13 read back blue-low as 0x133456.
    EXPECT_EQ(get_pixel(0, 0), 0x133456);
    // The skipped pixel keeps the value the plane held after open.
    EXPECT_EQ(get_pixel(1, 0), 0x111111);
    draw_sprite_clipped(0, 2, sprite.data());
    EXPECT_EQ(get_pixel(0, 2), 0x133456);
    EXPECT_EQ(get_pixel(1, 2), 0x111111);
  }
  open(8, 6, 1);
  std::vector<uint8_t> sprite = {2, 1, 254, 255};
  draw_sprite(0, 0, sprite.data());
  EXPECT_EQ(get_pixel(0, 0), 254);
  // The 255 byte is not drawn, so the pixel keeps BACKGROUND.
  EXPECT_EQ(get_pixel(1, 0), BACKGROUND);
}

// The first two ints are where the sprite is drawn and the next two its width and height. The 8 x
// 6 picture is in the same form as RectCase.
struct SpriteCase {
  const char* name;
  int x, y, w, h;
  const char* picture;  // 8 x 6
};

// draw_sprite does not clip: negative positions count back from the far
// edge, rows run on past the right edge, and rows starting past the bottom
// right position move up by height - 1 rows. Sprites far off the plane or
// larger than it draw only what lies inside the plane.
const SpriteCase unclipped_cases[] = {
    {"negative_x_counts_from_right", -2, 0, 3, 1,
     "......##"
     "#......."
     "........"
     "........"
     "........"
     "........"},
    {"negative_y_counts_from_bottom", 1, -1, 2, 1,
     "........"
     "........"
     "........"
     "........"
     "........"
     ".##....."},
    {"row_at_bottom_moves_up", 0, 5, 2, 2,
     "........"
     "##......"
     "........"
     "........"
     "........"
     "##......"},
    {"flush_bottom_right_stays", 6, 5, 2, 1,
     "........"
     "........"
     "........"
     "........"
     "........"
     "......##"},
    {"one_past_bottom_right_moves_up", 7, 5, 2, 1,
     ".......#"
     "#......."
     "........"
     "........"
     "........"
     "........"},
    {"wider_than_canvas_fills_plane", 0, 0, 255, 255,
     "########"
     "########"
     "########"
     "########"
     "########"
     "########"},
    {"far_right", INT_MAX, 0, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"far_left", INT_MIN, 0, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"far_below", 0, INT_MAX, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"far_above", 0, INT_MIN, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
};

// On the 8 x 6 plane, row_at_bottom_moves_up gives limit 40 + 8 - 2 = 46. Row 0 starts at 40 and
// stays. Row 1 would start at 48, which is above 46, so it moves back 40 to pixel 8, the start of
// row 1.
TEST_F(Pixels, UnclippedSpritePlacement) {
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const SpriteCase& c : unclipped_cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      canvas_clear(BACKGROUND);
      std::vector<uint8_t> sprite = solid_sprite(c.w, c.h, C);
      // For one_past_bottom_right_moves_up, start 47 exceeds limit 46 and drops to 7. The two
      // pixels land on 7 and 8, which are (7, 0) and (0, 1).
      draw_sprite(c.x, c.y, sprite.data());
      expect_picture(c.picture, C);
    }
  }
}

// Wherever it is put, an unclipped sprite lands where the plain placement
// rule (tests/raster/placement_model.h) puts each of its pixels, and
// nothing outside the plane is touched (the sanitizer build catches a stray
// byte). Every sprite pixel has its own colour, so a pixel drawn in the
// wrong place shows. Positions just off the plane on either side are the
// ones most likely to slip.
TEST_F(Pixels, UnclippedSpritesLandWhereThePlacementRulePutsThem) {
  const int positions[] = {INT_MIN, INT_MIN + 1, -1000, -255, -9, -8, -7, -1, 0, 1, 5, 7, 8, 100, INT_MAX - 1,
                           INT_MAX};
  // 255 is the largest size the one-byte header holds. The 255-sized sprites wrap over the whole
  // plane many times.
  const int sizes[][2] = {{255, 255}, {1, 255}, {255, 1}, {3, 4}, {9, 2}};
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const auto& size : sizes) {
      int w = size[0], h = size[1];
      // Pixel colours from the pixel's column and row; never the clear ones.
      auto colour_of = [&](int k) {
        int i = k % w, j = k / w;
        return depth == 1 ? (i + 7 * j) % 255 : 0x400000 | (j << 8) | i;
      };
      std::vector<uint8_t> sprite = {uint8_t(w), uint8_t(h)};
      for (int k = 0; k < w * h; ++k) {
        // Only bytes past the first two are appended, matching the two-byte size header this
        // sprite already starts with.
        std::vector<uint8_t> bytes = pixel_sprite(colour_of(k));
        sprite.insert(sprite.end(), bytes.begin() + 2, bytes.end());
      }
      for (int x : positions)
        for (int y : positions) {
          canvas_clear(BACKGROUND);
          draw_sprite(x, y, sprite.data());
          std::vector<uint8_t> expected = plane_of(std::string(48, '.'), 0);
          // reference_cover lists pixels in drawing order. When a wrapping sprite covers a pixel
          // twice, the later copy overwrites the earlier one, as the painter's would.
          for (const auto& [pixel, k] : reference_cover(x, y, w, h, 8, 6)) {
            std::vector<uint8_t> bytes = pixel_bytes(colour_of(k));
            // Pixel n starts at byte n * depth. One byte is written at depth 1 and three at depths
            // 3 and 4, so the fourth byte keeps the blank plane's value.
            std::copy(bytes.begin(), bytes.begin() + std::min(3, depth), expected.begin() + pixel * depth);
          }
          ASSERT_EQ(draw_bytes(), expected)
              << "depth " << depth << ", " << w << " x " << h << " at " << x << ", " << y;
        }
    }
    // With no '#' in the picture, plane_of gives the blank plane, so the display plane must still
    // be untouched after every placement.
    EXPECT_EQ(display_bytes(), plane_of(std::string(48, '.'), C)) << "the display plane is not drawn on";
  }
}

// Unlike draw_sprite, the clipped painter drops whatever lies outside the canvas instead of
// wrapping it. For example, 3 x 3 at (-1, -1) leaves only its 2 x 2 lower-right corner.
const SpriteCase clipped_cases[] = {
    {"top_left_overhang", -1, -1, 3, 3,
     "##......"
     "##......"
     "........"
     "........"
     "........"
     "........"},
    {"bottom_right_overhang", 6, 4, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "......##"
     "......##"},
    {"ends_at_left_edge", -3, 0, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"starts_at_right_edge", 8, 0, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"ends_at_top_edge", 0, -3, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"starts_at_bottom_edge", 0, 6, 3, 3,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"larger_than_canvas", -100, -100, 255, 255,
     "########"
     "########"
     "########"
     "########"
     "########"
     "########"},
    {"int_min", INT_MIN, INT_MIN, 255, 255,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
    {"int_max_minus_one", INT_MAX - 1, INT_MAX - 1, 255, 255,
     "........"
     "........"
     "........"
     "........"
     "........"
     "........"},
};

TEST_F(Pixels, ClippedSpriteCases) {
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const SpriteCase& c : clipped_cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      canvas_clear(BACKGROUND);
      std::vector<uint8_t> sprite = solid_sprite(c.w, c.h, C);
      draw_sprite_clipped(c.x, c.y, sprite.data());
      expect_picture(c.picture, C);
    }
  }
}

TEST_F(Pixels, DisplayPixelsUseTheDisplayPlaneOnly) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    put_display_pixel(3, 2, C);
    expect_picture(std::string(48, '.'), C);
    // The display plane stores the low byte at depth 1 and the full colour at 3 and 4 bytes.
    EXPECT_EQ(get_display_pixel(3, 2), depth == 1 ? (C & 0xFF) : C);
    // The drawing plane still holds the value left by open at this pixel.
    EXPECT_EQ(get_pixel(3, 2), depth == 1 ? BACKGROUND : 0x111111);
    canvas_present();
    // canvas_present makes the two planes read the same at this pixel.
    EXPECT_EQ(get_display_pixel(3, 2), get_pixel(3, 2));
  }
}

// Opening a canvas, and resizing it to another depth, binds the functions
// of that depth: each operation draws at its stride, with its bytes.
TEST_F(Pixels, OperationsDrawAtTheCanvasDepth) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    expect_operations_of_the_depth(C);
    for (int other : DEPTHS) {
      SCOPED_TRACE(testing::Message() << "resized to depth " << other);
      // Resizing to the current depth is included, as well as to each other depth, and every
      // resize is followed by the same check.
      canvas_resize(8, 6, other);
      expect_operations_of_the_depth(C);
    }
  }
}

}  // namespace
