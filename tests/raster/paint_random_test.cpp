// Seeded random glyphs painted by each 24-bit painter and by a slow plain
// reference that addresses every pixel by (x, y); the canvases must agree byte
// for byte after every glyph. The painted cells also fold into one checksum
// per depth and mode, pinned below, so that a change in what the painters
// produce shows even where painter and reference would change together. Both
// row loops (plain and vector) run the same glyphs and must give the same
// checksums; a second run puts glyphs of every width from 1 to 40 anywhere,
// clipped and in viewports, and compares the two row loops byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/paint.h"
#include "tests/raster/paint_support.h"

namespace {

uint32_t crc32_fold(uint32_t crc, const uint8_t* bytes, size_t count) {
  crc = ~crc;
  for (size_t i = 0; i < count; i++) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The reference painter: every non-transparent glyph pixel, every channel,
// the plain formula; the fourth byte of a 4-byte pixel is left alone.
void reference_paint(std::vector<uint8_t>& plane, int pitch, int depth, int mode, int x, int y,
                     const std::vector<uint8_t>& glyph, int colour) {
  int w = glyph[0];
  int h = glyph[1];
  for (int j = 0; j < h; j++) {
    for (int i = 0; i < w; i++) {
      const uint8_t* g = &glyph[2 + (j * w + i) * 3];
      if (g[0] == 0x56 && g[1] == 0x34 && g[2] == 0x12) continue;
      uint8_t* d = &plane[(y + j) * pitch + (x + i) * depth];
      for (int k = 0; k < 3; k++) {
        d[k] = uint8_t(reference_channel(mode, d[k], (colour >> (8 * k)) & 0xFF, g[k]));
      }
    }
  }
}

// CRC-32 of the colour bytes of every painted glyph cell, in painting
// order: for 3 and 4 bytes per pixel (each run has its own seed), by mode
// (tint, darken, lighten, solid).
const uint32_t pinned_checksums[2][4] = {{837463829u, 3804138335u, 4287869225u, 2639590192u},
                                         {2686723447u, 2674345424u, 1678833183u, 1532564486u}};

// w * h random glyph pixels: transparent, one bit off transparent, full
// intensity, or any bytes; `dense` leaves out the transparent ones.
std::vector<uint8_t> random_glyph(std::mt19937& random, int w, int h, bool dense = false) {
  std::vector<uint8_t> bytes;
  for (int p = 0; p < w * h; p++) {
    int kind = int(random() % 8);
    if (kind == 0 && !dense) {
      bytes.insert(bytes.end(), {0x56, 0x34, 0x12});  // transparent
    } else if (kind == 1) {
      bytes.insert(bytes.end(), {0x56, 0x34, uint8_t(0x12 ^ (1 << (random() % 8)))});
    } else if (kind == 2) {
      bytes.insert(bytes.end(), {255, 255, 255});
    } else {
      for (int k = 0; k < 3; k++) bytes.push_back(uint8_t(random()));
    }
  }
  return rgb_glyph(w, h, bytes);
}

class PaintRandom : public PaintCanvas {
 protected:
  void compare_with_reference(int depth, int kind) {
    select_glyph_rows(kind);
    open_depth(depth);
    std::mt19937 random(20261215u + depth);
    for (int i = 0; i < canvas.height * canvas.draw_pitch; i++) canvas.draw_plane[i] = uint8_t(random());
    std::vector<uint8_t> reference = plane();
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      set_paint_mode(mode);
      uint32_t crc = 0;
      int mismatched_glyphs = 0;
      for (int n = 0; n < 3000; n++) {
        int w = 1 + int(random() % 16);
        int h = 1 + int(random() % 20);
        int x = int(random() % (canvas.width - w + 1));
        int y = int(random() % (canvas.height - h + 1));
        int colour = int(random() & 0xFFFFFF);
        std::vector<uint8_t> glyph = random_glyph(random, w, h);
        paint_glyph(x, y, glyph.data(), colour);
        reference_paint(reference, canvas.draw_pitch, depth, mode, x, y, glyph, colour);
        if (plane() != reference) {
          if (mismatched_glyphs++ == 0) {
            ADD_FAILURE() << "depth " << depth << " " << row_kind_name(kind) << " " << mode_name(mode) << " glyph "
                          << n << ": " << w << " x " << h << " at " << x << ", " << y << " colour " << colour;
          }
          reference = plane();  // report each mismatch once, not every later glyph
        }
        // Fold the glyph's cell, row by row, pixel by pixel (its three colour
        // bytes), into the checksum.
        for (int j = y; j < y + h; j++)
          for (int i = x; i < x + w; i++)
            crc = crc32_fold(crc, canvas.draw_plane + size_t(j) * canvas.draw_pitch + size_t(i) * depth, 3);
      }
      EXPECT_EQ(mismatched_glyphs, 0) << "depth " << depth << " " << row_kind_name(kind) << " " << mode_name(mode);
      EXPECT_EQ(crc, pinned_checksums[depth == 3 ? 0 : 1][mode - 1])
          << "depth " << depth << " " << row_kind_name(kind) << " " << mode_name(mode);
    }
  }

  // Paints the glyph at (x, y), in the viewport if one is given (x0 < x1),
  // with the row loops of that kind, from the plane `before`; returns the
  // whole plane after.
  static std::vector<uint8_t> paint_with(int kind, const std::vector<uint8_t>& before, const int viewport[4], int x,
                                         int y, const std::vector<uint8_t>& glyph, int colour) {
    select_glyph_rows(kind);
    std::copy(before.begin(), before.end(), canvas.draw_plane);
    bool in_viewport = viewport[0] < viewport[2];
    if (in_viewport) viewport_push(viewport[0], viewport[1], viewport[2], viewport[3]);
    paint_glyph(x, y, glyph.data(), colour);
    if (in_viewport) viewport_pop();
    return plane();
  }

  // Glyphs of every width from 1 to 40 (every tail length of the vector
  // loops, at both depths) and 1 to 20 rows, dense or with transparent
  // pixels, placed inside, across the edges and far off the canvas (where
  // the walk wraps them and hands out clipped rows), some in a viewport:
  // the vector loops give the plain loop's bytes, and a glyph inside the
  // canvas and outside any viewport also gives the reference's.
  void compare_row_loops(int depth) {
    open_depth(depth);
    std::mt19937 random(20261216u + depth);
    for (int i = 0; i < canvas.height * canvas.draw_pitch; i++) canvas.draw_plane[i] = uint8_t(random());
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      set_paint_mode(mode);
      int mismatched_glyphs = 0;
      for (int w = 1; w <= 40; w++) {
        for (int n = 0; n < 25; n++) {
          int h = 1 + int(random() % 20);
          int x, y;
          switch (random() % 4) {
            case 0:  // across an edge
              x = int(random() % (canvas.width + w)) - w;
              y = int(random() % (canvas.height + h)) - h;
              break;
            case 1:  // anywhere, far off included
              x = int(random() % 1000) - 500;
              y = int(random() % 100) - 50;
              break;
            default:  // inside
              x = int(random() % (canvas.width - w + 1));
              y = int(random() % (canvas.height - h + 1));
              break;
          }
          int viewport[4] = {0, 0, 0, 0};
          if (random() % 4 == 0) {
            viewport[0] = int(random() % 60);
            viewport[1] = int(random() % 8);
            viewport[2] = viewport[0] + 1 + int(random() % 80);
            viewport[3] = viewport[1] + 1 + int(random() % 10);
          }
          int colour = int(random() & 0xFFFFFF);
          std::vector<uint8_t> glyph = random_glyph(random, w, h, random() % 2 == 0);
          std::vector<uint8_t> before = plane();
          std::vector<uint8_t> plain = paint_with(GLYPH_ROWS_PLAIN, before, viewport, x, y, glyph, colour);
          std::vector<uint8_t> vector = paint_with(GLYPH_ROWS_VECTOR, before, viewport, x, y, glyph, colour);
          bool inside = viewport[2] == 0 && x >= 0 && y >= 0 && x + w <= canvas.width && y + h <= canvas.height;
          std::vector<uint8_t> reference = before;
          if (inside) reference_paint(reference, canvas.draw_pitch, depth, mode, x, y, glyph, colour);
          if (vector != plain || (inside && plain != reference)) {
            if (mismatched_glyphs++ == 0) {
              ADD_FAILURE() << "depth " << depth << " " << mode_name(mode) << ": " << w << " x " << h << " at "
                            << x << ", " << y << " viewport " << viewport[0] << "," << viewport[1] << " - "
                            << viewport[2] << "," << viewport[3] << " colour " << colour
                            << (vector != plain ? ": vector and plain rows differ"
                                                : ": plain rows differ from the reference");
            }
          }
        }
      }
      EXPECT_EQ(mismatched_glyphs, 0) << "depth " << depth << " " << mode_name(mode);
    }
  }
};

TEST_F(PaintRandom, ThreeBytePaintersMatchTheReference) {
  for (int kind : glyph_row_kinds()) compare_with_reference(3, kind);
}
TEST_F(PaintRandom, FourBytePaintersMatchTheReference) {
  for (int kind : glyph_row_kinds()) compare_with_reference(4, kind);
}
TEST_F(PaintRandom, ThreeByteVectorRowsMatchThePlainRowsEverywhere) { compare_row_loops(3); }
TEST_F(PaintRandom, FourByteVectorRowsMatchThePlainRowsEverywhere) { compare_row_loops(4); }

}  // namespace
