// Style names: parsing a family and its items into a style, and the
// operations that select, rename, clone and release the font a name matches.
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/helpers.h"
#include "font/style_names.h"
#include "font_fixture.h"

namespace {

// A font whose glyph 0 is width x height (max_width and max_height) and whose
// other glyphs are 1 x 1 placeholders.
Font* add_font(const char* name, int width, int height) {
  std::vector<uint8_t> file = {uint8_t(width), uint8_t(height)};
  file.resize(2 + size_t(width) * size_t(height), 15);
  font_parse(file.data(), int32_t(file.size()), name);
  return font_list_items[font_list.count - 1];
}

FontStyle style_of(Font* base, float width, float height, float skew, float boldness) {
  FontStyle style = default_style;
  style.base = base;
  style.width = width;
  style.height = height;
  style.skew = skew;
  style.boldness = boldness;
  return style;
}

void expect_style(const FontStyle& got, const FontStyle& want, const std::string& name) {
  EXPECT_EQ(got.base, want.base) << name;
  EXPECT_FLOAT_EQ(got.width, want.width) << name;
  EXPECT_FLOAT_EQ(got.height, want.height) << name;
  EXPECT_FLOAT_EQ(got.skew, want.skew) << name;
  EXPECT_FLOAT_EQ(got.boldness, want.boldness) << name;
  EXPECT_EQ(got.glyphs_done, want.glyphs_done) << name;
  EXPECT_EQ(got.stage, want.stage) << name;
}

using StyleNames = FontEngine;

TEST_F(StyleNames, ItemsAppliedLeftToRight) {
  Font* normal = add_font("normal", 10, 12);  // max_width 10, max_height 12; current
  add_font("other", 4, 4);
  const FontStyle loaded = normal->style;  // { normal, 1, 1, 0, 0, 512, 0 }
  auto with = [&](float width, float height, float skew, float boldness) {
    FontStyle style = style_of(normal, width, height, skew, boldness);
    style.glyphs_done = 512;
    return style;
  };
  const FontStyle unit = style_of(normal, 1, 1, 0, 0);
  const float bold_width = float(1.0 * 1.1);
  struct {
    std::string name;
    FontStyle want;
  } cases[] = {
      {"normal", loaded},
      {"NORMAL", loaded},
      {"normal:size=150%", with(1.5f, 1.5f, 0, 0)},
      {"normal:scale=24px", with(2, 2, 0, 0)},
      {"normal:size=2:size=2", with(4, 4, 0, 0)},
      {"normal:width=50%:normal", unit},
      {"normal:skew=0.2:italic", with(1, 1, float(double(0.2f) + 0.4), 0)},
      {"normal:skew=0.3:angle=45\xB0", with(1, 1, 1, 0)},
      {"normal:angle=45", with(1, 1, 45, 0)},
      {"normal:skew=50%", with(1, 1, 0.5f, 0)},
      {"normal:skew=6px", with(1, 1, 0.5f, 0)},
      {"normal:bold", with(bold_width, 1, 0, 0.05f)},
      {"normal:bold:bold", with(float(bold_width * 1.1), 1, 0, float(double(0.05f) + 0.05))},
      {"normal:black:demibold", with(1.2f, 1, 0, float(double(0.08f) + 0.03))},
      {"normal:big", with(1.5f, 1.5f, 0, 0)},
      {"normal:small", with(float(1 / 1.5), float(1 / 1.5), 0, 0)},
      {"normal:width=6px", with(0.5f, 1, 0, 0)},  // the height metric, also for the width
      {"normal:height=36px:height=2", with(1, 6, 0, 0)},
      {"normal:boldness=5px", with(1, 1, 0, 0.5f)},  // the width metric
      {"normal:boldness=0.1:boldness=10%", with(1, 1, 0, float(double(0.1f) + 0.1))},
      {"normal:Italic:BOLD", with(bold_width, 1, 0.4f, 0.05f)},
      {"normal:wobble=3:other:px", loaded},
      {"normal:size", loaded},  // a number key without "=" is ignored
      {"normal:size=", with(0, 0, 0, 0)},
      {"normal:size=2=3", with(2, 2, 0, 0)},
      {"normal: bold", loaded},  // keys are not trimmed
      {"normal::bold", with(bold_width, 1, 0, 0.05f)},
      {"normal:size=3e0kg", with(3, 3, 0, 0)},
      {":bold", style_of(normal, bold_width, 1, 0, 0.05f)},  // no family: the current font's base
      {"normal :bold", style_of(normal, bold_width, 1, 0, 0.05f)},
  };
  for (const auto& c : cases) expect_style(style_parse(c.name.c_str()), c.want, c.name);
  EXPECT_EQ(font_list.count, 2u);  // parsing built nothing
}

TEST_F(StyleNames, PixelValuesUseTheBaseMetrics) {
  add_font("normal", 10, 12);
  Font* flat = add_font("flat", 0, 0);  // glyph 0 of no size: max_width and max_height 1 from the placeholders
  ASSERT_EQ(flat->max_height, 1);
  expect_style(style_parse("flat:size=3px"), [&] {
    FontStyle style = style_of(flat, 3, 3, 0, 0);
    style.glyphs_done = 512;
    return style;
  }(), "flat");
  // A base whose metric is 0 gives no pixel unit: the item is ignored.
  Font* empty = add_font("empty", 0, 0);
  for (Glyph*& glyph : empty->glyphs) {
    glyph_free(glyph);
    glyph = glyph_alloc(0, 0, empty->pixel_bytes);
  }
  font_measure(empty);
  ASSERT_EQ(empty->max_height, 0);
  FontStyle style = style_parse("empty:size=3px:boldness=2px:skew=1px:width=2");
  EXPECT_EQ(style.width, 2.0f);
  EXPECT_EQ(style.height, 1.0f);
  EXPECT_EQ(style.boldness, 0.0f);
  EXPECT_EQ(style.skew, 0.0f);
}

TEST_F(StyleNames, FamilyLookup) {
  Font* first = add_font("twin", 3, 3);
  add_font("twin", 5, 5);  // the first listed one wins
  EXPECT_EQ(style_parse("Twin:bold").base, first);

  // A current font that is a variant: an unknown family takes its base, with the unit style.
  Font* variant = add_font("twin:width=2", 6, 3);
  variant->style = style_of(first, 2, 1, 0, 0);
  font_set_current(variant);
  expect_style(style_parse("nosuch"), style_of(first, 1, 1, 0, 0), "nosuch");
  // A variant's name never matches as a family (it holds ":").
  expect_style(style_parse("twin:width=2"), [&] {
    FontStyle style = first->style;
    style.width = 2;
    return style;
  }(), "variant name");
}

TEST_F(StyleNames, WithoutACurrentFontARandomFontGivesTheBase) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    font_engine_fresh_run();
    Font* fonts[3] = {font_build_blank("a"), font_build_blank("b"), font_build_blank("c")};
    ASSERT_EQ(current_font, nullptr);
    std::srand(seed);
    int drawn = random_index(3);
    std::srand(seed);
    FontStyle style = style_parse("z:italic");
    EXPECT_EQ(style.base, fonts[drawn]) << "seed " << seed;
    EXPECT_FLOAT_EQ(style.skew, 0.4f);
  }
}

TEST_F(StyleNames, AnEmptyStoreGetsABlankFontOfTheWholeName) {
  FontStyle style = style_parse("Serif:size=2");
  ASSERT_EQ(font_list.count, 1u);
  Font* blank = font_list_items[0];
  EXPECT_STREQ(blank->name, "Serif:size=2");
  EXPECT_EQ(current_font, nullptr);  // a blank font is never made current
  expect_style(style, style_of(blank, 2, 2, 0, 0), "blank");
  // A null name reads as the empty name: now the blank font is found at random.
  EXPECT_EQ(style_parse(nullptr).base, blank);
}

TEST_F(StyleNames, SelectByNameSkipsTheCurrentFontsOwnName) {
  Font* normal = add_font("normal", 10, 12);
  Font* variant = add_font("normal:width=2", 10, 12);
  variant->style = style_of(normal, 2, 1, 0, 0);
  variant->style.glyphs_done = 512;
  font_set_current(variant);
  // Named like the current font (case aside): nothing happens, although the
  // name parsed would ask for another style.
  FontStyle sentinel = style_of(nullptr, 7, 7, 7, 7);
  last_style_request = sentinel;
  select_style_name("NORMAL:Width=2");
  EXPECT_EQ(current_font, variant);
  EXPECT_TRUE(font_style_equal(last_style_request, sentinel));

  // Any other name goes through the style selection.
  select_style_name("normal");
  EXPECT_EQ(current_font, normal);
  select_style_name("normal:bold");
  ASSERT_NE(current_font, normal);
  EXPECT_EQ(current_font->style.base, normal);
  EXPECT_FLOAT_EQ(current_font->style.boldness, 0.05f);
  EXPECT_STREQ(current_font->name, "normal:width=1.1:boldness=0.05");
  EXPECT_EQ(current_font->style.glyphs_done, 512);
}

TEST_F(StyleNames, RenameCloneAndReleaseByName) {
  Font* normal = add_font("normal", 10, 12);
  Font* other = add_font("other", 4, 4);

  // Rename the bold variant (built for the request) and find it by its new name.
  font_rename_styled("normal:bold", "Heavy");
  ASSERT_EQ(font_list.count, 3u);
  Font* heavy = font_list_items[2];
  EXPECT_STREQ(heavy->name, "Heavy");
  EXPECT_EQ(heavy->style.base, normal);
  EXPECT_EQ(font_for_style_name("heavy"), heavy);
  EXPECT_EQ(font_list.count, 3u);

  // A clone of the bold variant becomes a base of its own.
  font_clone_styled("heavy", "Slab");
  ASSERT_EQ(font_list.count, 4u);
  Font* slab = font_list_items[3];
  EXPECT_STREQ(slab->name, "Slab");
  expect_style(slab->style, [&] {
    FontStyle style = style_of(slab, 1, 1, 0, 0);
    style.glyphs_done = heavy->style.glyphs_done;
    style.stage = heavy->style.stage;
    return style;
  }(), "clone");
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
    const Glyph* a = heavy->glyphs[i];
    const Glyph* b = slab->glyphs[i];
    ASSERT_EQ(std::vector<uint8_t>(a, a + glyph_block_size(glyph_width(a), glyph_height(a), 3)),
              std::vector<uint8_t>(b, b + glyph_block_size(glyph_width(b), glyph_height(b), 3)))
        << "glyph " << i;
  }

  font_free_styled("heavy");
  ASSERT_EQ(font_list.count, 3u);
  for (uint32_t i = 0; i < font_list.count; i++) EXPECT_NE(font_list_items[i], heavy);

  // The family of a variant's name is its base's: the base and every font
  // built from it go, the clone (its own base) and the other family stay.
  font_free_styled_family("normal:italic");
  ASSERT_EQ(font_list.count, 2u);
  for (uint32_t i = 0; i < font_list.count; i++)
    EXPECT_TRUE(font_list_items[i] == other || font_list_items[i] == slab) << font_list_items[i]->name;
}

}  // namespace
