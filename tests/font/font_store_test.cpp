// The font store: reading and writing the font file, the current font, the
// releases and the look-ups.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "font_fixture.h"
#include "core/helpers.h"
#include "raster/colour.h"
#include "raster/paint.h"
#include "tests/common/nonregular_files.h"

namespace {

using FontStore = FontEngine;

// One font-file record.
void add_record(std::vector<uint8_t>* file, int width, int height, const std::vector<uint8_t>& pixels) {
  // Width and height take one byte each, so values above 255 wrap. The pixels carry no count of
  // their own: the reader finds a record's length only from width × height, and a short pixel list
  // shifts every later record.
  file->push_back(uint8_t(width));
  file->push_back(uint8_t(height));
  file->insert(file->end(), pixels.begin(), pixels.end());
}

// Parses from memory under the given name and returns the last entry of font_list, which is the
// font that font_parse has just appended.
Font* parse(const std::vector<uint8_t>& bytes, const char* name) {
  font_parse(bytes.data(), int32_t(bytes.size()), name);
  return font_list_items[font_list.count - 1];
}

// Glyph i of a font as its whole block, sized by the font's own pixel size.
std::vector<uint8_t> glyph_bytes(const Font* font, int i) {
  // A block is the two header bytes (width, height) followed by width × height pixels of
  // font->pixel_bytes each. For example, a 1×1 glyph in a 3-byte store is 5 bytes, {1, 1, blue,
  // green, red}. Sizing by the font rather than the canvas keeps the copy inside the block after a
  // depth change.
  const Glyph* glyph = font->glyphs[i];
  return std::vector<uint8_t>(glyph, glyph + glyph_block_size(glyph_width(glyph), glyph_height(glyph), font->pixel_bytes));
}

// Compares pointers only, so it can be used after releases without dereferencing a freed font.
bool listed(const Font* font) {
  return std::find(font_list_items, font_list_items + font_list.count, font) != font_list_items + font_list.count;
}

// A newly made font is its own style base, at unit width and height with no skew or boldness, and
// has all 512 glyphs done at stage 0.
void expect_complete_style(const Font* font) {
  EXPECT_EQ(font->style.base, font);
  EXPECT_EQ(font->style.width, 1.0f);
  EXPECT_EQ(font->style.height, 1.0f);
  EXPECT_EQ(font->style.skew, 0.0f);
  EXPECT_EQ(font->style.boldness, 0.0f);
  EXPECT_EQ(font->style.glyphs_done, 512);
  EXPECT_EQ(font->style.stage, 0);
}

// Palette index 1, blue 128, in canvas byte order (blue, green, red).
const std::vector<uint8_t> placeholder_3 = {1, 1, 128, 0, 0};
// In a 1-byte store the placeholder keeps palette index 1 as its single pixel byte.
const std::vector<uint8_t> placeholder_1 = {1, 1, 1};
// The 3-byte pixel that a transparent file byte (255) becomes.
const std::vector<uint8_t> clear_3 = {86, 52, 18};

// No canvas is open, so pixels are 3 bytes and white (15) is stored as {255, 255, 255}. cell_width
// 2 is the width of glyph 67 plus one.
TEST_F(FontStore, FullFileOf512OneByOneRecords) {
  std::vector<uint8_t> file;
  for (int i = 0; i < 512; i++) add_record(&file, 1, 1, {15});
  file.push_back(99);  // bytes after record 511 are ignored
  write_file("full.dat", file);

  // A file that was read returns 1, and the first font loaded becomes current, with its style
  // copied into last_style_request.
  EXPECT_EQ(font_load("full.dat", "normal"), 1);
  ASSERT_EQ(font_list.count, 1u);
  Font* font = font_list_items[0];
  EXPECT_STREQ(font->name, "normal");
  // ASSERT stops at the first wrong glyph, and the streamed index names it.
  for (int i = 0; i < 512; i++) ASSERT_EQ(glyph_bytes(font, i), (std::vector<uint8_t>{1, 1, 255, 255, 255})) << i;
  EXPECT_EQ(font->max_width, 1);
  EXPECT_EQ(font->max_height, 1);
  EXPECT_EQ(font->cell_width, 2);
  expect_complete_style(font);
  EXPECT_EQ(current_font, font);
  EXPECT_TRUE(font_style_equal(last_style_request, font->style));
}

// Glyphs 100 to 511 have no data and become 1×1 placeholders. These do not raise the metrics above
// the 2×3 records.
TEST_F(FontStore, ShortFileEndsInPlaceholders) {
  std::vector<uint8_t> file;
  for (int i = 0; i < 100; i++) add_record(&file, 2, 3, {7, 7, 7, 7, 7, 255});
  Font* font = parse(file, "short");
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(glyph_width(font->glyphs[i]), 2) << i;
    ASSERT_EQ(glyph_height(font->glyphs[i]), 3) << i;
  }
  for (int i = 100; i < 512; i++) ASSERT_EQ(glyph_bytes(font, i), placeholder_3) << i;
  EXPECT_EQ(font->max_width, 2);
  EXPECT_EQ(font->max_height, 3);
}

// A zero width or height gives a bare two-byte block and uses no pixel bytes, so the next header
// follows at once. max_height still counts the 0×5 glyph.
TEST_F(FontStore, ZeroSizedRecordsHaveNoPixels) {
  std::vector<uint8_t> file;
  add_record(&file, 0, 5, {});
  add_record(&file, 3, 0, {});
  add_record(&file, 1, 1, {15});
  Font* font = parse(file, "zero");
  EXPECT_EQ(glyph_bytes(font, 0), (std::vector<uint8_t>{0, 5}));
  EXPECT_EQ(glyph_bytes(font, 1), (std::vector<uint8_t>{3, 0}));
  EXPECT_EQ(glyph_bytes(font, 2), (std::vector<uint8_t>{1, 1, 255, 255, 255}));
  EXPECT_EQ(glyph_bytes(font, 3), placeholder_3);
  EXPECT_EQ(font->max_height, 5);
}

TEST_F(FontStore, PaletteBytesBecomeGlyphColours) {
  struct Case {
    const char* name;
    uint8_t file_byte;
    std::vector<uint8_t> pixel;
  };
  // Each case is one 1×1 record, so case i's colour lands in glyph i.
  const std::vector<Case> cases = {
      {"transparent", 255, {86, 52, 18}},
      {"white", 15, {255, 255, 255}},
      {"mid grey", 7, {127, 127, 127}},
      {"dark grey 8 of the reference colours", 8, {63, 63, 63}},
      // Canvas byte order: blue, green, red.
      {"cube red goes to the third byte", 41, {0, 0, 51}},
      {"cube blue goes to the first byte", 76, {51, 0, 0}},
      {"red", 12, {0, 0, 255}},
      {"blue", 9, {255, 0, 0}},
      {"cube (0, 204, 51)", 100, {51, 204, 0}},
      {"dark red 4", 4, {0, 0, 127}},
      {"top of the grey ramp", 39, {255, 255, 255}},
  };
  std::vector<uint8_t> file;
  for (const Case& c : cases) add_record(&file, 1, 1, {c.file_byte});
  Font* font = parse(file, "colours");
  for (size_t i = 0; i < cases.size(); i++) {
    // The expected block is the 1×1 header followed by the case's three bytes.
    std::vector<uint8_t> expected = {1, 1};
    expected.insert(expected.end(), cases[i].pixel.begin(), cases[i].pixel.end());
    EXPECT_EQ(glyph_bytes(font, i), expected) << cases[i].name;
  }
}

// Missing pixel bytes become transparent. A record without its whole header ends the reading, and
// every glyph from there on is a placeholder. In a 1-byte store a missing pixel is the file byte
// 255 itself.
TEST_F(FontStore, TruncatedRecordsAreBoundedByTheData) {
  struct Case {
    const char* name;
    int depth;
    std::vector<uint8_t> data;
    std::vector<uint8_t> glyph0, glyph1;
  };
  const std::vector<Case> cases = {
      {"pixels cut short are transparent", 0, {2, 2, 15, 7}, {2, 2, 255, 255, 255, 127, 127, 127, 86, 52, 18, 86, 52, 18},
       placeholder_3},
      {"header without pixels", 0, {4, 1}, {4, 1, 86, 52, 18, 86, 52, 18, 86, 52, 18, 86, 52, 18}, placeholder_3},
      {"width byte without its height", 0, {1, 1, 15, 3}, {1, 1, 255, 255, 255}, placeholder_3},
      {"lone width byte", 0, {9}, placeholder_3, placeholder_3},
      {"pixels cut short, 1-byte store", 1, {2, 2, 15, 7}, {2, 2, 15, 7, 255, 255}, placeholder_1},
      {"width byte without its height, 1-byte store", 1, {1, 1, 15, 3}, {1, 1, 15}, placeholder_1},
  };
  // Each case starts fresh because a case may open a 1-byte canvas. Depth 0 opens none and leaves
  // the 3-byte store.
  for (const Case& c : cases) {
    font_engine_fresh_run();
    if (c.depth) open_canvas(c.depth);
    // An exact-size heap block, so that a read past its end is caught.
    std::unique_ptr<uint8_t[]> data(new uint8_t[c.data.size()]);
    std::copy(c.data.begin(), c.data.end(), data.get());
    // The length passed is the exact data size, the bound font_parse must keep.
    font_parse(data.get(), int32_t(c.data.size()), c.name);
    Font* font = font_list_items[0];
    EXPECT_EQ(glyph_bytes(font, 0), c.glyph0) << c.name;
    EXPECT_EQ(glyph_bytes(font, 1), c.glyph1) << c.name;
    // Every case runs out of data early, so the last glyph is always a placeholder of the store's
    // pixel size.
    EXPECT_EQ(glyph_bytes(font, 511), c.depth == 1 ? placeholder_1 : placeholder_3) << c.name;
  }
}

// With a 1-byte canvas, pixels are stored as the file bytes themselves, 0 and 255 included, so a
// save gives back the input unchanged.
TEST_F(FontStore, OneByteStoreKeepsFileBytes) {
  open_canvas(1);
  std::vector<uint8_t> file;
  add_record(&file, 2, 2, {0, 7, 254, 255});
  add_record(&file, 1, 1, {41});
  Font* font = parse(file, "indexed");
  EXPECT_EQ(glyph_bytes(font, 0), (std::vector<uint8_t>{2, 2, 0, 7, 254, 255}));
  EXPECT_EQ(glyph_bytes(font, 1), (std::vector<uint8_t>{1, 1, 41}));
  EXPECT_EQ(glyph_bytes(font, 2), placeholder_1);

  // Saved as they are: the file is the input followed by 510 placeholders.
  ASSERT_EQ(font_save("indexed.dat", "INDEXED"), 1);
  std::vector<uint8_t> expected = file;
  // Each glyph from 2 to 511 is saved as the 1-byte placeholder {1, 1, 1}.
  for (int i = 2; i < 512; i++) expected.insert(expected.end(), placeholder_1.begin(), placeholder_1.end());
  EXPECT_EQ(file_bytes("indexed.dat"), expected);
}

// Glyph blocks keep the pixel size they were made with when the canvas is
// reopened at another depth: saving and measuring walk each block within its
// own length (the sanitizer build catches a read past a block).
TEST_F(FontStore, FontsOutliveADepthChange) {
  struct Case {
    const char* name;
    int load_depth;
    int later_depth;
  } cases[] = {{"indexed font on a 24-bit canvas", 1, 3},
               {"24-bit font on an indexed canvas", 3, 1},
               {"indexed font on a 32-bit canvas", 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    font_engine_fresh_run();
    open_canvas(c.load_depth);
    std::vector<uint8_t> file;
    // A 3×2 record mixing cube entries, transparent, white and index 0, then a 0×0 record, so
    // saving walks both pixel blocks and bare headers.
    add_record(&file, 3, 2, {41, 76, 255, 15, 0, 46});
    add_record(&file, 0, 0, {});
    parse(file, "moving");
    ASSERT_EQ(font_save("before.dat", "moving"), 1);
    size_t size_before = font_store_size();

    // Only the canvas is closed and reopened. The font list and its blocks stay as they were
    // loaded.
    canvas_close(0);
    open_canvas(c.later_depth);
    ASSERT_EQ(font_save("after.dat", "moving"), 1);
    EXPECT_EQ(file_bytes("after.dat"), file_bytes("before.dat"));
    // The store size must still come from the blocks' own pixel sizes, not from the new depth.
    EXPECT_EQ(font_store_size(), size_before);
  }
}

TEST_F(FontStore, SaveAndReloadOnTheColourCube) {
  // Every cube entry the file can hold (40-254), the transparent byte, and the
  // two whites whose colour is cube entry 255.
  std::vector<uint8_t> pixels;
  // 40 to 254 is 215 bytes. With 255, 15 and 39 that makes 218 pixels, laid out as a 109×2 record
  // below.
  for (int b = 40; b < 255; b++) pixels.push_back(uint8_t(b));
  pixels.push_back(255);
  pixels.push_back(15);
  pixels.push_back(39);
  std::vector<uint8_t> file;
  add_record(&file, int(pixels.size()) / 2, 2, pixels);
  add_record(&file, 0, 0, {});
  Font* original = parse(file, "cube");

  ASSERT_EQ(font_save("cube.dat", "Cube"), 1);
  std::vector<uint8_t> saved = file_bytes("cube.dat");
  ASSERT_GE(saved.size(), file.size());
  // Only the first file.size() bytes are compared; the rest of the saved file holds the
  // placeholders.
  std::vector<uint8_t> head(saved.begin(), saved.begin() + std::ptrdiff_t(file.size()));
  std::vector<uint8_t> expected = file;
  // The offset 2 skips the record header, and the index points at the last pixel, 39.
  expected[2 + pixels.size() - 1] = 15;  // grey 39 is white: saved as white
  EXPECT_EQ(head, expected);

  ASSERT_EQ(font_load("cube.dat", "again"), 1);
  // The reload adds a second font, which is last in the list.
  Font* reloaded = font_list_items[font_list.count - 1];
  // The two records from the file; the placeholders after them are not on the cube.
  for (int i = 0; i < 2; i++) EXPECT_EQ(glyph_bytes(reloaded, i), glyph_bytes(original, i)) << i;
}

// Glyph pixels are in canvas byte order, so a coloured glyph draws in its
// palette colours: as a sprite exactly, and in Solid mode in full white
// over black as each channel's own intensity (255 gives 255, 0 gives 1).
TEST_F(FontStore, ColouredGlyphDrawsInItsOwnColours) {
  std::vector<uint8_t> file;
  add_record(&file, 4, 1, {12, 9, 10, 255});  // red, blue, green, transparent
  Font* font = parse(file, "colours");
  // The font was parsed with no canvas, so its blocks are 3-byte; both a 3-byte and a 4-byte
  // canvas must draw them.
  for (int depth : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    canvas_close(0);
    open_canvas(depth);
    const Glyph* glyph = font->glyphs[0];
    draw_sprite(0, 0, glyph);
    // get_pixel gives 0xRRGGBB, so the red glyph pixel (file byte 12) reads 0xFF0000.
    EXPECT_EQ(get_pixel(0, 0), 0xFF0000);
    EXPECT_EQ(get_pixel(1, 0), 0x0000FF);
    EXPECT_EQ(get_pixel(2, 0), 0x00FF00);
    EXPECT_EQ(get_pixel(3, 0), 0);
    set_paint_mode(PAINT_SOLID);
    paint_glyph(0, 2, glyph, 0xFFFFFF);
    EXPECT_EQ(get_pixel(0, 2), 0xFF0101);
    EXPECT_EQ(get_pixel(1, 2), 0x0101FF);
    EXPECT_EQ(get_pixel(2, 2), 0x01FF01);
    EXPECT_EQ(get_pixel(3, 2), 0);
    // Restores the initial paint mode so that the next depth and later tests start from it.
    set_paint_mode(PAINT_LIGHTEN);
  }
  // Saved, each pixel becomes its colour's cube entry (red 45, blue 220,
  // green 70) and the placeholders after the record that of blue 128 (112):
  // red and blue keep their places in the file.
  ASSERT_EQ(font_save("colours.dat", "colours"), 1);
  std::vector<uint8_t> saved = file_bytes("colours.dat");
  // Nine bytes are the 4×1 record's 6 bytes plus the first placeholder's 3.
  ASSERT_GE(saved.size(), 9u);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 9), (std::vector<uint8_t>{4, 1, 45, 220, 70, 255, 1, 1, 112}));
}

TEST_F(FontStore, SaveRoundsOtherColoursDownIntoTheCube) {
  // Grey 127 lies between cube steps 102 and 153; each byte is divided by 43.
  std::vector<uint8_t> file;
  add_record(&file, 3, 1, {7, 12, 9});
  parse(file, "lossy");
  ASSERT_EQ(font_save("lossy.dat", "lossy"), 1);
  std::vector<uint8_t> saved = file_bytes("lossy.dat");
  // From the numbers above, the index is 40 + r/43 + 6·(g/43) + 36·(b/43). For example, green (0,
  // 255, 0) gives 40 + 6·5 = 70.
  ASSERT_GE(saved.size(), 5u);
  // 7: (127, 127, 127) -> 40 + 2 + 12 + 72; 12: (255, 0, 0) -> 40 + 5;
  // 9: (0, 0, 255) -> 40 + 180.
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 5), (std::vector<uint8_t>{3, 1, 126, 45, 220}));
}

// Names match without regard to case. Of Alpha and ALPHA the later one, 2 wide, is saved, so the
// first saved byte is 2.
TEST_F(FontStore, SavePicksTheLastListedFontOfTheName) {
  std::vector<uint8_t> one, two;
  add_record(&one, 1, 1, {15});
  add_record(&two, 2, 1, {15, 15});
  parse(one, "Alpha");
  parse(two, "ALPHA");
  ASSERT_EQ(font_save("alpha.dat", "alpha"), 1);
  EXPECT_EQ(file_bytes("alpha.dat")[0], 2);

  // A name with no font returns 0 and must not create the file. A path in a folder that does not
  // exist also returns 0.
  std::remove("missing.dat");
  EXPECT_EQ(font_save("missing.dat", "beta"), 0);
  EXPECT_TRUE(file_bytes("missing.dat").empty());
  EXPECT_EQ(font_save("no/such/folder/alpha.dat", "alpha"), 0);
}

// Even a missing file yields a font, with all 512 glyphs placeholders, and makes it current; only
// the return value, 0, reports the failure.
TEST_F(FontStore, MissingOrEmptyFileGivesACurrentBlankFont) {
  std::remove("absent.dat");
  EXPECT_EQ(font_load("absent.dat", "normal"), 0);
  ASSERT_EQ(font_list.count, 1u);
  Font* font = font_list_items[0];
  EXPECT_EQ(current_font, font);
  // The current metrics come from the blank font: 1 high, with a cell width of glyph 67's width 1
  // plus one.
  EXPECT_EQ(current_max_height, 1);
  EXPECT_EQ(current_cell_width, 2);
  expect_complete_style(font);
  for (int i = 0; i < 512; i++) ASSERT_EQ(glyph_bytes(font, i), placeholder_3) << i;

  // An empty file behaves like a missing one, but the new font is not the first, so it does not
  // become current.
  write_file("empty.dat", {});
  EXPECT_EQ(font_load("empty.dat", "other"), 0);
  EXPECT_EQ(font_list.count, 2u);
  EXPECT_EQ(current_font, font) << "a later font leaves the current one alone";
}

// A FIFO named font.dat would block the open for ever, a device never ends:
// both load like a missing file, a blank font.
TEST_F(FontStore, SpecialFileLoadsAsABlankFont) {
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    // Each kind of special file is made under the name the loader opens, and is tested in turn.
    ASSERT_TRUE(special.make("font.dat"));
    EXPECT_RETURNS_IN_TIME({
      EXPECT_EQ(font_load("font.dat", "normal"), 0);
      ASSERT_EQ(font_list.count, 1u);
      EXPECT_EQ(glyph_width(font_list_items[0]->glyphs[65]), 1);
    });
  }
  std::remove("font.dat");
  // The size limit is pinned so that a change to it shows up here.
  EXPECT_EQ(FONT_FILE_MAX_SIZE, 33293824);
}

// font_save to a FIFO, a device or a folder returns at once, reporting
// nothing written.
TEST_F(FontStore, SavingToSpecialFilesReturnsAtOnce) {
  // Gives the saves below a font named "normal" to write.
  font_build_blank("normal");
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make("saved.dat"));
    EXPECT_RETURNS_IN_TIME(EXPECT_EQ(font_save("saved.dat", "normal"), 0));
    // The save must leave the special file in place, not replace it with a regular file.
    EXPECT_TRUE(nonregular_files::still_special("saved.dat"));
  }
  std::filesystem::remove("saved.dat");
}

TEST_F(FontStore, FirstFontBecomesCurrentLaterOnesDoNot) {
  std::vector<uint8_t> tall, taller;
  add_record(&tall, 1, 9, std::vector<uint8_t>(9, 15));
  add_record(&taller, 1, 12, std::vector<uint8_t>(12, 15));
  Font* first = parse(tall, "first");
  EXPECT_EQ(current_font, first);
  // current_max_height is copied from the current font when it is set, so a later taller font
  // leaves it at 9.
  EXPECT_EQ(current_max_height, 9);
  parse(taller, "second");
  EXPECT_EQ(current_font, first);
  EXPECT_EQ(current_max_height, 9);

  Font* blank = font_build_blank("third");
  EXPECT_EQ(current_font, first) << "a blank font is never made current by building it";
  expect_complete_style(blank);
  EXPECT_EQ(blank->max_width, 1);
  EXPECT_EQ(blank->max_height, 1);
  EXPECT_EQ(blank->cell_width, 2);
}

TEST_F(FontStore, ReleasingTheCurrentFont) {
  Font* only = font_build_blank("only");
  font_set_current(only);
  // Freeing the only font empties the list and leaves no current font.
  font_free(only);
  EXPECT_EQ(font_list.count, 0u);
  EXPECT_EQ(current_font, nullptr);

  std::vector<uint8_t> file;
  add_record(&file, 1, 4, {15, 15, 15, 15});
  Font* a = parse(file, "a");
  Font* b = font_build_blank("b");
  Font* c = font_build_blank("c");
  ASSERT_EQ(current_font, a);
  // Freeing the current font makes one of the remaining fonts current and reloads the current
  // metrics and style request from it.
  font_free(a);
  ASSERT_TRUE(current_font == b || current_font == c);
  EXPECT_EQ(current_max_height, 1);
  EXPECT_TRUE(font_style_equal(last_style_request, current_font->style));
  // The font that did not become current is freed next.
  Font* other = current_font == b ? c : b;
  font_free(other);
  EXPECT_EQ(current_font, other == b ? c : b) << "a font that is not current leaves it alone";
  EXPECT_EQ(font_list.count, 1u);
}

TEST_F(FontStore, SettingTheCurrentFontAgainChangesNothing) {
  std::vector<uint8_t> file;
  add_record(&file, 3, 4, std::vector<uint8_t>(12, 15));
  Font* a = parse(file, "a");
  Font* b = font_build_blank("b");
  ASSERT_EQ(current_font, a);
  // A style asked for since, and metrics the font no longer has: kept.
  last_style_request.width = 2.0f;
  a->max_height = 9;
  // Setting the font that is already current returns early: the style request and metrics are not
  // refreshed, so current_max_height stays 4 although max_height is now 9.
  font_set_current(a);
  EXPECT_EQ(last_style_request.width, 2.0f);
  EXPECT_EQ(current_max_height, 4);

  // Switching to another font copies its style and metrics.
  font_set_current(b);
  EXPECT_TRUE(font_style_equal(last_style_request, b->style));
  EXPECT_EQ(current_max_width, 1);
  EXPECT_EQ(current_max_height, 1);
  EXPECT_EQ(current_cell_width, 2);
  // Switching back reads a's fields again and picks up the changed max_height of 9.
  font_set_current(a);
  EXPECT_TRUE(font_style_equal(last_style_request, a->style));
  EXPECT_EQ(current_max_width, 3);
  EXPECT_EQ(current_max_height, 9);
}

TEST_F(FontStore, ReleasedCurrentFontIsReplacedByARandomIndexIntoWhatRemains) {
  // The choice is random_index over the fonts left after the removal; with
  // the generator seeded the same way the test can make the same draw.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    font_engine_fresh_run();
    Font* fonts[5];
    for (int i = 0; i < 5; i++) fonts[i] = font_build_blank(std::string(1, char('a' + i)).c_str());
    font_set_current(fonts[1]);
    // Reseeding before font_free makes its draw repeat the one just taken.
    std::srand(seed);
    int drawn = random_index(4);
    std::srand(seed);
    font_free(fonts[1]);
    ASSERT_EQ(font_list.count, 4u);
    // drawn indexes the list as it stands after the removal, with 4 fonts.
    EXPECT_EQ(current_font, font_list_items[drawn]) << "seed " << seed;
  }
}

TEST_F(FontStore, BlankReleasesEverySameNamedFont) {
  // Same-named fonts at the first, middle and last positions.
  std::vector<uint8_t> file;
  add_record(&file, 1, 1, {15});
  parse(file, "Serif");
  Font* keep1 = parse(file, "sans");
  parse(file, "SERIF");
  Font* keep2 = parse(file, "mono");
  parse(file, "serif");
  // Building the blank releases all three fonts whose names match "serif" in any case, including
  // the current one, Serif, and then adds itself.
  Font* blank = font_build_blank("serif");
  ASSERT_EQ(font_list.count, 3u);
  EXPECT_TRUE(listed(keep1) && listed(keep2) && listed(blank));
  EXPECT_STREQ(blank->name, "serif");
  EXPECT_TRUE(current_font == keep1 || current_font == keep2) << "the released current font was replaced";
}

TEST_F(FontStore, FamilyReleaseWhateverTheListOrder) {
  std::vector<uint8_t> file;
  add_record(&file, 1, 1, {15});
  Font* fonts[7];
  const char* names[7] = {"v1", "base2", "base1", "v2", "w1", "v3", "v4"};
  for (int i = 0; i < 7; i++) fonts[i] = parse(file, names[i]);
  Font* base1 = fonts[2];
  Font* base2 = fonts[1];
  // v1 comes before its base in the list, and base2 sits between base1's family members, so the
  // release cannot rely on order.
  for (int i : {0, 3, 5, 6}) fonts[i]->style.base = base1;
  fonts[4]->style.base = base2;
  // Frees base1 and every font whose style.base is base1, leaving only base2 and w1.
  font_free_family(base1);
  ASSERT_EQ(font_list.count, 2u);
  EXPECT_TRUE(listed(base2) && listed(fonts[4]));
  EXPECT_TRUE(current_font == base2 || current_font == fonts[4]);
}

TEST_F(FontStore, MetricsAreTheLargestOverAllGlyphs) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int max_width, max_height, cell_width;
  };
  std::vector<uint8_t> empty, late;
  // 512 zero-sized records give metrics of 0 and a cell width of 0 + 1.
  for (int i = 0; i < 512; i++) add_record(&empty, 0, 0, {});
  // Widest and tallest are different glyphs near the end; glyph 67 is 2 wide.
  for (int i = 0; i < 300; i++) add_record(&late, i == 67 ? 2 : 1, 1, std::vector<uint8_t>(i == 67 ? 2 : 1, 15));
  // Record 300 is the widest, at 7.
  add_record(&late, 7, 1, std::vector<uint8_t>(7, 15));
  for (int i = 301; i < 511; i++) add_record(&late, 1, 1, {15});
  // Record 511 is the tallest, at 9. The cell width 3 still comes from glyph 67's width of 2, not
  // from max_width.
  add_record(&late, 1, 9, std::vector<uint8_t>(9, 15));
  const Case cases[] = {
      {"all glyphs empty", empty, 0, 0, 1},
      {"widest and tallest late in the font", late, 7, 9, 3},
  };
  for (const Case& c : cases) {
    Font* font = parse(c.file, c.name);
    EXPECT_EQ(font->max_width, c.max_width) << c.name;
    EXPECT_EQ(font->max_height, c.max_height) << c.name;
    EXPECT_EQ(font->cell_width, c.cell_width) << c.name;
  }
}

// cell_width is glyph 67's width plus one, so 255 + 1 wraps to 0 while max_width stays 255.
TEST_F(FontStore, CellWidthWrapsForAWideGlyph67) {
  std::vector<uint8_t> file;
  for (int i = 0; i < 67; i++) add_record(&file, 0, 0, {});
  add_record(&file, 255, 1, std::vector<uint8_t>(255, 15));
  Font* font = parse(file, "wide");
  EXPECT_EQ(font->max_width, 255);
  EXPECT_EQ(font->cell_width, 0);
  EXPECT_EQ(current_cell_width, 0);
}

TEST_F(FontStore, FamilyLookupIgnoresCaseAndStyleSuffix) {
  Font* font = font_build_blank("SERIF");
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"serif:width=2", 1}, {"Serif", 1}, {"SERIF:", 1}, {"seri", 0},     {"serifs:width=2", 0},
      {":serif", 0},        {"", 0},      {"sans", 0},   {"serif\xc9", 0},
      {"serif:width=2:skew=1", 1},  // cut at the first colon, not the last
  };
  // A query is cut at its first colon and the rest is compared with each font name, without regard
  // to case.
  for (const Case& c : cases) EXPECT_EQ(font_exists(c.text), c.expected) << '"' << c.text << '"';

  // The stored name is compared whole, colon included, so "Mono:bold" matches no query.
  font_set_name(font, "Mono:bold");
  EXPECT_EQ(font_exists("serif"), 0);
  EXPECT_EQ(font_exists("mono:bold"), 0) << "only the part before the colon is looked up";
  font_set_name(font, "Mono");
  EXPECT_EQ(font_exists("mono:bold"), 1);
}

TEST_F(FontStore, StoreSizeCountsRecordsNamesAndGlyphBlocks) {
  font_build_blank("ab");
  std::vector<uint8_t> file;
  add_record(&file, 2, 3, std::vector<uint8_t>(6, 15));
  parse(file, "cdef");
  // The list costs its header plus one pointer for each slot of capacity, not of count.
  size_t list = sizeof(DynArray) + size_t(font_list.capacity) * sizeof(Font*);
  // No canvas yet: glyph pixels take 3 bytes.
  size_t blank = sizeof(Font) + 2 + 512 * (2 + 3);
  // The parsed font has a 4-byte name, one 2×3 glyph of 18 pixel bytes, and 511 placeholders.
  size_t parsed = sizeof(Font) + 4 + (2 + 2 * 3 * 3) + 511 * (2 + 3);
  EXPECT_EQ(font_store_size(), list + blank + parsed);

  font_engine_fresh_run();
  // On a 1-byte canvas each placeholder shrinks to 3 bytes.
  open_canvas(1);
  font_build_blank("ab");
  EXPECT_EQ(font_store_size(), sizeof(DynArray) + size_t(font_list.capacity) * sizeof(Font*) + sizeof(Font) + 2 +
                                   512 * (2 + 1));
}

// A slow, plain reading of the font file: the model the reader must match.
std::vector<std::vector<uint8_t>> reference_glyphs(const std::vector<uint8_t>& data, int depth) {
  // Colour channels come from reference_palette; the reader's output must equal these truncated
  // products.
  float red[256], green[256], blue[256];
  reference_palette(red, green, blue);
  auto pixel = [&](std::vector<uint8_t>* out, int b) {
    if (depth == 1) {
      out->push_back(uint8_t(b));
    } else if (b == 255) {
      out->insert(out->end(), clear_3.begin(), clear_3.end());
    } else {
      // The int cast truncates the product rather than rounding it. Bytes go in blue, green, red
      // order.
      out->push_back(uint8_t(int(255.4 * blue[b])));
      out->push_back(uint8_t(int(255.4 * green[b])));
      out->push_back(uint8_t(int(255.4 * red[b])));
    }
  };
  std::vector<std::vector<uint8_t>> glyphs;
  size_t at = 0;
  for (int i = 0; i < 512; i++) {
    // Fewer than two bytes left gives a placeholder. Pinning at to the end makes every later glyph
    // a placeholder too.
    if (at + 2 > data.size()) {
      glyphs.push_back(depth == 1 ? placeholder_1 : placeholder_3);
      at = data.size();
      continue;
    }
    int w = data[at], h = data[at + 1];
    std::vector<uint8_t> glyph = {uint8_t(w), uint8_t(h)};
    for (int p = 0; p < w * h; p++) {
      size_t source = at + 2 + size_t(p);
      // A pixel byte past the data reads as 255, transparent.
      pixel(&glyph, source < data.size() ? data[source] : 255);
    }
    glyphs.push_back(glyph);
    // at may pass data.size() here; the check above then turns every later glyph into a
    // placeholder.
    at += 2 + size_t(w * h);
  }
  return glyphs;
}

TEST_F(FontStore, RandomDataMatchesThePlainReading) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 400; round++) {
    // Odd rounds use a 1-byte canvas, and even rounds open none, so the store is 3-byte.
    int depth = round % 2 ? 1 : 0;
    // Only the store and the canvas: the mixing tables are prepared once.
    font_store_reset();
    if (canvas.bytes_per_pixel) canvas_close(0);
    if (depth) open_canvas(1);
    // Mostly small sizes so that many records fit, sometimes a large one.
    size_t length = random() % 1500;
    std::vector<uint8_t> data(length);
    // Seven bytes in eight are 0 to 5, which keeps records small; the rest are any byte.
    for (size_t i = 0; i < length; i++) data[i] = uint8_t(random() % 8 ? random() % 6 : random() % 256);
    // At least one byte is allocated, but for length 0 a null pointer is passed in its place.
    std::unique_ptr<uint8_t[]> block(new uint8_t[length ? length : 1]);
    std::copy(data.begin(), data.end(), block.get());
    font_parse(length ? block.get() : nullptr, int32_t(length), "random");
    Font* font = font_list_items[0];
    std::vector<std::vector<uint8_t>> expected = reference_glyphs(data, depth);
    // Every glyph, the placeholders included, must match the reference byte for byte.
    for (int i = 0; i < 512; i++)
      ASSERT_EQ(glyph_bytes(font, i), expected[size_t(i)]) << "round " << round << " glyph " << i;
  }
}

}  // namespace
