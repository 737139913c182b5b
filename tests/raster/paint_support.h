// Shared pieces of the paint-mode tests: a canvas fixture, glyph builders and
// the plain one-channel formulas the painters are checked against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/canvas.h"
#include "raster/paint.h"
#include "raster/paint_rows.h"
#include "tests/raster/canvas_fixture.h"

// A glyph in the 24-bit layout; `bytes` holds w * h pixels of 3 bytes.
inline std::vector<uint8_t> rgb_glyph(int w, int h, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> glyph(2 + size_t(w) * h * 3, 0);
  glyph[0] = uint8_t(w);
  glyph[1] = uint8_t(h);
  std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), glyph.size() - 2), glyph.begin() + 2);
  return glyph;
}

// A w x h glyph whose every pixel has intensity g in all three channels.
inline std::vector<uint8_t> flat_rgb_glyph(int w, int h, int g) {
  return rgb_glyph(w, h, std::vector<uint8_t>(size_t(w) * h * 3, uint8_t(g)));
}

inline std::vector<uint8_t> flat_index_glyph(int w, int h, int g) {
  std::vector<uint8_t> glyph(2 + size_t(w) * h, uint8_t(g));
  glyph[0] = uint8_t(w);
  glyph[1] = uint8_t(h);
  return glyph;
}

inline int grey(int v) { return v << 16 | v << 8 | v; }

// One channel of each mode, written straight from the blend formulas.
inline int reference_tint(int, int c, int g) { return (c * g) >> 8; }
inline int reference_darken(int d, int c, int g) {
  return (d * (255 - (((255 - c) * g) >> 8))) >> 8;
}
inline int reference_lighten(int d, int c, int g) {
  return 255 - (((255 - ((c * g) >> 8)) * (255 - d)) >> 8);
}
inline int reference_solid(int d, int c, int g) {
  int a = (d * (255 - g)) >> 8;
  int b = (c * g) >> 8;
  return 255 - (((255 - a) * (255 - b)) >> 8);
}
inline int reference_channel(int mode, int d, int c, int g) {
  switch (mode) {
    case PAINT_TINT:
      return reference_tint(d, c, g);
    case PAINT_DARKEN:
      return reference_darken(d, c, g);
    case PAINT_LIGHTEN:
      return reference_lighten(d, c, g);
    default:
      return reference_solid(d, c, g);
  }
}

inline const char* mode_name(int mode) {
  static const char* names[] = {"?", "tint", "darken", "lighten", "solid"};
  return mode >= 1 && mode <= 4 ? names[mode] : "?";
}

// The row loops of the 24-bit painters that tests run: the plain loop, and
// the vector loop where one is built.
inline std::vector<int> glyph_row_kinds() {
  if (VANTELO_VECTOR_ROWS) return {GLYPH_ROWS_PLAIN, GLYPH_ROWS_VECTOR};
  return {GLYPH_ROWS_PLAIN};
}
inline const char* row_kind_name(int kind) { return kind == GLYPH_ROWS_VECTOR ? "vector rows" : "plain rows"; }

// A 150 x 20 canvas per test (the popup's size) on the canvas fixture,
// leaving the paint state as a fresh program has it (Lighten, the default
// row loops) afterwards.
class PaintCanvas : public CanvasFixture {
 protected:
  void open_depth(int depth) { open(150, 20, depth); }
  void TearDown() override {
    CanvasFixture::TearDown();
    set_paint_mode(PAINT_LIGHTEN);
    select_glyph_rows(GLYPH_ROWS_VECTOR);
  }
  static uint8_t* pixel(int x, int y) { return draw_pixel(x, y); }
  static std::vector<uint8_t> plane() { return draw_bytes(); }
  static void fill_plane(uint8_t value) {
    std::fill(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch, value);
  }
};
