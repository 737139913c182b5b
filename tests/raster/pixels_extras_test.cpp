// The depth-independent extras: saturating and maximum pixels, frames
// between corners, alpha-blended and display sprites, sprite files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/primitives.h"
#include "tests/common/nonregular_files.h"
#include "tests/raster/canvas_fixture.h"
#include "tests/raster/placement_model.h"

namespace {

using Extras = CanvasFixture;

// Pixel bytes come back in plane order, low colour byte first, so 0xF00120 is stored as 0x20,
// 0x01, 0xF0. There is no bounds check, so callers pass only in-canvas positions.
std::vector<uint8_t> bytes_at(int x, int y) {
  uint8_t* p = canvas.draw_plane + y * canvas.draw_pitch + x * canvas.bytes_per_pixel;
  return std::vector<uint8_t>(p, p + canvas.bytes_per_pixel);
}

TEST_F(Extras, AddPixelSaturatesEachByte) {
  for (int depth : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    // Each byte is added to the cleared background byte 0x11 and capped at 0xFF: 0x20+0x11=0x31,
    // 0x01+0x11=0x12, 0xF0+0x11=0x101, capped to 0xFF. A 4-byte pixel's fourth byte keeps
    // BACKGROUND.
    add_pixel(1, 1, 0xF00120);
    std::vector<uint8_t> expected = {0x31, 0x12, 0xFF};
    if (depth == 4) expected.push_back(BACKGROUND);
    EXPECT_EQ(bytes_at(1, 1), expected);
    // Positions just off each edge must change nothing; (0,1), the column a write to x -1 would
    // sit next to, still reads the background.
    add_pixel(-1, 1, 0xFFFFFF);
    add_pixel(8, 1, 0xFFFFFF);
    add_pixel(1, 6, 0xFFFFFF);
    EXPECT_EQ(get_pixel(0, 1), 0x111111);
  }
  struct Case {
    const char* name;
    int colour;
    int expected;
  };
  // 1-byte canvases add the whole colour value to the index.
  const Case index_cases[] = {
      {"small", 0x30, 0x41},     {"saturates", 300, 255},       {"int_max", INT_MAX, 255},
      {"whole_value", 0x100, 255}, {"negative_wraps_low_byte", -0x20, 0xF1},
  };
  open(8, 6, 1);
  // Traced from background 0x11: 0x30 gives 0x41, and 300 or INT_MAX caps at 255. 0x100 is added
  // whole and caps, rather than adding its low byte 0. -0x20 gives -0x0F, whose low byte is 0xF1.
  for (const Case& c : index_cases) {
    // Clearing before each case makes every case add to 0x11 rather than to the previous case's
    // result.
    canvas_clear(BACKGROUND);
    add_pixel(2, 2, c.colour);
    EXPECT_EQ(get_pixel(2, 2), c.expected) << c.name;
  }
}

TEST_F(Extras, MaxPixelKeepsTheLargerByte) {
  for (int depth : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    // Per byte, low first, against 0x11: 0x10 keeps 0x11, 0xA0 wins, and 0x05 keeps 0x11.
    max_pixel(1, 1, 0x05A010);
    std::vector<uint8_t> expected = {0x11, 0xA0, 0x11};
    if (depth == 4) expected.push_back(BACKGROUND);
    EXPECT_EQ(bytes_at(1, 1), expected);
    // No expectation follows these; off-canvas positions, up to INT_MAX, only have to return
    // without writing.
    max_pixel(-1, -1, 0xFFFFFF);
    max_pixel(INT_MAX, 0, 0xFFFFFF);
  }
  struct Case {
    const char* name;
    int colour;
    int expected;
  };
  // The comparison is unsigned, and the colour's low byte is stored.
  const Case index_cases[] = {
      {"smaller", 0x05, 0x11}, {"larger", 0x20, 0x20}, {"above_255", 0x100, 0x00}, {"negative", -1, 0xFF},
  };
  // 0x100 beats 0x11 as a whole value, yet its low byte 0x00 is stored. -1 compared unsigned is
  // the largest value and stores 0xFF.
  open(8, 6, 1);
  for (const Case& c : index_cases) {
    canvas_clear(BACKGROUND);
    max_pixel(2, 2, c.colour);
    EXPECT_EQ(get_pixel(2, 2), c.expected) << c.name;
  }
}

TEST_F(Extras, FrameBetweenCornersInAnyOrder) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    const char* picture;
  };
  // The INT_MIN to INT_MAX case keeps the two horizontal edges across whole rows 1 and 4 and puts
  // both vertical edges off the canvas. Both corners left of the canvas draw nothing.
  const Case cases[] = {
      {"forward", 1, 1, 4, 3,
       "........"
       ".####..."
       ".#..#..."
       ".####..."
       "........"
       "........"},
      {"backward", 4, 3, 1, 1,
       "........"
       ".####..."
       ".#..#..."
       ".####..."
       "........"
       "........"},
      {"corners_further_apart_than_an_int", INT_MIN, 1, INT_MAX, 4,
       "........"
       "########"
       "........"
       "........"
       "########"
       "........"},
      {"both_corners_far_left", INT_MIN, 1, -1, 4,
       "........"
       "........"
       "........"
       "........"
       "........"
       "........"},
  };
  // Every depth in DEPTHS runs all four cases on the same 8 x 6 canvas, which is cleared before
  // each case.
  for (int depth : DEPTHS) {
    open(8, 6, depth);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      canvas_clear(BACKGROUND);
      frame_rect_between(c.x0, c.y0, c.x1, c.y1, 0x4080C0);
      // Only the low byte of the colour is passed on.
      expect_picture(c.picture, 0xC0);
    }
  }
}

// The sprite is w, h, then four bytes per pixel: three colour bytes and an alpha. Traced, each
// byte is (s * a + d * (255 - a)) >> 8. At a=128 the source 0xFF over 0x11 gives (32640 + 2159) >>
// 8 = 0x87.
TEST_F(Extras, BlendSpriteMixesByAlpha) {
  struct Case {
    const char* name;
    uint8_t alpha;
    uint8_t expected[3];  // source bytes 0xFF, 0x80, 0x00 over 0x11
  };
  // ">> 8" divides by 256, so full alpha gives 254 for 255 and no alpha
  // still darkens 0x11 to 0x10.
  const Case cases[] = {
      {"opaque", 255, {0xFE, 0x7F, 0x00}},
      {"clear", 0, {0x10, 0x10, 0x10}},
      {"half", 128, {0x87, 0x48, 0x08}},
  };
  for (int depth : {3, 4}) {
    open(8, 6, depth);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " " << c.name);
      canvas_clear(BACKGROUND);
      std::vector<uint8_t> sprite = {1, 1, 0xFF, 0x80, 0x00, c.alpha};
      blend_sprite(2, 1, sprite.data());
      std::vector<uint8_t> expected(c.expected, c.expected + 3);
      if (depth == 4) expected.push_back(BACKGROUND);
      EXPECT_EQ(bytes_at(2, 1), expected);
      // The pixel right of the 1 x 1 sprite must keep the background.
      EXPECT_EQ(get_pixel(3, 1), 0x111111);
    }
  }
}

TEST_F(Extras, BlendSpritePlacementStaysInThePlane) {
  // The largest sprite the two header bytes allow is 255 x 255, all white at alpha 255.
  std::vector<uint8_t> big(2 + 255 * 255 * 4, 0xFF);
  big[0] = 255;
  big[1] = 255;
  for (int depth : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    // A negative position counts back from the right edge, as draw_sprite.
    std::vector<uint8_t> sprite = {1, 1, 0x00, 0x00, 0x00, 255};
    // On this 8-wide canvas, x -1 lands in column 7, and opaque black there reads 0.
    blend_sprite(-1, 0, sprite.data());
    EXPECT_EQ(get_pixel(7, 0), 0);
    // Opaque white over the background: 255 * 255 >> 8 = 254 wherever the
    // placement rule puts a pixel, the background everywhere else.
    for (int x : {INT_MIN, -300, -9, -1, 0, 7, 300, INT_MAX})
      for (int y : {INT_MIN, -300, -7, -1, 0, 5, 300, INT_MAX}) {
        canvas_clear(BACKGROUND);
        blend_sprite(x, y, big.data());
        std::vector<uint8_t> expected(48u * depth, BACKGROUND);
        // reference_cover yields (canvas pixel, sprite pixel) pairs. Only the three colour bytes
        // of each covered pixel become 254; a 4-byte pixel's fourth byte stays BACKGROUND.
        for (const auto& [pixel, k] : reference_cover(x, y, 255, 255, 8, 6))
          std::fill(expected.begin() + pixel * depth, expected.begin() + pixel * depth + 3, 254);
        // ASSERT stops at the first bad position, so one fault does not flood the log with the
        // remaining pairs.
        ASSERT_EQ(draw_bytes(), expected) << x << ", " << y;
      }
  }
  // 1-byte canvases have no colour bytes to blend.
  open(8, 6, 1);
  blend_sprite(0, 0, big.data());
  EXPECT_EQ(draw_bytes(), std::vector<uint8_t>(48, BACKGROUND));
}

TEST_F(Extras, DisplaySpriteOnIndexCanvases) {
  open(8, 6, 1);
  // Display sprites here take one byte per pixel after w and h; a GLYPH_CLEAR_INDEX pixel leaves
  // what is under it.
  std::vector<uint8_t> sprite = {3, 1, 7, GLYPH_CLEAR_INDEX, 9};
  draw_display_sprite(1, 2, sprite.data());
  // A far-off second draw must not disturb the first; the checks below still see it intact.
  draw_display_sprite(INT_MIN, INT_MAX, sprite.data());
  EXPECT_EQ(get_display_pixel(1, 2), 7);
  EXPECT_EQ(get_display_pixel(2, 2), BACKGROUND);
  EXPECT_EQ(get_display_pixel(3, 2), 9);
  // The draw plane stays all background, so display sprites reach only the display plane.
  EXPECT_EQ(draw_bytes(), std::vector<uint8_t>(48, BACKGROUND));
  // Colour canvases have no 1-byte display sprites.
  open(8, 6, 3);
  draw_display_sprite(1, 2, sprite.data());
  // 144 bytes is the whole 8 x 6 display plane at 3 bytes per pixel, all unchanged.
  EXPECT_EQ(display_bytes(), std::vector<uint8_t>(144, BACKGROUND));
}

class SpriteFiles : public testing::Test {
 protected:
  // One file per test: ctest runs tests side by side in one folder.
  std::string file_name =
      std::string("sprite_") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  // path points into file_name, which is declared first and so is built first; swapping the two
  // members would read an unbuilt string.
  const char* path = file_name.c_str();
  void write(const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // Each test removes its file, whether it passed or failed.
  void TearDown() override { std::remove(path); }
};

TEST_F(SpriteFiles, LoadsASpriteAtAnOffset) {
  // Five filler bytes come first, then a 3 x 2 sprite at offset 5: its header and six one-byte
  // pixels make 8 bytes. The trailing 9 is not read, so buffer[8] stays 0xEE.
  write({9, 9, 9, 9, 9, 3, 2, 1, 2, 3, 4, 5, 6, 9});
  std::vector<uint8_t> buffer(SPRITE_BUFFER_SIZE, 0xEE);
  EXPECT_EQ(load_sprite(buffer.data(), buffer.size(), path, 5), 1);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 9),
            (std::vector<uint8_t>{3, 2, 1, 2, 3, 4, 5, 6, 0xEE}));
  // Exactly large enough is enough.
  std::vector<uint8_t> exact(8, 0xEE);
  // A capacity of exactly 8, header plus pixels, must load.
  EXPECT_EQ(load_sprite(exact.data(), exact.size(), path, 5), 1);
  EXPECT_EQ(exact, (std::vector<uint8_t>{3, 2, 1, 2, 3, 4, 5, 6}));
}

TEST_F(SpriteFiles, LargestSpriteFitsTheStandardBuffer) {
  std::vector<uint8_t> bytes(SPRITE_BUFFER_SIZE, 0x42);
  bytes[0] = 255;
  bytes[1] = 255;
  write(bytes);
  std::vector<uint8_t> buffer(SPRITE_BUFFER_SIZE);
  // The whole buffer must equal the file, header 255 x 255 included.
  EXPECT_EQ(load_sprite(buffer.data(), buffer.size(), path, 0), 1);
  EXPECT_EQ(buffer, bytes);
}

TEST_F(SpriteFiles, FailuresLeaveAnEmptySprite) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    long offset;
    size_t capacity;
  };
  // The 3 x 2 sprite needs 8 bytes but gets 7. A 4 x 4 sprite needs 16 pixel bytes but has 3. The
  // header lacks its second byte. The offset is past the end or negative.
  const Case cases[] = {
      {"buffer_too_small", {3, 2, 1, 2, 3, 4, 5, 6}, 0, 7},
      {"pixels_cut_short", {4, 4, 1, 2, 3}, 0, 100},
      {"header_cut_short", {4}, 0, 100},
      {"offset_past_the_end", {1, 1, 1}, 50, 100},
      {"negative_offset", {1, 1, 1}, -5, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.file);
    // The buffer is exactly capacity bytes, so the sanitizer build catches
    // a read past it.
    std::vector<uint8_t> buffer(c.capacity, 0xEE);
    EXPECT_EQ(load_sprite(buffer.data(), buffer.size(), path, c.offset), 0);
    // After a failure, the header bytes are zero, so the buffer reads as a 0 x 0 sprite.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
  }
}

// A FIFO would block the open for ever; devices and folders hold no sprite.
TEST_F(SpriteFiles, SpecialFilesLoadNothingAtOnce) {
  // Each kind of special file is made under one shared name and must fail at once, not hang.
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make("special_sprite.bin"));
    EXPECT_RETURNS_IN_TIME({
      std::vector<uint8_t> buffer(SPRITE_BUFFER_SIZE, 0xEE);
      EXPECT_EQ(load_sprite(buffer.data(), buffer.size(), "special_sprite.bin", 0), 0);
    });
  }
  // The shared name is removed once, after the last special file.
  std::remove("special_sprite.bin");
}

TEST_F(SpriteFiles, MissingFileOrNoRoom) {
  std::remove(path);
  std::vector<uint8_t> buffer(16, 0xEE);
  // A missing file leaves the buffer untouched; unlike the other failures, its header is not
  // zeroed.
  EXPECT_EQ(load_sprite(buffer.data(), buffer.size(), "no_such_sprite.bin", 0), 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xEE));
  write({1, 1, 5});
  // A capacity of 1 cannot hold even the two-byte header, and buffer[0] keeps 0xEE.
  EXPECT_EQ(load_sprite(buffer.data(), 1, path, 0), 0);
  EXPECT_EQ(buffer[0], 0xEE);
  std::FILE* file = std::fopen(path, "rb");
  // read_sprite reads from an already open stream at the given offset; a null stream returns 0.
  EXPECT_EQ(read_sprite(buffer.data(), buffer.size(), file, 0), 1);
  std::fclose(file);
  EXPECT_EQ(read_sprite(buffer.data(), buffer.size(), nullptr, 0), 0);
}

}  // namespace
