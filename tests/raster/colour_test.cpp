// Colour arithmetic and the palette builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "raster/canvas.h"
#include "raster/colour.h"

namespace {

// Each result is computed when the table is initialised, so every colour call runs before any
// check, and a failure is reported by its name rather than by its position.
struct ColourCase {
  const char* name;
  int result;
  int expected;
};

TEST(Colour, ArithmeticTable) {
  // Used by the last case, which expects black for a NaN gamma.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ColourCase cases[] = {
      {"multiply white by white loses one step", colour_multiply(0xFFFFFF, 0xFFFFFF), 0xFEFEFE},
      {"multiply by black", colour_multiply(0x123456, 0x000000), 0x000000},
      {"multiply per channel", colour_multiply(0x102030, 0xFFFFFF), 0x0F1F2F},
      {"multiply keeps channels apart", colour_multiply(0xFF0000, 0x00FFFF), 0x000000},
      {"screen black over grey", colour_screen(0x000000, 0x808080), 0x818181},
      {"screen colour over grey", colour_screen(0x202040, 0x808080), 0x9191A1},
      {"screen white over anything", colour_screen(0xFFFFFF, 0x3A5C7E), 0xFFFFFF},
      {"screen black over black", colour_screen(0, 0), 0x010101},
      {"add saturates per channel", colour_add(0x80FFC0, 0x808080), 0xFFFFFF},
      {"add without carry between channels", colour_add(0x01FF01, 0x010101), 0x02FF02},
      {"add below the limit", colour_add(0x102030, 0x010203), 0x112233},
      {"gamma 2 brightens mid grey", colour_gamma(0x808080, 2.0), 0xB4B4B4},
      {"gamma keeps white", colour_gamma(0xFFFFFF, 2.0), 0xFFFFFF},
      {"gamma keeps white at 0.3", colour_gamma(0xFFFFFF, 0.3), 0xFFFFFF},
      {"gamma 1 truncates 255.4 * c / 255", colour_gamma(0x014080, 1.0), 0x014080},
      {"gamma per channel", colour_gamma(0x800040, 2.0), 0xB4007F},
      // A gamma of zero raises fractions below 1 to infinity's power (0) and
      // keeps 1.0; NaN has no meaning and gives black rather than garbage.
      {"gamma zero", colour_gamma(0x80FF00, 0.0), 0x00FF00},
      {"gamma NaN", colour_gamma(0x808080, nan), 0x000000},
  };
  // A failing case prints its name, so one run shows every wrong row instead of stopping at the
  // first.
  for (const ColourCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

struct FloatEntry {
  int index;
  float red, green, blue;
};

TEST(Colour, ReferencePaletteEntries) {
  float red[256], green[256], blue[256];
  // Filling with 0xFF bytes makes each float a NaN bit pattern, so any entry reference_palette
  // leaves unwritten fails the range loop below, since every comparison with NaN is false.
  std::memset(red, 0xFF, sizeof red);
  std::memset(green, 0xFF, sizeof green);
  std::memset(blue, 0xFF, sizeof blue);
  reference_palette(red, green, blue);
  // Worked numbers: greys 16 to 39 are (i - 16) / 23, so entry 27 is 11 / 23. Cube entries are 40
  // + r + 6g + 36b in steps of 0.2, so 40 + 3 + 4 * 6 + 2 * 36 = 139 gives (0.6, 0.8, 0.4), and
  // 41, 46 and 76 are the first red, green and blue steps.
  const FloatEntry cases[] = {
      {0, 0, 0, 0},         {1, 0, 0, 0.5f},       {6, 0.5f, 0.5f, 0},       {7, 0.5f, 0.5f, 0.5f},
      {8, 0.25f, 0.25f, 0.25f}, {9, 0, 0, 1},      {12, 1, 0, 0},            {15, 1, 1, 1},
      {16, 0, 0, 0},        {27, 11 / 23.0f, 11 / 23.0f, 11 / 23.0f},        {39, 1, 1, 1},
      {40, 0, 0, 0},        {41, 0.2f, 0, 0},      {46, 0, 0.2f, 0},         {76, 0, 0, 0.2f},
      {40 + 3 + 4 * 6 + 2 * 36, 0.6f, 0.8f, 0.4f}, {255, 1, 1, 1},
  };
  for (const FloatEntry& e : cases) {
    EXPECT_FLOAT_EQ(red[e.index], e.red) << "entry " << e.index;
    EXPECT_FLOAT_EQ(green[e.index], e.green) << "entry " << e.index;
    EXPECT_FLOAT_EQ(blue[e.index], e.blue) << "entry " << e.index;
  }
  for (int i = 0; i < 256; i++) {
    EXPECT_TRUE(red[i] >= 0 && red[i] <= 1 && green[i] >= 0 && green[i] <= 1 && blue[i] >= 0 && blue[i] <= 1)
        << "entry " << i << " out of range";
  }
}

// The canvas palette is program-wide: each test here restores it afterwards.
class PaletteTest : public ::testing::Test {
 protected:
  // canvas.palette is global, so it is copied here and written back in TearDown; a test that
  // rewrites entries cannot leak them into later tests.
  void SetUp() override { std::memcpy(saved, canvas.palette, sizeof saved); }
  void TearDown() override { std::memcpy(canvas.palette, saved, sizeof saved); }
  PaletteEntry saved[256];
};

TEST_F(PaletteTest, SetEntryAndReadAsFractionsOf256) {
  // set_palette_entry returns the index it was given.
  EXPECT_EQ(set_palette_entry(200, 255, 128, 0), 200);
  EXPECT_EQ(canvas.palette[200].red, 255);
  EXPECT_EQ(canvas.palette[200].green, 128);
  EXPECT_EQ(canvas.palette[200].blue, 0);
  EXPECT_EQ(canvas.palette[200].flags, 4);
  EXPECT_EQ(set_palette_entry(0, 1, 2, 3), 0);

  float r, g, b;
  palette_entry_to_floats(200, &r, &g, &b);
  // Channels are divided by 256, not 255, so 255 reads as 255 / 256 = 0.99609375 and 128 as
  // exactly 0.5.
  EXPECT_EQ(r, 0.99609375f);
  EXPECT_EQ(g, 0.5f);
  EXPECT_EQ(b, 0.0f);

  float red[256], green[256], blue[256];
  palette_to_floats(red, green, blue);
  for (int i = 0; i < 256; i++) {
    // Multiplying by 256 is exact for a float, so each fraction must equal its byte with no
    // rounding slack.
    EXPECT_EQ(red[i] * 256.0f, float(canvas.palette[i].red)) << i;
    EXPECT_EQ(green[i] * 256.0f, float(canvas.palette[i].green)) << i;
    EXPECT_EQ(blue[i] * 256.0f, float(canvas.palette[i].blue)) << i;
  }
  // Entry 0's blue of 3 comes from the set_palette_entry call above.
  EXPECT_EQ(blue[0], 3 / 256.0f);
}

struct ByteEntry {
  const char* name;
  int index;
  int red, green, blue;
};

static void expect_entries(const ByteEntry* cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const ByteEntry& e = cases[i];
    // Only the listed entries are compared by colour, but the loop after this one checks the flags
    // of all 256 entries, so a builder must set flags on every entry.
    const PaletteEntry& p = canvas.palette[e.index];
    EXPECT_EQ(p.red, e.red) << e.name << " (entry " << e.index << ")";
    EXPECT_EQ(p.green, e.green) << e.name << " (entry " << e.index << ")";
    EXPECT_EQ(p.blue, e.blue) << e.name << " (entry " << e.index << ")";
  }
  for (int i = 0; i < 256; i++) EXPECT_EQ(canvas.palette[i].flags, 4) << "flags of entry " << i;
}

// The standard palette as this module describes it is the one canvas_open
// gives a 1-byte canvas; any other palette is told apart.
TEST_F(PaletteTest, StandardPaletteIsTheOneAOneByteCanvasOpensWith) {
  canvas_open(nullptr, 4, 4, "standard", 1, 0);
  // Stops the test if the canvas did not open, since the palette checks below would then mean
  // nothing.
  ASSERT_NE(canvas.draw_plane, nullptr);
  EXPECT_EQ(palette_is_standard(), 1);
  // Worked numbers: grey 39 is (39 - 16) * 11 = 253, and cube entry 41 is one step of 51 in red.
  const ByteEntry cases[] = {{"black", 0, 0, 0, 0},     {"index 8 black", 8, 0, 0, 0},
                             {"dark blue", 1, 0, 0, 128}, {"white", 15, 255, 255, 255},
                             {"last grey", 39, 253, 253, 253}, {"cube 41", 41, 51, 0, 0},
                             {"cube white", 255, 255, 255, 255}};
  for (const ByteEntry& e : cases) {
    uint8_t red, green, blue;
    standard_palette_colour(e.index, &red, &green, &blue);
    EXPECT_EQ(red, e.red) << e.name;
    EXPECT_EQ(green, e.green) << e.name;
    EXPECT_EQ(blue, e.blue) << e.name;
  }
  // A single channel off by one makes palette_is_standard fail, and putting it back makes it pass
  // again, so the comparison is exact per entry and not just a check done once after opening.
  set_palette_entry(255, 255, 255, 254);
  EXPECT_EQ(palette_is_standard(), 0);
  set_palette_entry(255, 255, 255, 255);
  EXPECT_EQ(palette_is_standard(), 1);
  canvas_close(0);  // blanks the colours
  EXPECT_EQ(palette_is_standard(), 0);
}

TEST_F(PaletteTest, HuePaletteEntries) {
  // 0xAA fill: an entry the builder skips stays at 170 and fails its check.
  std::memset(canvas.palette, 0xAA, sizeof canvas.palette);
  build_hue_palette(1.0f);
  // Greys 16 to 31 step by 17, so entry 23 is 7 * 17 = 119. Each ring has 6 sectors of 4 entries,
  // 24 in all, so rings start at 32, 56, 80 and 104, and entry 124 = 104 + 20 opens the last
  // sector of the half ring. The cube from 128 has 5 levels in steps of 63, so entry 133 = 128 + 5
  // is one green step and 153 = 128 + 25 is one blue step. The 125 cube entries end at 252, which
  // leaves entries 253 to 255 black.
  const ByteEntry cases[] = {
      {"half blue", 1, 0, 0, 127},
      {"dark grey basic colour", 8, 63, 63, 63},
      {"white", 15, 255, 255, 255},
      {"first grey", 16, 0, 0, 0},
      {"grey 7/15", 23, 119, 119, 119},
      {"last grey", 31, 255, 255, 255},
      {"ring 0 starts at blue", 32, 0, 0, 255},
      {"ring 0 mid-sector", 34, 127, 0, 255},
      {"ring 0 magenta", 36, 255, 0, 255},
      {"ring 0 folded t", 38, 255, 0, 127},
      {"ring 0 red", 40, 255, 0, 0},
      {"ring 0 sector 3", 46, 127, 255, 0},
      {"ring 0 sector 4", 50, 0, 255, 127},
      {"pastel ring floor", 56, 127, 127, 255},
      {"pastel ring mid", 58, 191, 127, 255},
      {"quarter ring", 80, 0, 0, 63},
      {"half ring last sector", 124, 0, 127, 127},
      {"cube black", 128, 0, 0, 0},
      {"cube red step", 129, 63, 0, 0},
      {"cube green step", 133, 0, 63, 0},
      {"cube blue step", 153, 0, 0, 63},
      {"cube white", 252, 255, 255, 255},
      {"tail black", 253, 0, 0, 0},
      {"tail black last", 255, 0, 0, 0},
  };
  expect_entries(cases, sizeof cases / sizeof cases[0]);

  // The gamma is applied as an exponent of 1 / gamma and then truncated: 0.5 becomes sqrt(0.5) *
  // 255 = 180.3, giving 180, and 0.25 becomes 0.5 * 255 = 127.5, giving 127.
  build_hue_palette(2.0f);
  const ByteEntry gamma_cases[] = {
      {"half through gamma 2", 7, 180, 180, 180},
      {"quarter through gamma 2", 8, 127, 127, 127},
      {"white stays", 252, 255, 255, 255},
  };
  expect_entries(gamma_cases, sizeof gamma_cases / sizeof gamma_cases[0]);
}

TEST_F(PaletteTest, BrightnessPaletteEntries) {
  std::memset(canvas.palette, 0xAA, sizeof canvas.palette);
  // Without inversion the entries follow reference_palette times 255, truncated, so 0.25 gives 63
  // and the cube entry (0.6, 0.8, 0.4) gives (153, 204, 102).
  build_brightness_palette(1.0f, 0);
  const ByteEntry plain[] = {
      {"reference dark grey", 8, 63, 63, 63},
      {"reference half red", 4, 127, 0, 0},
      {"reference grey 39 is full", 39, 255, 255, 255},
      {"reference grey 27", 27, 122, 122, 122},
      {"cube entry", 40 + 3 + 4 * 6 + 2 * 36, 153, 204, 102},
  };
  expect_entries(plain, sizeof plain / sizeof plain[0]);

  // Inversion flips the channel mean and keeps the differences between channels. For red (1, 0, 0)
  // the mean 1/3 becomes 2/3, so every channel rises by 1/3 to (4/3, 1/3, 1/3), and clamping gives
  // (255, 85, 85).
  build_brightness_palette(1.0f, 1);
  const ByteEntry inverted[] = {
      {"black becomes white", 0, 255, 255, 255},
      {"white becomes black", 15, 0, 0, 0},
      {"dark grey becomes light grey", 8, 191, 191, 191},
      {"red keeps its hue, clamped", 12, 255, 85, 85},
      {"mid grey stays", 7, 127, 127, 127},
  };
  expect_entries(inverted, sizeof inverted / sizeof inverted[0]);

  // Entry 194 is (0.8, 0.2, 0.8): its mean 0.6 shifts each component down by
  // 0.2, so green comes to 0.0. Worked in double, as the shift is written,
  // the rounding residue stays too small for gamma 3 to lift it to byte 1.
  build_brightness_palette(3.0f, 1);
  // After the shift, entry 194 is (0.6, 0, 0.6), and 0.6 to the power 1/3 times 255 gives 215.
  const ByteEntry inverted_gamma[] = {
      {"shift cancels a component", 194, 215, 0, 215},
      {"red cancelled, green and blue kept apart", 239, 0, 188, 237},
  };
  expect_entries(inverted_gamma, sizeof inverted_gamma / sizeof inverted_gamma[0]);
}

}  // namespace
