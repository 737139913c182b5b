// The paint modes on 1-byte canvases, through mixing tables computed here by
// a plain nearest-colour search over the standard palette. The cases use
// colours the palette holds exactly, so each expected index is certain.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/canvas.h"
#include "raster/mix_tables.h"
#include "raster/paint.h"
#include "tests/raster/paint_support.h"

namespace {

// Palette indices of the standard palette used below.
constexpr int BLACK = 0, BLUE = 9, GREEN = 10, CYAN = 11, RED = 12, MAGENTA = 13, YELLOW = 14,
              WHITE = 15, WHITE_NO_ROW = 255;

int nearest_index(double r, double g, double b) {
  int best = 0;
  double best_distance = 1e30;
  for (int i = 0; i < 255; i++) {
    const PaletteEntry& e = canvas.palette[i];
    double distance = (r - e.red) * (r - e.red) + (g - e.green) * (g - e.green) +
                      (b - e.blue) * (b - e.blue);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

void build_reference_tables() {
  auto channel = [](int i, int k) {
    const PaletteEntry& e = canvas.palette[i];
    return double(k == 0 ? e.red : k == 1 ? e.green : e.blue);
  };
  for (int a = 0; a < 255; a++) {
    complement_table[a] =
        uint8_t(nearest_index(255 - channel(a, 0), 255 - channel(a, 1), 255 - channel(a, 2)));
    for (int b = 0; b < 255; b++) {
      double m[3], s[3];
      for (int k = 0; k < 3; k++) {
        m[k] = channel(a, k) * channel(b, k) / 255;
        s[k] = 255 - (255 - channel(a, k)) * (255 - channel(b, k)) / 255;
      }
      multiply_table[a + 255 * b] = uint8_t(nearest_index(m[0], m[1], m[2]));
      screen_table[a + 255 * b] = uint8_t(nearest_index(s[0], s[1], s[2]));
    }
  }
}

class PaintIndex : public PaintCanvas {
 protected:
  void SetUp() override {
    open_depth(1);
    static bool built = false;
    if (!built) build_reference_tables();
    built = true;
    mix_tables_changed();
  }
  static void TearDownTestSuite() {
    // Leave the tables as a fresh program has them.
    std::memset(multiply_table, 0, sizeof multiply_table);
    std::memset(screen_table, 0, sizeof screen_table);
    std::memset(complement_table, 0, sizeof complement_table);
    mix_tables_changed();
  }
};

struct IndexCase {
  const char* name;
  int d, c, g;
  int expected[5];  // by mode: tint, darken, lighten, solid
};

const IndexCase index_cases[] = {
    {"red_on_black", BLACK, RED, WHITE, {0, RED, BLACK, RED, RED}},
    {"red_on_blue", BLUE, RED, WHITE, {0, RED, BLACK, MAGENTA, RED}},
    {"cyan_on_yellow", YELLOW, CYAN, WHITE, {0, CYAN, GREEN, WHITE, CYAN}},
    {"cyan_intensity_yellow_on_red", RED, YELLOW, CYAN, {0, GREEN, RED, YELLOW, YELLOW}},
    // Intensity 0 is skipped by every painter but tint.
    {"zero_intensity", BLUE, RED, BLACK, {0, BLACK, BLUE, BLUE, BLUE}},
    {"transparent", BLUE, RED, GLYPH_CLEAR_INDEX, {0, BLUE, BLUE, BLUE, BLUE}},
    // Index 255 has no table row and reads as white (15).
    {"canvas_index_255", WHITE_NO_ROW, RED, WHITE, {0, RED, RED, WHITE, RED}},
    {"colour_index_255", BLACK, WHITE_NO_ROW, RED, {0, RED, BLACK, RED, RED}},
};

TEST_F(PaintIndex, ModeTable) {
  for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
    set_paint_mode(mode);
    for (const IndexCase& e : index_cases) {
      fill_plane(0x77);
      *pixel(4, 6) = uint8_t(e.d);
      std::vector<uint8_t> before = plane();
      paint_glyph(4, 6, flat_index_glyph(1, 1, e.g).data(), e.c);
      EXPECT_EQ(*pixel(4, 6), e.expected[mode]) << mode_name(mode) << " " << e.name;
      before[6 * canvas.draw_pitch + 4] = *pixel(4, 6);
      EXPECT_EQ(plane(), before) << mode_name(mode) << " " << e.name;
    }
  }
}

TEST_F(PaintIndex, BlendPixelsOverIndex255ReadTheWhiteRow) {
  fill_plane(BLACK);
  *pixel(0, 0) = WHITE_NO_ROW;
  *pixel(1, 0) = WHITE_NO_ROW;
  multiply_pixel(0, 0, RED);
  screen_pixel(1, 0, BLUE);
  EXPECT_EQ(*pixel(0, 0), RED);
  EXPECT_EQ(*pixel(1, 0), WHITE);
  // The per-pixel path: a zero colour is skipped by the screen.
  *pixel(2, 0) = BLUE;
  clipped_screen_pixel(2, 0, BLACK);
  clipped_multiply_pixel(3, 0, RED);  // black canvas stays black
  clipped_screen_pixel(4, 0, RED);
  EXPECT_EQ(*pixel(2, 0), BLUE);
  EXPECT_EQ(*pixel(3, 0), BLACK);
  EXPECT_EQ(*pixel(4, 0), RED);
}


// Tables with no symmetry, so that every look-up shows which operand is the
// column (a) and which the row (b) of [a + 255 * b]:
//   multiply [a + 255 b] = (a + 3 b) mod 255
//   screen   [a + 255 b] = (5 a + b) mod 255
//   complement [a]       = 254 - a
class PaintIndexTableOrder : public PaintCanvas {
 protected:
  void SetUp() override {
    open_depth(1);
    for (int b = 0; b < 255; b++) {
      for (int a = 0; a < 255; a++) {
        multiply_table[a + 255 * b] = uint8_t((a + 3 * b) % 255);
        screen_table[a + 255 * b] = uint8_t((5 * a + b) % 255);
      }
      complement_table[b] = uint8_t(254 - b);
    }
    mix_tables_changed();
  }
  static void TearDownTestSuite() {
    std::memset(multiply_table, 0, sizeof multiply_table);
    std::memset(screen_table, 0, sizeof screen_table);
    std::memset(complement_table, 0, sizeof complement_table);
    mix_tables_changed();
  }
};

// Worked by hand from the tables above. For d = 10, c = 20, g = 30:
//   tint     multiply[g + 255 c] = 30 + 60 = 90
//   darken   t = screen[complement[g] + 255 c] = (5 * 224 + 20) mod 255 = 120,
//            multiply[t + 255 d] = 120 + 30 = 150
//   lighten  m = 90, screen[m + 255 d] = (450 + 10) mod 255 = 205
//   solid    f = multiply[complement[g] + 255 d] = 224 + 30 = 254,
//            screen[m + 255 f] = (450 + 254) mod 255 = 194
//   multiply_pixel multiply[c + 255 d] = 50, screen_pixel screen[c + 255 d] = 110
TEST_F(PaintIndexTableOrder, EachLookUpTakesItsOperandsInOrder) {
  struct {
    const char* name;
    int d, c, g;
    int expected[5];  // by mode: tint, darken, lighten, solid
    int multiplied, screened;
  } cases[] = {
      {"d10_c20_g30", 10, 20, 30, {0, 90, 150, 205, 194}, 50, 110},
      // comp[200] = 54; darken t = (270 + 7) mod 255 = 22, 22 + 300 - 255;
      // lighten (1105 + 100) mod 255; solid f = 54 + 300 - 255 = 99,
      // (1105 + 99) mod 255.
      {"d100_c7_g200", 100, 7, 200, {0, 221, 67, 185, 184}, 52, 135},
  };
  for (const auto& e : cases) {
    for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
      set_paint_mode(mode);
      fill_plane(0x77);
      *pixel(3, 2) = uint8_t(e.d);
      paint_glyph(3, 2, flat_index_glyph(1, 1, e.g).data(), e.c);
      EXPECT_EQ(*pixel(3, 2), e.expected[mode]) << mode_name(mode) << " " << e.name;
    }
    *pixel(5, 2) = uint8_t(e.d);
    *pixel(6, 2) = uint8_t(e.d);
    multiply_pixel(5, 2, e.c);
    screen_pixel(6, 2, e.c);
    EXPECT_EQ(*pixel(5, 2), e.multiplied) << e.name;
    EXPECT_EQ(*pixel(6, 2), e.screened) << e.name;
  }
}

// A mode chosen before a 1-byte canvas exists, or before a canvas changes
// to 1 byte per pixel, paints through the tables once it does (the hand
// worked case d10_c20_g30 above): darken 150 and its pixel path multiply
// (50), lighten 205 and its pixel path screen (110).
TEST_F(PaintIndexTableOrder, ModesFollowTheCanvasToOneByte) {
  close_canvas();
  set_paint_mode(PAINT_DARKEN);
  open_depth(1);
  fill_plane(10);
  paint_glyph(3, 2, flat_index_glyph(1, 1, 30).data(), 20);
  paint_pixel(5, 2, 20);
  EXPECT_EQ(*pixel(3, 2), 150);
  EXPECT_EQ(*pixel(5, 2), 50);
  EXPECT_EQ(*pixel(4, 2), 10);

  open_depth(3);
  set_paint_mode(PAINT_LIGHTEN);
  canvas_resize(150, 20, 1);
  fill_plane(10);
  paint_glyph(3, 2, flat_index_glyph(1, 1, 30).data(), 20);
  paint_pixel(5, 2, 20);
  EXPECT_EQ(*pixel(3, 2), 205);
  EXPECT_EQ(*pixel(5, 2), 110);
  EXPECT_EQ(*pixel(4, 2), 10);
}

}  // namespace
