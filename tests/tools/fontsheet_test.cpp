// vantelo-fontsheet: the preview of the default font decodes as a picture of
// the size its layout gives, and a bad font file gives a message, not a
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tool_support.h"

namespace {

// Paths of the tool and of the default font, given by the build as compile definitions.
const std::string FONTSHEET = VANTELO_FONTSHEET;
const std::string DEFAULT_FONT = VANTELO_DEFAULT_FONT;

// Makes or truncates the file at path and writes the bytes into it. ASSERT_TRUE inside this void
// helper returns only from the helper, so if the open fails nothing is written and the calling
// test continues, marked as failed.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// What ImageMagick makes of a picture: "WIDTH HEIGHT FORMAT", with the mean
// computed so that every pixel is decoded; empty when it cannot read it.
std::string identify(const std::string& path) {
  // The mean is requested only so that identify must decode every pixel. It is then cut off as the
  // last space-separated field, so "936 1004 BMP3 117.2" becomes "936 1004 BMP3". If the output
  // has no space at all, rfind gives npos and the whole text is kept.
  ToolRun run = run_tool("identify", {"-format", "%w %h %m %[mean]", path});
  if (run.status != 0) return "";
  size_t mean = run.out.rfind(' ');
  return run.out.substr(0, mean);
}

TEST(FontSheet, DefaultFontSheetDecodesAtItsLayoutSize) {
  ToolRun run = run_tool(FONTSHEET, {DEFAULT_FONT, "sheet.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<FontRecord> glyphs = read_font_records(read_bytes(DEFAULT_FONT));
  // The layout below depends on the font holding exactly 512 glyphs.
  ASSERT_EQ(glyphs.size(), 512u);
  int tallest = 0, widest = 0;
  for (const FontRecord& glyph : glyphs) {
    tallest = std::max(tallest, glyph.height);
    widest = std::max(widest, glyph.width);
  }
  // 16 + max(35 C, 920) wide and 16 + 38 L high, with C the widest glyph
  // plus 6 and L the tallest plus 6.
  const int width = 16 + std::max(35 * (widest + 6), 920);
  const int height = 16 + 38 * (tallest + 6);
  EXPECT_EQ(identify("sheet.bmp"), std::to_string(width) + " " + std::to_string(height) + " BMP3");
  // Even a successful run must leave no temporary file in the working folder.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
}

TEST(FontSheet, BadFontFilesAndOutputsGiveAMessageAndNoPicture) {
  std::vector<uint8_t> whole = read_bytes(DEFAULT_FONT);
  // The cut and short inputs below need a font well over 200 bytes long.
  ASSERT_GT(whole.size(), 1000u);
  write_bytes("empty.dat", {});
  // One byte short, so only the last glyph, 511, is incomplete.
  write_bytes("cut.dat", std::vector<uint8_t>(whole.begin(), whole.end() - 1));
  // Glyph 0 claims 10 x 10 = 100 pixel bytes, but only 5 follow its two size bytes.
  write_bytes("runs-past.dat", {10, 10, 255, 255, 255, 255, 255});
  // The first 200 bytes: a real font's start, cut far before its last glyph.
  write_bytes("short.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + 200));
  std::vector<uint8_t> longer = whole;
  longer.insert(longer.end(), {1, 2, 3});
  write_bytes("longer.dat", longer);
  write_bytes("text.dat", {'h', 'e', 'l', 'l', 'o', '\n'});

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    int status;
  };
  const Case cases[] = {
      {"missing font", {"no-such.dat", "out.bmp"}, "cannot open no-such.dat", 1},
      {"empty font", {"empty.dat", "out.bmp"}, "empty.dat is empty", 1},
      {"last glyph cut", {"cut.dat", "out.bmp"}, "cut.dat is not a font file: it ends before glyph 511", 1},
      {"pixels run past the end", {"runs-past.dat", "out.bmp"}, "glyph 0 (10 x 10) runs past its end", 1},
      {"a few glyphs only", {"short.dat", "out.bmp"}, "short.dat is not a font file", 1},
      {"bytes after the glyphs", {"longer.dat", "out.bmp"}, "3 bytes follow its 512 glyphs", 1},
      {"a text file", {"text.dat", "out.bmp"}, "text.dat is not a font file", 1},
      {"folder missing", {DEFAULT_FONT, "no-folder/out.bmp"}, "cannot write no-folder/out.bmp", 1},
      {"operand missing", {DEFAULT_FONT}, "needs FONT.dat OUT.bmp", 2},
      {"unknown option", {"--size", DEFAULT_FONT, "out.bmp"}, "unknown option --size", 2},
  };
  // Each case must exit with its status, name its message on standard error, and leave no out.bmp,
  // no temporary file and no no-folder. Because out.bmp is checked in every case, a file left by
  // an earlier case also fails every later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = run_tool(FONTSHEET, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(path_exists("out.bmp"));
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
    EXPECT_FALSE(path_exists("no-folder"));
  }
}

}  // namespace
