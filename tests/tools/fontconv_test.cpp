// vantelo-fontconv: the default font's shape, exact pixels from bitmap
// fonts, and the refusals that leave no file behind.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/tool_support.h"

namespace {

const std::string FONTCONV = VANTELO_FONTCONV;
const std::string DEJAVU_SANS = VANTELO_DEJAVU_SANS;
const std::string BITMAP_FONT = VANTELO_BITMAP_FONT;  // 6 x 13 pixels, Unicode
const int DEFAULT_SIZE = VANTELO_DEFAULT_FONT_SIZE;

// No temporary file of the converter's is left in the working folder.
void expect_no_temp_files() {
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
}

// Help must exit with status 0, and each expected line is matched as an exact substring, so the
// spacing that aligns the variant names, such as two spaces after vardelta, must match the tool's
// output character for character.
TEST(FontConv, HelpGivesUsageAndTheGlyphMapping) {
  ToolRun run = run_tool(FONTCONV, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: vantelo-fontconv [--depth 1|3] FONT-FILE PIXEL-SIZE OUT.dat"),
            std::string::npos);
  for (const char* line : {"Windows-1252", "U+03B1-U+03C1, U+03C3-U+03C9", "vardelta  U+1E9F",
                           "varzeta   U+03DB", "vartheta  U+03D1", "varphi    U+03D5",
                           "varomega  U+03D6"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

// The converter writes font.dat into the working folder, and the later tests there use their own
// output names.
TEST(FontConv, DefaultFontHasOneLineHeightEqualDigitsAndSharedBaseline) {
  ToolRun run = run_tool(FONTCONV, {DEJAVU_SANS, std::to_string(DEFAULT_SIZE), "font.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "DejaVu Sans has every character of the mapping";
  std::vector<FontRecord> glyphs = read_font_records(read_bytes("font.dat"));
  // Records are indexed by glyph number: 0 to 255 are the Windows-1252 bytes, and from 256 up come
  // the Greek letters and variant forms, so 512 records cover the whole mapping.
  ASSERT_EQ(glyphs.size(), 512u);

  // The line height is taken from 'A', and all 512 records must then share it, including the empty
  // ones, so that every glyph can be drawn from the same top row.
  int line = glyphs['A'].height;
  EXPECT_GE(line + 6, 18) << "the popup is its tallest glyph plus 6 high";
  EXPECT_LE(line + 6, 22);
  std::set<int> heights, digit_widths;
  for (const FontRecord& glyph : glyphs) heights.insert(glyph.height);
  for (char digit = '0'; digit <= '9'; digit++) digit_widths.insert(glyphs[digit].width);
  EXPECT_EQ(heights, std::set<int>{line});
  EXPECT_EQ(digit_widths.size(), 1u) << "changing digits must not move the text after them";

  // A larger row number is lower on the line, so 'x' and 'a' ending on the same row fixes the
  // baseline, and 'g' ending lower shows its descender.
  EXPECT_GT(glyphs['x'].lowest_ink_row(), 0);
  EXPECT_EQ(glyphs['x'].lowest_ink_row(), glyphs['a'].lowest_ink_row());
  EXPECT_GT(glyphs['g'].lowest_ink_row(), glyphs['x'].lowest_ink_row()) << "descender below the baseline";

  // Glyphs 256 to 308 are the mapped Greek range, and these numbers cover both ends of each block
  // and the variant forms.
  for (int greek : {256, 279, 280, 303, 304, 305, 306, 307, 308})
    EXPECT_TRUE(glyphs[greek].has_ink()) << "glyph " << greek;
  // Empty records keep the full line height with zero width: control bytes 0 to 31 and 127, the
  // five bytes Windows-1252 leaves undefined (129, 141, 143, 144, 157), and glyphs past the
  // mapping, such as 309 and 511.
  for (int empty : {0, 9, 10, 31, 127, 129, 141, 143, 144, 157, 309, 511}) {
    EXPECT_EQ(glyphs[empty].width, 0) << "glyph " << empty;
    EXPECT_EQ(glyphs[empty].height, line) << "glyph " << empty;
  }
  EXPECT_GT(glyphs[' '].width, 0);
  EXPECT_FALSE(glyphs[' '].has_ink());
  EXPECT_TRUE(glyphs[128].has_ink()) << "the euro sign, byte 128 of Windows-1252";

  // The default depth keeps the greys a 3-byte font keeps through a save.
  std::set<int> cube_greys = {255, 83, 126, 169, 212, 15}, used;
  for (const FontRecord& glyph : glyphs) used.insert(glyph.pixels.begin(), glyph.pixels.end());
  // Every pixel value used must be one of the six, and the next check demands that all six appear,
  // so the antialiasing really does use the intermediate greys; 255 is transparent and 15 is full
  // coverage.
  for (int value : used) EXPECT_TRUE(cube_greys.count(value)) << "pixel value " << value;
  EXPECT_EQ(used, cube_greys);
}

// At depth 1 the values run up to 39 for full coverage, as the bitmap test's ink value also shows.
TEST(FontConv, DepthOneUsesTheGreyRamp) {
  ToolRun run = run_tool(FONTCONV, {"--depth", "1", DEJAVU_SANS, std::to_string(DEFAULT_SIZE), "ramp.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<FontRecord> glyphs = read_font_records(read_bytes("ramp.dat"));
  std::set<int> used;
  for (const FontRecord& glyph : glyphs) used.insert(glyph.pixels.begin(), glyph.pixels.end());
  // 255 is removed first because it is the transparent value and would otherwise be the largest
  // entry of the set.
  used.erase(255);
  ASSERT_FALSE(used.empty());
  EXPECT_GE(*used.begin(), 17) << "the darkest grey is written as transparent";
  EXPECT_EQ(*used.rbegin(), 39);
  // Between 17 and 39 there are 23 values, so at least 20 distinct ones means nearly the whole
  // ramp is in use.
  EXPECT_GE(used.size(), 20u) << "antialiasing uses the ramp's steps";
}

// A small BDF font with four glyphs drawn here, so that the expected records
// follow from the pictures alone: ascent 7, descent 2, and 'C' 6 pixels
// wide, which makes the letter spacing 1 (13% of a 6-pixel cell).
const char* const FIXTURE_BDF =
    "STARTFONT 2.1\n"
    "FONT -vantelo-fixture-medium-r-normal--9-90-75-75-c-60-iso10646-1\n"
    "SIZE 9 75 75\n"
    "FONTBOUNDINGBOX 6 9 -1 -2\n"
    "STARTPROPERTIES 5\n"
    "PIXEL_SIZE 9\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 2\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "ENDPROPERTIES\n"
    "CHARS 4\n"
    "STARTCHAR C\nENCODING 67\nSWIDTH 666 0\nDWIDTH 6 0\nBBX 4 5 1 0\nBITMAP\n"
    "60\n90\n80\n90\n60\nENDCHAR\n"
    "STARTCHAR g\nENCODING 103\nSWIDTH 555 0\nDWIDTH 5 0\nBBX 3 5 0 -2\nBITMAP\n"
    "E0\nA0\nE0\n20\nC0\nENDCHAR\n"
    "STARTCHAR j\nENCODING 106\nSWIDTH 333 0\nDWIDTH 3 0\nBBX 2 6 -1 -2\nBITMAP\n"
    "40\n00\n40\n40\n40\n80\nENDCHAR\n"
    "STARTCHAR alpha\nENCODING 945\nSWIDTH 666 0\nDWIDTH 6 0\nBBX 5 3 0 0\nBITMAP\n"
    "68\n90\n68\nENDCHAR\n"
    "ENDFONT\n";

// The glyph number indexes the converted records, and the rows are the expected record from top to
// bottom, one string per line row.
struct Picture {
  int glyph;
  std::vector<std::string> rows;  // '#' ink, '.' transparent
};

// Records are one line (9 rows) tall and advance less spacing wide; 'j',
// whose hook hangs left of its advance, is moved in by a column.
const Picture FIXTURE_PICTURES[] = {
    {'C', {".....", ".....", "..##.", ".#..#", ".#...", ".#..#", "..##.", ".....", "....."}},
    {'g', {"....", "....", "....", "....", "###.", "#.#.", "###.", "..#.", "##.."}},
    {'j', {"..", "..", "..", ".#", "..", ".#", ".#", ".#", "#."}},
    {256, {".....", ".....", ".....", ".....", ".##.#", "#..#.", ".##.#", ".....", "....."}},
};

// With ascent 7, row 7 of a record is the first row below the baseline. 'g' has BBX height 5 and y
// offset -2, so its top is at 3 above the baseline, which is row 7 - 3 = 4, where its picture
// starts.
TEST(FontConv, BitmapFontKeepsItsExactPixelsAtBothDepths) {
  {
    // The BDF is written to the working folder, so the converter reads it by relative path.
    std::FILE* bdf = std::fopen("fixture.bdf", "wb");
    ASSERT_TRUE(bdf);
    std::fputs(FIXTURE_BDF, bdf);
    std::fclose(bdf);
  }
  for (int depth : {1, 3}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    // The size must be 9, the only strike in the fixture.
    ToolRun run = run_tool(FONTCONV, {"--depth", std::to_string(depth), "fixture.bdf", "9", "fixture.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<FontRecord> glyphs = read_font_records(read_bytes("fixture.dat"));
    ASSERT_EQ(glyphs.size(), 512u);
    const int ink = depth == 1 ? 39 : 15;  // the full-coverage grey
    for (const Picture& picture : FIXTURE_PICTURES) {
      const FontRecord& glyph = glyphs[picture.glyph];
      ASSERT_EQ(glyph.height, 9) << "glyph " << picture.glyph;
      // The picture's row length gives the width: 'C' advances 6, and less spacing 1 that leaves
      // the 5 columns drawn.
      ASSERT_EQ(glyph.width, static_cast<int>(picture.rows[0].size())) << "glyph " << picture.glyph;
      for (int y = 0; y < 9; y++)
        for (int x = 0; x < glyph.width; x++)
          EXPECT_EQ(glyph.at(x, y), picture.rows[y][x] == '#' ? ink : 255)
              << "glyph " << picture.glyph << " at " << x << ", " << y;
    }
    // Everything else the mapping asks for is missing: listed, and written
    // as the store's 1 x 1 placeholder.
    EXPECT_NE(run.err.find("glyph 65 (U+0041)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("glyph 303 (U+03A9)"), std::string::npos);
    EXPECT_NE(run.err.find("glyph 308 (U+03D6)"), std::string::npos);
    // 'C' is in the fixture, so it must not be reported as missing.
    EXPECT_EQ(run.err.find("(U+0043)"), std::string::npos);
    EXPECT_EQ(run.err.find("glyph 0 "), std::string::npos) << "control characters are not missing";
    // The fixture has no space or capital letters, so even glyph 32 gets the 1 x 1 placeholder,
    // whose one pixel holds the value 1.
    for (int missing : {32, 65, 128, 255, 257, 303, 304}) {
      EXPECT_EQ(glyphs[missing].width, 1) << "glyph " << missing;
      EXPECT_EQ(glyphs[missing].height, 1);
      EXPECT_EQ(glyphs[missing].pixels, std::vector<uint8_t>{1});
    }
  }
}

// A Debian bitmap font against FreeType's own reading of the same file:
// every ink pixel of the strike lands where its bearings put it, at full
// coverage, and nothing else is painted.
TEST(FontConv, DebianBitmapFontConvertsWithItsExactPixels) {
  // 13 is the font's only strike, as the bad-input case "no such strike" expects.
  ToolRun run = run_tool(FONTCONV, {BITMAP_FONT, "13", "fixed.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<FontRecord> glyphs = read_font_records(read_bytes("fixed.dat"));
  ASSERT_EQ(glyphs.size(), 512u);

  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, BITMAP_FONT.c_str(), 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 13), 0);
  // FreeType's size metrics are 26.6 fixed point, so shifting right by 6 gives whole pixels. The
  // descender is negative, so subtracting it adds the depth below the baseline.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int line = ascender - static_cast<int>(face->size->metrics.descender >> 6);
  ASSERT_EQ(line, 13);

  // Glyph numbers and the characters they stand for, across the mapping.
  std::vector<std::pair<int, unsigned>> cases = {
      {128, 0x20AC}, {138, 0x0160}, {150, 0x2013}, {159, 0x0178}, {160, 0x00A0}, {233, 0x00E9},
      {255, 0x00FF}, {256, 0x03B1}, {272, 0x03C1}, {273, 0x03C3}, {279, 0x03C9}, {280, 0x0391},
      {296, 0x03A1}, {297, 0x03A3}, {303, 0x03A9}, {306, 0x03D1}, {307, 0x03D5}};
  // Printable ASCII 33 to 126 map to themselves, which gives 94 cases on top of the 17 listed.
  for (unsigned c = 33; c < 127; c++) cases.push_back({static_cast<int>(c), c});
  int compared = 0;
  for (auto [number, code] : cases) {
    SCOPED_TRACE("glyph " + std::to_string(number));
    FT_UInt index = FT_Get_Char_Index(face, code);
    // Characters the strike lacks are skipped uncounted; the converter writes placeholders for
    // them, and those are tested elsewhere.
    if (index == 0) continue;
    // A mono target renders 1 bit per pixel, most significant bit first: pixel x sits in byte x >>
    // 3 of its row, at bit 7 - (x & 7).
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    auto inked = [&](int x, int y) {
      return (bitmap.buffer[y * bitmap.pitch + (x >> 3)] >> (7 - (x & 7)) & 1) != 0;
    };
    // The first and last columns start out inverted, so a glyph without ink keeps last < first and
    // gets an ink width of 0.
    int first = static_cast<int>(bitmap.width), last = -1;  // columns holding ink
    for (int y = 0; y < static_cast<int>(bitmap.rows); y++)
      for (int x = 0; x < static_cast<int>(bitmap.width); x++)
        if (inked(x, y)) first = std::min(first, x), last = std::max(last, x);
    const FontRecord& glyph = glyphs[number];
    ASSERT_EQ(glyph.height, line);
    // Advance 6 less spacing 1, or the ink's width where that is more
    // (full-coverage ink is never dropped); ink is placed by its bearing,
    // moved in where it would hang over the right side.
    const int ink_width = last < first ? 0 : last - first + 1;
    // Glyph width is the advance less 1 for spacing, unless the ink is wider. With an advance of
    // 6, a glyph whose ink spans 3 columns is 5 wide.
    ASSERT_EQ(glyph.width, std::max<int>((face->glyph->advance.x >> 6) - 1, ink_width));
    // The ink starts at its bearing plus its first inked column, clamped so that it neither starts
    // left of column 0 nor runs past the right edge. For example, bearing plus first = 4 with
    // width 5 and ink 3 wide gives min(4, 2) = 2.
    const int left =
        std::max(0, std::min(face->glyph->bitmap_left + first, glyph.width - ink_width));
    std::vector<uint8_t> expected(static_cast<size_t>(glyph.width) * line, 255);
    for (int y = 0; y < static_cast<int>(bitmap.rows); y++)
      for (int x = 0; x < static_cast<int>(bitmap.width); x++) {
        if (!inked(x, y)) continue;
        int column = left + x - first;
        // bitmap_top is how far the bitmap's top row sits above the baseline, so ascender -
        // bitmap_top is the line row where it begins.
        int line_row = ascender - face->glyph->bitmap_top + y;
        ASSERT_TRUE(column >= 0 && column < glyph.width && line_row >= 0 && line_row < line);
        expected[static_cast<size_t>(line_row) * glyph.width + column] = 15;
      }
    EXPECT_EQ(glyph.pixels, expected);
    compared++;
  }
  // Out of the 111 cases, up to 11 may be absent from the font before this fails.
  EXPECT_GE(compared, 100);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Status 1 marks a file or value that cannot be used, and 2 marks a malformed command line, as the
// cases below show.
struct BadInput {
  const char* name;
  std::vector<std::string> args;  // "OUT" stands for the output path
  const char* message;
  int status;
};

TEST(FontConv, BadInputWritesNothingAndSaysWhy) {
  {
    std::FILE* text = std::fopen("notes.ttf", "wb");
    std::fputs("not a font at all\n", text);
    std::fclose(text);
  }
  // A folder named like an output file makes the write fail while the path still exists.
  std::filesystem::create_directory("folder.dat");
  const BadInput cases[] = {
      {"missing font", {"no-such.ttf", "12", "OUT"}, "cannot open no-such.ttf", 1},
      {"not a font", {"notes.ttf", "12", "OUT"}, "notes.ttf is not a font FreeType can read", 1},
      {"size zero", {DEJAVU_SANS, "0", "OUT"}, "PIXEL-SIZE must be a whole number from 2 to 200", 1},
      {"size too large", {DEJAVU_SANS, "201", "OUT"}, "PIXEL-SIZE must be a whole number", 1},
      {"size with a unit", {DEJAVU_SANS, "12px", "OUT"}, "not '12px'", 1},
      {"size empty", {DEJAVU_SANS, "", "OUT"}, "PIXEL-SIZE must be a whole number", 1},
      {"no such strike", {BITMAP_FONT, "12", "OUT"}, "has no bitmaps of 12 pixels; its sizes: 13", 1},
      {"folder missing", {DEJAVU_SANS, "12", "no-folder/font.dat"}, "cannot write no-folder/font.dat", 1},
      {"output is a folder", {DEJAVU_SANS, "12", "folder.dat"}, "cannot write folder.dat", 1},
      {"operand missing", {DEJAVU_SANS, "12"}, "needs FONT-FILE PIXEL-SIZE OUT.dat", 2},
      {"bad depth", {"--depth", "4", DEJAVU_SANS, "12", "OUT"}, "--depth takes 1 or 3", 2},
      {"unknown option", {"--size", "12", DEJAVU_SANS, "12", "OUT"}, "unknown option --size", 2},
  };
  // After every refusal, out.dat must not exist, the converter must not create a missing folder,
  // folder.dat must remain a folder, and no .tmp file may be left in the working folder.
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy is made so that the case table stays unchanged while "OUT" is replaced by the real
    // path.
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
      if (arg == "OUT") arg = "out.dat";
    ToolRun run = run_tool(FONTCONV, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(path_exists("out.dat"));
    EXPECT_FALSE(path_exists("no-folder"));
    EXPECT_TRUE(std::filesystem::is_directory("folder.dat"));
    expect_no_temp_files();
  }
}

TEST(FontConv, FailureLeavesAnExistingFontAsItWas) {
  for (const char* name : {"kept.dat", "locked.dat"}) {
    std::FILE* old = std::fopen(name, "wb");
    std::fputs("old font", old);
    std::fclose(old);
  }
  // A read-only existing file checks that a write failure leaves its contents alone, while
  // kept.dat checks the same for a failure to open the font.
  ASSERT_EQ(chmod("locked.dat", 0444), 0);
  ToolRun bad_font = run_tool(FONTCONV, {"no-such.ttf", "12", "kept.dat"});
  EXPECT_EQ(bad_font.status, 1);
  ToolRun read_only = run_tool(FONTCONV, {DEJAVU_SANS, "12", "locked.dat"});
  EXPECT_EQ(read_only.status, 1);
  EXPECT_NE(read_only.err.find("cannot write locked.dat"), std::string::npos) << read_only.err;
  EXPECT_EQ(read_text("kept.dat"), "old font");
  EXPECT_EQ(read_text("locked.dat"), "old font");
  expect_no_temp_files();
  // A good run replaces the old file whole.
  ToolRun good = run_tool(FONTCONV, {DEJAVU_SANS, "12", "kept.dat"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(read_font_records(read_bytes("kept.dat")).size(), 512u);
  expect_no_temp_files();
}

}  // namespace
