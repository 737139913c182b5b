// The four paint modes on 24-bit canvases: the blend of each painter, the
// transparent pixel, the per-pixel path and the mode binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/canvas.h"
#include "raster/paint.h"
#include "tests/raster/paint_support.h"

namespace {

struct ModeCase {
  const char* name;
  int d, c, g;
  int expected[5];  // by mode: tint, darken, lighten, solid
};

// One channel: canvas byte d, colour channel c, glyph intensity g.
const ModeCase mode_cases[] = {
    {"full_white_on_black", 0, 255, 255, {0, 254, 0, 255, 255}},
    {"black_full_on_100", 100, 0, 255, {0, 0, 0, 101, 1}},
    {"half_on_100", 100, 128, 128, {0, 64, 75, 140, 102}},
    {"zero_intensity_on_200", 200, 128, 0, {0, 0, 199, 201, 200}},
    {"all_zero", 0, 0, 0, {0, 0, 0, 1, 1}},
};
constexpr int case_count = sizeof(mode_cases) / sizeof(mode_cases[0]);

class PaintModes : public PaintCanvas {
 protected:
  // Each pixel mixes three cases, one per channel, so a swapped channel or
  // colour byte shows; over five rotations every case visits every channel.
  // The glyph is one row of `width` such pixels, so that every width of 1 to
  // 40 (each tail length of the vector loops) meets every case.
  void check_mode_table(int depth) {
    open_depth(depth);
    for (int kind : glyph_row_kinds()) {
      select_glyph_rows(kind);
      for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
        set_paint_mode(mode);
        for (int width = 1; width <= 40; width++) {
          for (int rotation = 0; rotation < case_count; rotation++) {
            check_mode_row(depth, kind, mode, width, rotation);
          }
        }
      }
    }
  }

  void check_mode_row(int depth, int kind, int mode, int width, int rotation) {
    const ModeCase* cases[3];
    std::vector<uint8_t> glyph_bytes;
    int colour = 0;
    fill_plane(0xA5);
    for (int k = 0; k < 3; k++) {
      cases[k] = &mode_cases[(rotation + k) % case_count];
      for (int i = 0; i < width; i++) pixel(5 + i, 5)[k] = uint8_t(cases[k]->d);
      glyph_bytes.push_back(uint8_t(cases[k]->g));
      colour |= cases[k]->c << (8 * k);
    }
    std::vector<uint8_t> row_bytes;
    for (int i = 0; i < width; i++) row_bytes.insert(row_bytes.end(), glyph_bytes.begin(), glyph_bytes.end());
    std::vector<uint8_t> expected = plane();
    for (int i = 0; i < width; i++)
      for (int k = 0; k < 3; k++)
        expected[size_t(5 * canvas.draw_pitch + (5 + i) * depth + k)] = uint8_t(cases[k]->expected[mode]);
    paint_glyph(5, 5, rgb_glyph(width, 1, row_bytes).data(), colour);
    // Every byte of the plane, the fourth byte of a 4-byte pixel included.
    std::vector<uint8_t> painted = plane();
    if (painted == expected) return;
    for (int i = 0; i < width; i++)
      for (int k = 0; k < 3; k++)
        EXPECT_EQ(pixel(5 + i, 5)[k], cases[k]->expected[mode])
            << "depth " << depth << " " << row_kind_name(kind) << " " << mode_name(mode) << " width " << width
            << " pixel " << i << " " << cases[k]->name << " channel " << k;
    EXPECT_EQ(painted, expected) << "depth " << depth << " " << row_kind_name(kind) << " " << mode_name(mode)
                                 << " width " << width;
  }

  // A clear pixel next to one that differs from it only in one byte (each
  // of the three in turn), at every place of a row of 1 to 9 pixels (the
  // rest of the row full intensity), so that each lane of the vector loops
  // meets both.
  void check_transparent_pixel(int depth) {
    open_depth(depth);
    const uint8_t clear[3] = {0x56, 0x34, 0x12};
    for (int kind : glyph_row_kinds()) {
      select_glyph_rows(kind);
      for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
        set_paint_mode(mode);
        for (int width = 1; width <= 9; width++) {
          for (int at = 0; at < width; at++) {
            for (int byte = 0; byte < 3; byte++) {
              std::vector<uint8_t> bytes(size_t(width) * 3, 255);
              std::copy(clear, clear + 3, bytes.begin() + 3 * at);
              int near = (at + 1) % width;  // the same pixel when the row has one
              if (near != at) {
                std::copy(clear, clear + 3, bytes.begin() + 3 * near);
                bytes[size_t(3 * near + byte)] ^= 1;
              }
              fill_plane(100);
              std::vector<uint8_t> expected = plane();
              for (int i = 0; i < width; i++) {
                if (i == at) continue;
                for (int k = 0; k < 3; k++)
                  expected[size_t(4 * canvas.draw_pitch + (3 + i) * depth + k)] =
                      uint8_t(reference_channel(mode, 100, 0x80, bytes[size_t(3 * i + k)]));
              }
              paint_glyph(3, 4, rgb_glyph(width, 1, bytes).data(), grey(0x80));
              EXPECT_EQ(plane(), expected) << "depth " << depth << " " << row_kind_name(kind) << " "
                                           << mode_name(mode) << " width " << width << " clear at " << at
                                           << " byte " << byte;
            }
          }
        }
      }
    }
  }

  // d = 200, c = 128, g = 255: the tinted colour is 127 per channel.
  void check_pixel_path(int depth) {
    open_depth(depth);
    std::vector<uint8_t> full = flat_rgb_glyph(1, 1, 255);
    struct {
      int mode;
      int through_pixel;
      int through_glyph;
    } expected[] = {{PAINT_DARKEN, 99, 100}, {PAINT_SOLID, 127, 128}};
    for (const auto& e : expected) {
      set_paint_mode(e.mode);
      fill_plane(200);
      paint_pixel(1, 1, grey(127));
      paint_glyph(2, 1, full.data(), grey(128));
      for (int k = 0; k < 3; k++) {
        EXPECT_EQ(pixel(1, 1)[k], e.through_pixel) << "depth " << depth << " " << mode_name(e.mode);
        EXPECT_EQ(pixel(2, 1)[k], e.through_glyph) << "depth " << depth << " " << mode_name(e.mode);
      }
      if (depth == 4) {
        EXPECT_EQ(pixel(1, 1)[3], 200);
        EXPECT_EQ(pixel(2, 1)[3], 200);
      }
      // A zero-intensity pixel of a partly visible glyph arrives as colour 0
      // and comes out black in these two modes.
      paint_pixel(3, 1, 0);
      EXPECT_EQ(pixel(3, 1)[0], 0) << mode_name(e.mode);
      EXPECT_EQ(pixel(3, 1)[2], 0) << mode_name(e.mode);
    }
  }
};

// Every x86-64 processor has SSE2, so the vector row loops are built there
// (the Windows build included) and can be bound.
TEST_F(PaintModes, VectorRowsAreBuiltOnX86_64) {
#if defined(__x86_64__)
  EXPECT_EQ(select_glyph_rows(GLYPH_ROWS_PLAIN), GLYPH_ROWS_PLAIN);
  EXPECT_EQ(select_glyph_rows(GLYPH_ROWS_VECTOR), GLYPH_ROWS_VECTOR);
#else
  GTEST_SKIP() << "no vector row loops for this processor";
#endif
}

TEST_F(PaintModes, ThreeByteTable) { check_mode_table(3); }
TEST_F(PaintModes, FourByteTable) { check_mode_table(4); }
TEST_F(PaintModes, ThreeByteTransparentPixel) { check_transparent_pixel(3); }
TEST_F(PaintModes, FourByteTransparentPixel) { check_transparent_pixel(4); }
TEST_F(PaintModes, ThreeBytePixelPathFallsOneStepShort) { check_pixel_path(3); }
TEST_F(PaintModes, FourBytePixelPathFallsOneStepShort) { check_pixel_path(4); }

// Screening black still lifts a 0 byte to 1 (255 * 255 >> 8 is 254), which
// is why the per-pixel path skips colour 0 while the glyph painter does not.
TEST_F(PaintModes, ScreenPixelSkipsColourZeroWhileLightenGlyphLiftsIt) {
  open_depth(3);
  fill_plane(0);
  set_paint_mode(PAINT_LIGHTEN);
  paint_pixel(1, 1, 0);
  clipped_screen_pixel(1, 1, 0);
  EXPECT_EQ(pixel(1, 1)[0], 0);
  paint_glyph(2, 1, flat_rgb_glyph(1, 1, 0).data(), 0);
  EXPECT_EQ(pixel(2, 1)[0], 1);
  screen_pixel(3, 1, 0);
  EXPECT_EQ(pixel(3, 1)[0], 1);
  clipped_screen_pixel(4, 1, 0x000080);
  EXPECT_EQ(pixel(4, 1)[0], 129);
  EXPECT_EQ(pixel(4, 1)[1], 1);
  EXPECT_EQ(pixel(4, 1)[2], 1);
}

TEST_F(PaintModes, ClippedBlendPixelsIgnorePointsOutsideTheClip) {
  open_depth(4);
  fill_plane(100);
  std::vector<uint8_t> before = plane();
  const int outside[][2] = {{-1, 0}, {150, 0}, {0, -1}, {0, 20}, {-100000, 100000}};
  for (const auto& p : outside) {
    clipped_multiply_pixel(p[0], p[1], 0);
    clipped_screen_pixel(p[0], p[1], 0xFFFFFF);
  }
  EXPECT_EQ(plane(), before);
  clipped_multiply_pixel(149, 19, 0x80FF00);
  EXPECT_EQ(pixel(149, 19)[0], 0);
  EXPECT_EQ(pixel(149, 19)[1], 99);
  EXPECT_EQ(pixel(149, 19)[2], 50);
  EXPECT_EQ(pixel(149, 19)[3], 100);
}

// What the bound functions of a mode do at the canvas depth, checked on the
// whole plane: a glyph of two pixels (full and part intensity, so a wrong
// stride or channel shows) and one pixel through paint_pixel, over a plane
// of 200 bytes. Darken's pixel path multiplies, Lighten's screens, Tint's
// and Solid's write the colour as it is.
void expect_mode_at_depth(int mode, const char* context) {
  const int colour = 0x80C040;
  std::vector<uint8_t> glyph = rgb_glyph(2, 1, {255, 255, 255, 128, 64, 0});
  std::fill(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch, uint8_t(200));
  std::vector<uint8_t> expected(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);
  int depth = canvas.bytes_per_pixel;
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 3; k++)
      expected[size_t(2 * canvas.draw_pitch + (3 + i) * depth + k)] =
          uint8_t(reference_channel(mode, 200, (colour >> (8 * k)) & 0xFF, glyph[2 + 3 * i + k]));
  for (int k = 0; k < 3; k++) {
    int c = (colour >> (8 * k)) & 0xFF;
    int through_pixel = mode == PAINT_DARKEN    ? (200 * c) >> 8
                        : mode == PAINT_LIGHTEN ? 255 - ((55 * (255 - c)) >> 8)
                                                : c;
    expected[size_t(5 * canvas.draw_pitch + 7 * depth + k)] = uint8_t(through_pixel);
  }
  paint_glyph(3, 2, glyph.data(), colour);
  paint_pixel(7, 5, colour);
  paint_pixel(-1, 5, colour);  // outside the clip rectangle: nothing
  EXPECT_EQ(std::vector<uint8_t>(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch), expected)
      << context << ": depth " << depth << " " << mode_name(mode);
}

TEST_F(PaintModes, UnknownModeIsStoredButKeepsThePainters) {
  open_depth(3);
  set_paint_mode(PAINT_DARKEN);
  set_paint_mode(7);
  EXPECT_EQ(current_paint_mode, 7);
  expect_mode_at_depth(PAINT_DARKEN, "after mode 7");
  set_paint_mode(0);
  EXPECT_EQ(current_paint_mode, 0);
  expect_mode_at_depth(PAINT_DARKEN, "after mode 0");
  // A depth change rebinds the last known mode's functions for the new depth.
  canvas_resize(150, 20, 4);
  EXPECT_EQ(current_paint_mode, 0);
  expect_mode_at_depth(PAINT_DARKEN, "resized to 4 bytes after mode 0");
}

// The painters an unknown mode keeps must follow the depth: a canvas opened
// or resized at another depth gets the same mode's painters for that depth,
// never ones that step through the glyph and the plane at the old pixel size.
TEST_F(PaintModes, PaintersKeptByAnUnknownModeFollowTheDepth) {
  open_depth(3);
  set_paint_mode(PAINT_DARKEN);
  set_paint_mode(7);
  canvas_close(0);
  open_depth(1);
  EXPECT_EQ(current_paint_mode, 7);
  // At 1 byte: what mode 7 paints is what Darken chosen afresh paints.
  const std::vector<uint8_t> glyph = {2, 1, 200, 30};
  auto paint_once = [&] {
    std::fill(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch, uint8_t(100));
    paint_glyph(3, 2, glyph.data(), 60);
    return std::vector<uint8_t>(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);
  };
  const std::vector<uint8_t> kept = paint_once();
  set_paint_mode(PAINT_DARKEN);
  const std::vector<uint8_t> darken = paint_once();
  EXPECT_EQ(kept, darken);
  EXPECT_NE(darken, std::vector<uint8_t>(darken.size(), 100));
  set_paint_mode(7);
  canvas_resize(150, 20, 4);
  expect_mode_at_depth(PAINT_DARKEN, "resized to 4 bytes after mode 7");
  set_paint_mode(PAINT_LIGHTEN);
}

TEST_F(PaintModes, ModesBindTheFunctionsOfTheCanvasDepth) {
  for (int depth : {3, 4}) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      // Chosen while no canvas is open: opening one applies the mode.
      close_canvas();
      set_paint_mode(mode);
      open_depth(depth);
      expect_mode_at_depth(mode, "chosen before the canvas opened");
      // Resizing to the other 24-bit depth rebinds the same mode.
      canvas_resize(150, 20, 7 - depth);
      expect_mode_at_depth(mode, "after a depth change");
    }
  }
}

// While no canvas is open nothing is bound, whatever mode is selected; the
// mode is kept for the canvas that opens next.
TEST_F(PaintModes, ClosingUnbindsOperationsAndBlendsTogether) {
  open_depth(4);
  set_paint_mode(PAINT_SOLID);
  canvas_close(0);
  for (int mode : {PAINT_TINT, PAINT_LIGHTEN}) {
    set_paint_mode(mode);
    EXPECT_EQ(put_pixel, nullptr);
    EXPECT_EQ(paint_glyph, nullptr) << mode_name(mode);
    EXPECT_EQ(paint_pixel, nullptr) << mode_name(mode);
    EXPECT_EQ(multiply_pixel, nullptr);
    EXPECT_EQ(screen_pixel, nullptr);
  }
  // The per-pixel wrappers, callable directly, do nothing without a canvas.
  clipped_multiply_pixel(0, 0, 0x808080);
  clipped_screen_pixel(0, 0, 0x808080);
  open_depth(3);
  expect_mode_at_depth(PAINT_LIGHTEN, "reopened");
}

}  // namespace
