// Styled variants: scores and choices, names, the step scheduler and each
// glyph transform. Glyph pixels are built directly in canvas byte order
// (blue, green, red in memory) rather than through the font loader.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "font/text.h"
#include "font/variants.h"

namespace {

// The synthesis clock for tests: reads 0 for a set number of readings, then
// lies past the deadline.
long readings_left;
long readings_taken;
long double stepping_clock() {
  readings_taken++;
  if (readings_left > 0) {
    readings_left--;
    return 0.0L;
  }
  return 1e100L;
}

class Variants : public FontEngine {
 protected:
  void SetUp() override {
    FontEngine::SetUp();
    variants_reset();
    synth_clock = synth_clock_ticks;
  }
  void TearDown() override {
    synth_clock = synth_clock_ticks;
    variants_reset();
    FontEngine::TearDown();
  }
  // Lets synthesis read the clock `steps` times below the deadline. Every
  // visit of a font is a step and reads the clock, complete fonts included.
  static void allow_steps(long steps) {
    synth_clock = stepping_clock;
    readings_left = steps;
    readings_taken = 0;
  }
};

const int CLEAR = -1;

// A glyph from grey levels (CLEAR for transparent) at the given pixel size:
// three equal bytes, or the level itself as a palette index.
Glyph* make_glyph(int width, int height, const std::vector<int>& levels, int pixel_bytes) {
  Glyph* glyph = glyph_alloc(width, height, pixel_bytes);
  uint8_t* p = glyph_pixels(glyph);
  for (size_t i = 0; i < levels.size(); i++) {
    if (pixel_bytes == 1) {
      p[i] = levels[i] == CLEAR ? GLYPH_CLEAR_INDEX : uint8_t(levels[i]);
    } else if (levels[i] == CLEAR) {
      p[3 * i] = 86;
      p[3 * i + 1] = 52;
      p[3 * i + 2] = 18;
    } else {
      p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(levels[i]);
    }
  }
  return glyph;
}

void set_glyph(Font* font, int g, int width, int height, const std::vector<int>& levels) {
  glyph_free(font->glyphs[g]);
  font->glyphs[g] = make_glyph(width, height, levels, font->pixel_bytes);
}

// A base font of 1 x 1 placeholders whose glyph 0 is a solid white block of
// the given size, so max_width and max_height are that size.
Font* make_base(const char* name, int max_width = 10, int max_height = 12) {
  Font* font = font_build_blank(name);
  set_glyph(font, 0, max_width, max_height, std::vector<int>(size_t(max_width * max_height), 255));
  font_measure(font);
  return font;
}

struct GlyphPicture {
  int width;
  int height;
  std::vector<int> levels;  // grey level or palette index per pixel, CLEAR for transparent
  bool operator==(const GlyphPicture& o) const {
    return width == o.width && height == o.height && levels == o.levels;
  }
};

std::ostream& operator<<(std::ostream& out, const GlyphPicture& picture) {
  out << picture.width << " x " << picture.height << ":";
  for (size_t i = 0; i < picture.levels.size(); i++)
    out << (i % size_t(picture.width ? picture.width : 1) ? " " : "\n  ") << picture.levels[i];
  return out;
}

// Reads a glyph back. 3-byte pixels that are not transparent must be grey
// (three equal bytes); anything else is reported as -2.
GlyphPicture picture(const Font* font, int g) {
  const Glyph* glyph = font->glyphs[g];
  GlyphPicture result{glyph_width(glyph), glyph_height(glyph), {}};
  const uint8_t* p = glyph_pixels(glyph);
  for (int i = 0; i < result.width * result.height; i++) {
    if (font->pixel_bytes == 1) {
      result.levels.push_back(p[i] == GLYPH_CLEAR_INDEX ? CLEAR : p[i]);
    } else {
      const uint8_t* q = p + 3 * i;
      if (q[0] == 86 && q[1] == 52 && q[2] == 18)
        result.levels.push_back(CLEAR);
      else
        result.levels.push_back(q[0] == q[1] && q[1] == q[2] ? q[0] : -2);
    }
  }
  return result;
}

std::vector<int> row_of(const GlyphPicture& picture, int y) {
  return std::vector<int>(picture.levels.begin() + y * picture.width,
                          picture.levels.begin() + (y + 1) * picture.width);
}

FontStyle style_of(Font* base) {
  FontStyle style = default_style;
  style.base = base;
  return style;
}

// --- scores and choices ------------------------------------------------------------

TEST_F(Variants, StyleScores) {
  Font* base = make_base("base", 10, 12);
  Font* tiny = make_base("tiny", 1, 1);
  struct Case {
    const char* name;
    Font* base;
    float width, height, boldness, skew;
    float expected;
  } cases[] = {
      {"same style", base, 1, 1, 0, 0, 1.0f},
      // Pixel measure 0.8 beats the ratio measure ln 1.04 / ln 1.05 = 0.80.
      {"width 1.04", base, 1.04f, 1, 0, 0, 0.6f},
      // Ratio measure 2.139 beats the pixel measure 2.2.
      {"width 1.11", base, 1.11f, 1, 0, 0, 1.0f - 0.5f * float(std::log(1.11) / std::log(1.05))},
      {"height 1.04", base, 1, 1.04f, 0, 0, 1.0f - 0.5f * float(std::log(1.04) / std::log(1.05))},
      {"boldness 0.01", base, 1, 1, 0.01f, 0, 0.5f},
      {"boldness 0.02", base, 1, 1, 0.02f, 0, 0.0f},
      {"skew 0.025", base, 1, 1, 0, 0.025f, 0.5f},
      // On a one-pixel font a large ratio changes few pixels: 0.4 units.
      {"small font, width 1.2", tiny, 1.2f, 1, 0, 0, 0.8f},
  };
  for (const Case& c : cases) {
    FontStyle request = style_of(c.base);
    request.width = c.width;
    request.height = c.height;
    request.boldness = c.boldness;
    request.skew = c.skew;
    // Progress fields play no part.
    request.glyphs_done = 7;
    request.stage = 2;
    EXPECT_NEAR(style_score(request, c.base->style), c.expected, 1e-5) << c.name;
  }
  // Exactly 0, in single precision: a boldness step of 0.02 is one whole unit.
  FontStyle bold = style_of(base);
  bold.boldness = 0.02f;
  EXPECT_EQ(style_score(bold, base->style), 0.0f);

  // Another base scores -1000, however close the other fields.
  EXPECT_EQ(style_score(style_of(tiny), base->style), -1000.0f);
  EXPECT_EQ(style_score(style_of(base), tiny->style), -1000.0f);
}

TEST_F(Variants, ChoosingOrBuilding) {
  struct Case {
    const char* name;
    float width, boldness;
    bool builds;
    const char* variant_name;
  } cases[] = {
      {"request equal to the base style", 1, 0, false, nullptr},
      {"width 1.04 scores 0.6", 1.04f, 0, false, nullptr},
      {"width 1.11 scores below 0", 1.11f, 0, true, "base:width=1.11"},
      {"boldness 0.01 scores 0.5", 1, 0.01f, false, nullptr},
      {"boldness 0.02 scores exactly 0", 1, 0.02f, true, "base:boldness=0.02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    font_engine_fresh_run();
    Font* base = make_base("base");
    FontStyle request = style_of(base);
    request.width = c.width;
    request.boldness = c.boldness;
    Font* found = font_variant(request);
    if (!c.builds) {
      EXPECT_EQ(found, base);
      EXPECT_EQ(font_list.count, 1u);
      continue;
    }
    ASSERT_NE(found, base);
    ASSERT_EQ(font_list.count, 2u);
    EXPECT_EQ(font_list_items[1], found);
    EXPECT_STREQ(found->name, c.variant_name);
    EXPECT_EQ(found->style.base, base);
    EXPECT_EQ(found->style.width, c.width);
    EXPECT_EQ(found->style.boldness, c.boldness);
    EXPECT_EQ(found->style.glyphs_done, 512);
    EXPECT_EQ(found->style.stage, 0);
    // The same request again finds the finished variant.
    EXPECT_EQ(font_variant(request), found);
    EXPECT_EQ(font_list.count, 2u);
  }
}

TEST_F(Variants, EqualScoresGoToTheHighestIndex) {
  Font* base = make_base("base");
  Font* copy = font_clone(base);
  ASSERT_EQ(font_list_items[1], copy);
  EXPECT_EQ(font_variant(style_of(base)), copy);
}

TEST_F(Variants, ForeignBasesAreNeverChosen) {
  Font* latin = make_base("latin");
  Font* greek = make_base("greek");
  // A finished width-2 variant of latin...
  FontStyle wide = style_of(latin);
  wide.width = 2;
  Font* latin_wide = font_variant(wide);
  ASSERT_NE(latin_wide, latin);
  // ...is no answer to the same style on greek.
  wide.base = greek;
  Font* greek_wide = font_variant(wide);
  EXPECT_NE(greek_wide, latin_wide);
  EXPECT_NE(greek_wide, greek);
  EXPECT_EQ(greek_wide->style.base, greek);
  EXPECT_STREQ(greek_wide->name, "greek:width=2");
}

TEST_F(Variants, VariantGlyphsComeFromTheirOwnBase) {
  // The best complete match may belong to another family when the request is
  // far from everything of its own (boldness 25 scores about -1249 against
  // its base, below the -1000 of a foreign font): the variant is then copied
  // from that font, but its glyphs are rebuilt from the request's base.
  Font* other = make_base("other", 4, 4);
  Font* own = make_base("own", 2, 1);
  for (int g = 0; g < 512; g++) set_glyph(own, g, 2, 1, {255, CLEAR});
  font_measure(own);
  FontStyle request = style_of(own);
  request.boldness = 25;
  Font* variant = font_variant(request);
  ASSERT_NE(variant, own);
  EXPECT_EQ(variant->style.base, own);
  EXPECT_STREQ(variant->name, "other:boldness=25");
  (void)other;
  // Glyph 0, built first, is emboldened on the copied max_width 4: a spread
  // of 100 columns turns the one ink pixel of own's glyph into a solid run of
  // 101, and the clean stage crops the empty column after it.
  EXPECT_EQ(picture(variant, 0), (GlyphPicture{101, 1, std::vector<int>(101, 255)}));
}

TEST_F(Variants, RequestWithoutABase) {
  EXPECT_EQ(font_variant(default_style), nullptr);  // empty store
  Font* base = make_base("base");
  FontStyle request = default_style;
  request.width = 2;
  Font* variant = font_variant(request);
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->style.base, base);
  EXPECT_EQ(variant->style.glyphs_done, 512);
  // Doubled to 21 columns; the last one holds no ink and is cropped.
  EXPECT_EQ(glyph_width(variant->glyphs[0]), 20);
}

// --- names ----------------------------------------------------------------------------

TEST_F(Variants, NamesInSuffixOrder) {
  Font* base = make_base("Serif");
  struct Case {
    float width, height, boldness, skew;
    const char* name;
  } cases[] = {
      {2, 2, 0.1f, 0.3f, "Serif:width=2:height=2:boldness=0.1:skew=0.3"},
      {1, 0.5f, 0, -0.25f, "Serif:height=0.5:skew=-0.25"},
      {1, 1, -0.1f, 0, "Serif:boldness=-0.1"},
  };
  for (const Case& c : cases) {
    FontStyle request = style_of(base);
    request.width = c.width;
    request.height = c.height;
    request.boldness = c.boldness;
    request.skew = c.skew;
    Font* variant = font_variant(request);
    ASSERT_NE(variant, base);
    EXPECT_STREQ(variant->name, c.name);
  }
  EXPECT_EQ(font_exists("serif:width=2"), 1);
}

TEST_F(Variants, LongNamesAreCutToTheBuffer) {
  for (size_t length : {size_t(990), size_t(5000)}) {
    font_engine_fresh_run();
    std::string family(length, 'f');
    Font* base = make_base(family.c_str());
    FontStyle request = style_of(base);
    request.width = 2;
    request.skew = 0.5f;
    Font* variant = font_variant(request);
    std::string expected = family + ":width=2:skew=0.5";
    expected.resize(999);
    EXPECT_EQ(std::string(variant->name), expected) << length;
  }
}

// --- scheduler -------------------------------------------------------------------------

TEST_F(Variants, CompleteFontsNeedNoWork) {
  Font* base = make_base("base");
  allow_steps(1000);
  variants_synthesise();
  EXPECT_EQ(readings_taken, 1);
  EXPECT_EQ(base->style.glyphs_done, 512);
}

TEST_F(Variants, StepsStopAtTheDeadlineAndResume) {
  Font* base = make_base("base");
  for (int g = 0; g < 512; g++) set_glyph(base, g, 4, 1, {255, 255, 255, 255});
  font_measure(base);
  FontStyle request = style_of(base);
  request.width = 2;

  allow_steps(0);
  Font* variant = font_variant(request);
  ASSERT_NE(variant, base);
  EXPECT_EQ(variant->style.glyphs_done, 0);
  EXPECT_EQ(variant->style.stage, 0);

  // The visits alternate between the base (index 0, where the cursor still
  // stands) and the variant. Four stages per glyph: glyphs 0, 81 and 162 in
  // that order, then the copy of glyph 243 and its scaling.
  allow_steps(2 * (4 * 3 + 1));
  variants_synthesise();
  EXPECT_EQ(readings_taken, 2 * (4 * 3 + 1) + 1);
  EXPECT_EQ(variant->style.glyphs_done, 3);
  EXPECT_EQ(variant->style.stage, 1);
  for (int g : {0, 81, 162}) EXPECT_EQ(glyph_width(variant->glyphs[g]), 8) << g;
  EXPECT_EQ(glyph_width(variant->glyphs[243]), 9);  // scaled, not yet cleaned
  EXPECT_EQ(glyph_width(variant->glyphs[1]), 4);    // as copied
  EXPECT_EQ(glyph_height(variant->glyphs[1]), 1);

  allow_steps(100000);
  variants_synthesise();
  EXPECT_EQ(variant->style.glyphs_done, 512);
  for (int g = 0; g < 512; g++) ASSERT_EQ(glyph_width(variant->glyphs[g]), 8) << g;
}

TEST_F(Variants, FontsAreMeasuredEvery32Glyphs) {
  Font* base = make_base("base", 10, 12);
  FontStyle request = style_of(base);
  request.width = 2;
  request.height = 2;
  allow_steps(0);
  Font* variant = font_variant(request);
  // Glyph 0 is built first; the metrics follow only at 32 finished glyphs.
  // Every second visit is the base's.
  allow_steps(2 * 31 * 4);
  variants_synthesise();
  ASSERT_EQ(variant->style.glyphs_done, 31);
  EXPECT_EQ(variant->max_width, 10);
  EXPECT_EQ(variant->max_height, 12);
  allow_steps(2 * 4);
  variants_synthesise();
  ASSERT_EQ(variant->style.glyphs_done, 32);
  EXPECT_EQ(variant->max_width, glyph_width(variant->glyphs[0]));
  EXPECT_EQ(variant->max_height, glyph_height(variant->glyphs[0]));
  EXPECT_GT(variant->max_width, 10);
}

TEST_F(Variants, IncompleteFontsTakeTurns) {
  Font* base = make_base("base");
  FontStyle request = style_of(base);
  allow_steps(0);
  request.width = 2;
  Font* wide = font_variant(request);
  request.width = 0.5f;
  Font* narrow = font_variant(request);
  ASSERT_EQ(font_list.count, 3u);
  // Nine readings: one step on each of the three fonts, three times over.
  variants_reset();
  allow_steps(9);
  variants_synthesise();
  EXPECT_EQ(wide->style.stage, 3);
  EXPECT_EQ(narrow->style.stage, 3);
  EXPECT_EQ(synth_cursor, 0);
}

// --- transforms --------------------------------------------------------------------------

TEST_F(Variants, IntensityReadsCanvasByteOrder) {
  // Weights 3 red, 5 green, 2 blue; red is the third byte.
  const uint8_t pixels[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 86, 52, 18, 51, 51, 51};
  float* map = glyph_intensity(pixels, 5, 1, 3);
  EXPECT_FLOAT_EQ(map[0], 0.3f);
  EXPECT_FLOAT_EQ(map[1], 0.5f);
  EXPECT_FLOAT_EQ(map[2], 0.2f);
  EXPECT_EQ(map[3], 0.0f);
  EXPECT_FLOAT_EQ(map[4], 0.2f);
  std::free(map);

  open_canvas(1);
  const uint8_t indices[] = {15, 255, 41, 0};  // white, clear, cube red 51, black
  map = glyph_intensity(indices, 2, 2, 1);
  EXPECT_FLOAT_EQ(map[0], 1.0f);
  EXPECT_EQ(map[1], 0.0f);
  EXPECT_FLOAT_EQ(map[2], 0.06f);
  EXPECT_EQ(map[3], 0.0f);
  std::free(map);
}

TEST_F(Variants, ScaledSizes) {
  struct Case {
    const char* name;
    float sx, sy;
    int width, height;
  } cases[] = {
      {"enlarge 1.5", 1.5f, 1.5f, 16, 16},
      {"reduce 0.5", 0.5f, 0.5f, 6, 6},
      {"enlarge 1.1 (11.0000002 floors to 11)", 1.1f, 1.1f, 12, 12},
      // Enlarging first gives 21 x 11, then 22 x 6; the other order would
      // give 11 x 6, then 23 x 7.
      {"2 across, 0.5 down", 2.0f, 0.5f, 22, 6},
      {"0.5 across, 2 down", 0.5f, 2.0f, 6, 22},
      {"held to the 255 a glyph can have", 100.0f, 30.0f, 255, 255},
      {"zero", 0.0f, 0.0f, 1, 1},
      {"a negative factor leaves the glyph alone", -1.0f, 2.0f, 10, 10},
      {"not a number leaves the glyph alone", std::nanf(""), 1.0f, 10, 10},
  };
  for (const Case& c : cases) {
    font_engine_fresh_run();
    Font* font = make_base("base", 10, 10);
    glyph_scale(font, 0, c.sx, c.sy);
    EXPECT_EQ(glyph_width(font->glyphs[0]), c.width) << c.name;
    EXPECT_EQ(glyph_height(font->glyphs[0]), c.height) << c.name;
  }
}

TEST_F(Variants, ReducedDigitsAreBrightened) {
  // A 4 x 2 glyph, left half at 0.8, right half at 0.2: halved, the two
  // accumulated pixels stand at 1 : 0.25. Digits and glyphs 256-383 get the
  // 5/9 power: 0.25^(5/9) = 0.463, byte 118; glyph 65 keeps 0.25, byte 63.
  struct Case {
    int g;
    int second;
  } cases[] = {{48, 118}, {57, 118}, {300, 118}, {65, 63}, {47, 63}, {384, 63}};
  for (const Case& c : cases) {
    font_engine_fresh_run();
    Font* font = font_build_blank("base");
    set_glyph(font, c.g, 4, 2, {204, 204, 51, 51, 204, 204, 51, 51});
    glyph_scale(font, c.g, 0.5f, 0.5f);
    EXPECT_EQ(picture(font, c.g), (GlyphPicture{3, 2, {255, c.second, 0, 0, 0, 0}})) << c.g;
  }
}

TEST_F(Variants, EnlargedEdgesAreSupersampled) {
  // A solid 4 x 4 glyph doubled. Across its middle row the mask is inside for
  // columns 0-7; column 7 is an edge whose nine samples all lie inside, and
  // column 8 one whose samples all lie outside. A fully covered edge pixel
  // and an untouched inside pixel must both come out at full intensity.
  for (int depth : {0, 1}) {
    SCOPED_TRACE(depth);
    font_engine_fresh_run();
    if (depth) open_canvas(1);
    Font* font = font_build_blank("base");
    int white = depth ? 15 : 255;
    set_glyph(font, 0, 4, 4, std::vector<int>(16, white));
    glyph_scale(font, 0, 2.0f, 2.0f);
    GlyphPicture big = picture(font, 0);
    ASSERT_EQ(big.width, 9);
    ASSERT_EQ(big.height, 9);
    std::vector<int> middle = depth ? std::vector<int>{15, 15, 15, 15, 15, 15, 15, 39, 16}
                                    : std::vector<int>{255, 255, 255, 255, 255, 255, 255, 255, 0};
    EXPECT_EQ(row_of(big, 4), middle) << big;
    for (int level : big.levels) EXPECT_NE(level, -2);
  }
}

TEST_F(Variants, EmboldenAndThin) {
  // max_width 10: boldness 0.15 spreads 1.5 columns, kernel 0.5, 1, 1.
  struct Case {
    const char* name;
    float amount;
    int width;
    std::vector<int> row;
    std::vector<int> expected;
  } cases[] = {
      {"one pixel takes the kernel", 0.15f, 3, {255, 0, 0}, {127, 255, 255, 0, 0}},
      {"overlaps saturate", 0.15f, 3, {255, 255, 0}, {127, 255, 255, 255, 0}},
      {"half a pixel of ink", 0.15f, 1, {127}, {63, 127, 127}},
      {"thinning a solid run loses a column", -0.15f, 5, {255, 255, 255, 255, 255}, {255, 255, 255, 127}},
      {"whole kernel, 0.2", 0.2f, 2, {255, 0}, {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    font_engine_fresh_run();
    Font* font = make_base("base", 10, 1);
    set_glyph(font, 1, c.width, 1, c.row);
    glyph_embolden(font, 1, c.amount);
    EXPECT_EQ(picture(font, 1), (GlyphPicture{int(c.expected.size()), 1, c.expected})) << c.name;
  }
}

TEST_F(Variants, SkewLeansRowsByTheirHeight) {
  // A one-column glyph of ten rows: 0.3 widens it by floor(2.7 + 0.75) = 3.
  // The top row moves 2.7 columns (0.3 of its ink in column 2, 0.7 in
  // column 3), the bottom row not at all; -0.3 the other way round.
  for (float amount : {0.3f, -0.3f}) {
    font_engine_fresh_run();
    Font* font = make_base("base");
    set_glyph(font, 1, 1, 10, std::vector<int>(10, 255));
    glyph_skew(font, 1, amount);
    GlyphPicture leaned = picture(font, 1);
    ASSERT_EQ(leaned.width, 4) << amount;
    ASSERT_EQ(leaned.height, 10) << amount;
    std::vector<int> moved = {0, 0, 76, 179};
    std::vector<int> still = {255, 0, 0, 0};
    EXPECT_EQ(row_of(leaned, amount > 0 ? 0 : 9), moved) << amount;
    EXPECT_EQ(row_of(leaned, amount > 0 ? 9 : 0), still) << amount;
  }
}

TEST_F(Variants, CleanCropsButKeepsTheTopRow) {
  const int _ = 0;
  struct Case {
    const char* name;
    int width, height;
    std::vector<int> levels;
    GlyphPicture expected;
  } cases[] = {
      {"empty top rows stay, empty bottom rows and side columns go",
       5,
       6,
       {_, _, _, _, _,  //
        _, _, _, _, _,  //
        _, _, _, _, _,  //
        _, _, 200, _, _,  //
        51, _, 255, 100, _,  //
        _, _, _, _, _},
       {2, 5, {CLEAR, CLEAR, CLEAR, CLEAR, CLEAR, CLEAR, 200, CLEAR, 255, 100}}},
      {"a wholly faint glyph keeps its size", 2, 2, {_, 63, 10, 0}, {2, 2, {CLEAR, CLEAR, CLEAR, CLEAR}}},
      {"down to one pixel", 3, 3, {128, _, _, _, _, _, _, _, _}, {1, 1, {128}}},
      {"ink at the bottom keeps the rows above", 3, 3, {_, _, _, _, _, _, _, _, 128}, {1, 3, {CLEAR, CLEAR, 128}}},
  };
  for (const Case& c : cases) {
    font_engine_fresh_run();
    Font* font = font_build_blank("base");
    set_glyph(font, 1, c.width, c.height, c.levels);
    glyph_clean(font, 1, 0.25f);
    EXPECT_EQ(picture(font, 1), c.expected) << c.name;
  }
}

TEST_F(Variants, EqualisedDigitsAreCentred) {
  Font* font = font_build_blank("base");
  for (int g = '0'; g <= '9'; g++) set_glyph(font, g, 3, 1, {10, 20, 30});
  set_glyph(font, '4', 5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  font_equalise_digits(font);
  for (int g = '0'; g <= '9'; g++) {
    if (g == '4') continue;
    // Old column x - 1 (3 div 2 - 5 div 2 = -1).
    EXPECT_EQ(picture(font, g), (GlyphPicture{5, 1, {CLEAR, 10, 20, 30, CLEAR}})) << char(g);
  }
  EXPECT_EQ(picture(font, '4'), (GlyphPicture{5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
  // Re-framing smaller takes the middle.
  glyph_recentre(font, '4', 3, 1);
  EXPECT_EQ(picture(font, '4'), (GlyphPicture{3, 1, {7, 8, 9}}));
}

TEST_F(Variants, WidenedGlyphsAreHeldTo255Columns) {
  Font* font = make_base("base", 200, 10);
  set_glyph(font, 1, 200, 10, std::vector<int>(2000, 255));
  glyph_embolden(font, 1, 1.0f);  // 200 more columns
  EXPECT_EQ(glyph_width(font->glyphs[1]), 255);
  set_glyph(font, 2, 200, 10, std::vector<int>(2000, 255));
  glyph_skew(font, 2, 20.0f);  // 180 more columns
  EXPECT_EQ(glyph_width(font->glyphs[2]), 255);
  GlyphPicture leaned = picture(font, 2);
  EXPECT_EQ(row_of(leaned, 9)[0], 255);
  set_glyph(font, 3, 200, 10, std::vector<int>(2000, 255));
  glyph_embolden(font, 3, -5.0f);  // thinned away
  EXPECT_EQ(picture(font, 3), (GlyphPicture{1, 10, std::vector<int>(10, 0)}));
  // A glyph without rows has no height to lean over: it keeps its width
  // (the widening formula would give floor(0.75 - |s|) < 0 columns).
  for (float amount : {2.0f, -INFINITY}) {
    set_glyph(font, 4, 3, 0, {});
    glyph_skew(font, 4, amount);
    EXPECT_EQ(picture(font, 4), (GlyphPicture{3, 0, {}})) << amount;
  }
}

// --- pixel sizes -----------------------------------------------------------------------

TEST_F(Variants, FontsKeepTheirPixelSizeAcrossADepthChange) {
  // Loaded before any canvas: 3-byte glyphs. Then a 1-byte canvas opens and
  // a variant is made: its glyphs are built and read at 3 bytes, never at
  // the depth in force (the sanitizer build catches a block read too far).
  Font* base = make_base("base", 4, 4);
  open_canvas(1);
  FontStyle request = style_of(base);
  request.width = 2;
  request.boldness = 0.1f;
  request.skew = 0.2f;
  Font* variant = font_variant(request);
  ASSERT_NE(variant, base);
  EXPECT_EQ(variant->pixel_bytes, 3);
  for (int g = 0; g < 512; g++)
    for (int level : picture(variant, g).levels) ASSERT_NE(level, -2) << g;
  GlyphPicture g0 = picture(variant, 0);
  EXPECT_EQ(g0.height, 4);  // the empty extra row of the scaling is cropped
  EXPECT_NE(std::count(g0.levels.begin(), g0.levels.end(), 255), 0);
  size_t expected = sizeof(DynArray) + size_t(font_list.capacity) * font_list.element_size;
  for (uint32_t i = 0; i < font_list.count; i++) {
    const Font* font = font_list_items[i];
    expected += sizeof(Font) + std::strlen(font->name);
    for (int g = 0; g < 512; g++)
      expected += 2 + size_t(glyph_width(font->glyphs[g])) * size_t(glyph_height(font->glyphs[g])) * 3;
  }
  EXPECT_EQ(font_store_size(), expected);
}

TEST_F(Variants, CopiesBetweenPixelSizesGoThroughIntensity) {
  open_canvas(1);
  Font* indexed = font_build_blank("indexed");
  set_glyph(indexed, 5, 3, 1, {15, 255, 41});  // white, clear, cube red 51
  canvas_close(0);
  Font* coloured = font_build_blank("coloured");
  ASSERT_EQ(indexed->pixel_bytes, 1);
  ASSERT_EQ(coloured->pixel_bytes, 3);
  open_canvas(1);  // the index palette for reading the 1-byte glyph
  glyph_copy_from_base(indexed, 5, coloured);
  // 0.06 * 255.9 = 15.35
  EXPECT_EQ(picture(coloured, 5), (GlyphPicture{3, 1, {255, CLEAR, 15}}));

  set_glyph(coloured, 6, 2, 1, {255, CLEAR});
  glyph_copy_from_base(coloured, 6, indexed);
  // Full intensity on the grey ramp: 16 + 23.
  EXPECT_EQ(picture(indexed, 6), (GlyphPicture{2, 1, {39, CLEAR}}));
}

TEST_F(Variants, CloneIsADeepCopy) {
  Font* base = make_base("base", 3, 2);
  Font* copy = font_clone(base);
  ASSERT_EQ(font_list.count, 2u);
  EXPECT_NE(copy->name, base->name);
  EXPECT_STREQ(copy->name, "base");
  EXPECT_TRUE(font_style_equal(copy->style, base->style));
  EXPECT_EQ(copy->max_width, 3);
  EXPECT_EQ(copy->max_height, 2);
  EXPECT_EQ(copy->cell_width, base->cell_width);
  EXPECT_EQ(copy->pixel_bytes, base->pixel_bytes);
  EXPECT_NE(copy->glyphs[0], base->glyphs[0]);
  EXPECT_EQ(picture(copy, 0), picture(base, 0));
  // The copy's glyphs are its own: replacing the base's changes nothing.
  set_glyph(base, 0, 1, 1, {7});
  EXPECT_EQ(picture(copy, 0), (GlyphPicture{3, 2, std::vector<int>(6, 255)}));
}

// Releasing a base releases every font built on it (a variant, a partly built
// one, a font whose base is that variant), so nothing is left
// that would read the freed base: measuring and drawing with what is current,
// synthesis and choosing a font all go on (the sanitizer build checks every
// read). A variant released alone leaves its base and siblings.
TEST_F(Variants, ReleasingABaseReleasesTheFontsBuiltOnIt) {
  open_canvas(3);
  Font* base = make_base("base");
  Font* other = make_base("other", 3, 4);
  FontStyle wide = style_of(base);
  wide.width = 2.0f;
  Font* variant = font_variant(wide);
  FontStyle on_variant = style_of(variant);
  on_variant.skew = 0.3f;
  Font* derived = font_variant(on_variant);
  ASSERT_EQ(derived->style.base, variant);
  FontStyle slim = style_of(base);
  slim.width = 0.5f;
  Font* sibling = font_variant(slim);
  font_free(sibling);
  EXPECT_EQ(font_list.count, 4u);
  allow_steps(10);
  FontStyle bold = style_of(base);
  bold.boldness = 0.5f;
  Font* unfinished = font_variant(bold);
  ASSERT_LT(unfinished->style.glyphs_done, FONT_GLYPH_COUNT);
  synth_clock = synth_clock_ticks;
  ASSERT_EQ(font_list.count, 5u);

  font_set_current(variant);
  font_free(base);
  text_width("A");
  draw_text(0, 0, 0, "A", 0xFFFFFF);
  variants_synthesise();
  FontStyle other_wide = style_of(other);
  other_wide.width = 2.0f;
  Font* built = font_variant(other_wide);

  EXPECT_EQ(current_font, other);
  ASSERT_EQ(font_list.count, 2u);
  EXPECT_TRUE(font_list_items[0] == other || font_list_items[1] == other);
  EXPECT_EQ(built->style.base, other);
  for (uint32_t i = 0; i < font_list.count; i++) EXPECT_EQ(font_list_items[i]->style.base, other);
}

// A blank font built under a base's name replaces the base, and its variants
// go with it.
TEST_F(Variants, BuildingABlankOverABaseReleasesItsVariants) {
  Font* base = make_base("base");
  FontStyle wide = style_of(base);
  wide.width = 2.0f;
  font_variant(wide);
  font_set_current(base);
  Font* blank = font_build_blank("base");
  ASSERT_EQ(font_list.count, 1u);
  EXPECT_EQ(font_list_items[0], blank);
  EXPECT_EQ(current_font, nullptr);  // a blank font is never made current
}

// Seeded random glyphs and parameters, extremes included, through every
// transform and through whole variants: no block is read or written out of
// bounds (the sanitizer build checks), sizes stay within a glyph's 255, and
// every pixel written is grey or transparent.
TEST_F(Variants, RandomGlyphsAndExtremeParameters) {
  const float extremes[] = {0.0f,  0.3f,  1.0f,   1.5f,     2.7f,     -0.5f,         -3.0f,
                            1e6f,  -1e6f, 1e-30f, INFINITY, -INFINITY, std::nanf(""), 300.0f};
  std::mt19937 random(20261215);
  auto pick = [&] { return extremes[random() % (sizeof extremes / sizeof extremes[0])]; };
  auto check_font = [](const Font* font, const char* what) {
    for (int g = 0; g < 512; g++) {
      GlyphPicture p = picture(font, g);
      for (int level : p.levels) {
        if (font->pixel_bytes == 1)
          ASSERT_TRUE(level == CLEAR || level <= 39) << what << " glyph " << g << " index " << level;
        else
          ASSERT_NE(level, -2) << what << " glyph " << g;
      }
    }
  };
  for (int round = 0; round < 120; round++) {
    font_engine_fresh_run();
    variants_reset();
    if (round % 2) open_canvas(1);
    Font* font = font_build_blank("random");
    for (int g = 0; g < 512; g++) set_glyph(font, g, 1, 1, {round % 2 ? 15 : 255});
    for (int g : {0, 48, 65, 300}) {
      int w = random() % 4 ? int(random() % 16) : 0;
      int h = random() % 4 ? int(random() % 16) : 0;
      std::vector<int> levels(size_t(w * h));
      // Greys on 3-byte fonts; on 1-byte ones black, white and the grey ramp.
      for (int& level : levels)
        level = random() % 3 == 0 ? CLEAR : (round % 2 ? int(random() % 40) : int(random() % 256));
      set_glyph(font, g, w, h, levels);
    }
    font_measure(font);
    if (round % 6 == 0) {
      // Scales that stay small here: 512 glyphs of 255 x 255 would only make
      // the test slow (the single transforms below take the large ones).
      const float scales[] = {std::nanf(""), -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.0f};
      FontStyle request = style_of(font);
      request.width = scales[random() % 7];
      request.height = scales[random() % 7];
      request.boldness = pick();
      request.skew = pick();
      Font* variant = font_variant(request);
      ASSERT_NE(variant, nullptr);
      EXPECT_EQ(variant->style.glyphs_done, 512);
      check_font(variant, "variant");
      continue;
    }
    for (int step = 0; step < 6; step++) {
      int g = std::vector<int>{0, 48, 65, 300}[random() % 4];
      switch (random() % 6) {
        case 0: glyph_scale(font, g, pick(), pick()); break;
        case 1: glyph_embolden(font, g, pick()); break;
        case 2: glyph_skew(font, g, pick()); break;
        case 3: glyph_clean(font, g, pick()); break;
        case 4: glyph_recentre(font, g, int(random() % 300) - 20, int(random() % 300) - 20); break;
        default: font_equalise_digits(font); break;
      }
    }
    check_font(font, "transformed");
  }
}

}  // namespace
