// Text drawing and measuring: layout (advances, spacing, monospace cells, line
// feeds, pen and size commands, glyph escapes, wrapping), the whole-glyph and
// pixel paths at the canvas edges, and the measuring operations.
//
// Pictures are exact: every pixel of the canvas is one of the legend's colours,
// anything else shows as '?'.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "font/text.h"
#include "font/variants.h"
#include "font_fixture.h"
#include "raster/mix_tables.h"
#include "raster/paint.h"

namespace {

constexpr int kWidth = 20;
constexpr int kHeight = 12;
constexpr int kInk = 0xFEFEFE;  // white ink at full intensity, tinted with white: (255 * 255) >> 8

typedef std::vector<std::string> Picture;

// A glyph from rows of '#' (full intensity), '.' (transparent) and '+' (half
// intensity), of pixel_bytes (1 or 3) per pixel.
Glyph* glyph_from(const std::vector<std::string>& rows, int pixel_bytes) {
  int w = rows.empty() ? 0 : int(rows[0].size());
  int h = int(rows.size());
  Glyph* glyph = glyph_alloc(w, h, pixel_bytes);
  uint8_t* p = glyph_pixels(glyph);
  for (const std::string& row : rows) {
    for (char c : row) {
      if (pixel_bytes == 1) {
        *p++ = c == '#' ? 200 : c == '+' ? 100 : GLYPH_CLEAR_INDEX;
      } else {
        uint8_t v = c == '#' ? 255 : 128;
        if (c == '.') {
          *p++ = 0x56, *p++ = 0x34, *p++ = 0x12;
        } else {
          *p++ = v, *p++ = v, *p++ = v;
        }
      }
    }
  }
  return glyph;
}

void set_glyph(Font* font, int index, const std::vector<std::string>& rows) {
  glyph_free(font->glyphs[index]);
  font->glyphs[index] = glyph_from(rows, font->pixel_bytes);
}

// Makes the font current again with fresh metrics (font_set_current does
// nothing for the font already current).
void refresh_current(Font* font) {
  font_measure(font);
  current_font = nullptr;
  font_set_current(font);
}

// The layout font: every glyph empty (0 x 0) except
//   'A' 2 x 3, 'B' 3 x 3, 'C' 4 x 3 (cell width 5, spacing 1), 'i' 1 x 3,
//   ' ' a 2 x 1 bar (visible, to show when a space is painted),
//   'W' 7 x 3 (wider than the cell), glyph 256 a 3 x 3 cross.
// Proportional advances: A 3, B 4, C 5, i 2, space 3, W 8.
Font* layout_font() {
  Font* font = font_build_blank("t");
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) set_glyph(font, i, {});
  set_glyph(font, 'A', {"##", "##", "##"});
  set_glyph(font, 'B', {"###", "#.#", "###"});
  set_glyph(font, 'C', {"####", "#...", "####"});
  set_glyph(font, 'i', {"#", "#", "#"});
  set_glyph(font, ' ', {"##"});
  set_glyph(font, 'W', {"#.#.#.#", "#######", "#.#.#.#"});
  set_glyph(font, 256, {"#.#", ".#.", "#.#"});
  refresh_current(font);
  return font;
}

// A text with binary bytes (zeros included) and its terminator.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text.push_back(char(v));
  return text;
}

std::string command(int cmd, uint32_t payload) {
  return bytes({TEXT_ESC_COMMAND, cmd, int(payload & 0xFF), int((payload >> 8) & 0xFF),
                int((payload >> 16) & 0xFF), int(payload >> 24)});
}

std::string size_command(int scale, int rise) {
  return command(TEXT_CMD_SIZE, uint32_t(scale & 0xFFFF) | uint32_t(rise & 0xFFFF) << 16);
}

Picture picture(const std::map<int, char>& legend = {{0, '.'}, {kInk, '#'}}) {
  Picture rows;
  for (int y = 0; y < canvas.height; y++) {
    std::string row;
    for (int x = 0; x < canvas.width; x++) {
      auto found = legend.find(get_pixel(x, y));
      row.push_back(found == legend.end() ? '?' : found->second);
    }
    rows.push_back(row);
  }
  return rows;
}

// The picture's top rows; the rest must be blank.
Picture top(const Picture& rows, int count) {
  for (size_t y = size_t(count); y < rows.size(); y++)
    EXPECT_EQ(rows[y], std::string(rows[y].size(), '.')) << "row " << y;
  return Picture(rows.begin(), rows.begin() + count);
}

class Text : public FontEngine, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FontEngine::SetUp();
    canvas_open(nullptr, kWidth, kHeight, "text tests", GetParam(), 0);
    set_paint_mode(PAINT_TINT);
    text_monospace = 0;
  }
  void TearDown() override {
    text_monospace = 0;
    set_paint_mode(PAINT_LIGHTEN);
    FontEngine::TearDown();
  }
  static Picture draw(const std::string& text, int x = 0, int y = 0, int wrap = 0) {
    canvas_clear(0);
    draw_text(x, y, wrap, text.c_str(), 0xFFFFFF);
    return picture();
  }
};

INSTANTIATE_TEST_SUITE_P(Depths, Text, ::testing::Values(3, 4), [](const auto& info) {
  return "depth" + std::to_string(info.param);
});

TEST_P(Text, ProportionalAdvancesIncludeTheSpacing) {
  layout_font();
  EXPECT_EQ(text_width("ABCi"), 3 + 4 + 5 + 2);
  EXPECT_EQ(text_width(""), 0);
  EXPECT_EQ(text_width("AB\nCCCC"), 7);  // the first line only
  EXPECT_EQ(top(draw("ABCi", 1, 1), 5), (Picture{
                                            "....................",
                                            ".##.###.####.#......",
                                            ".##.#.#.#....#......",
                                            ".##.###.####.#......",
                                            "....................",
                                        }));
}

TEST_P(Text, LetterSpacingIsThirteenPercentOfTheCellRoundedHalfUp) {
  Font* font = layout_font();
  // cell width -> spacing; 50 * 0.13f lies just below 6.5.
  const int cases[][2] = {{1, 0}, {3, 0}, {4, 1}, {8, 1}, {12, 2}, {50, 6}};
  for (const auto& c : cases) {
    set_glyph(font, 'C', {std::string(size_t(c[0] - 1), '#')});
    refresh_current(font);
    ASSERT_EQ(current_cell_width, c[0]);
    EXPECT_EQ(text_width("C"), c[0] - 1 + c[1]) << "cell " << c[0];
    EXPECT_EQ(text_width("AA"), 2 * (2 + c[1])) << "cell " << c[0];
  }
}

TEST_P(Text, MonospaceCellsCentreEachGlyph) {
  layout_font();
  text_monospace = 1;
  EXPECT_EQ(current_cell_width, 5);
  EXPECT_EQ(text_width("ABCiW"), 5 * 5 - 1);
  EXPECT_EQ(text_width(""), -1);
  // Every byte counts, escapes and line feeds included.
  EXPECT_EQ(text_width("A\nB\x02\x01\x01"), 6 * 5 - 1);
  // i (1 wide) moves 2 into its cell, A 1, W (7 wide) starts 1 left of it.
  EXPECT_EQ(top(draw("iAW", 2, 0), 3), (Picture{
                                          "....#...##.#.#.#.#..",
                                          "....#...##.#######..",
                                          "....#...##.#.#.#.#..",
                                      }));
}

TEST_P(Text, LineFeedReturnsToTheStartColumnNotToThePenCommand) {
  layout_font();
  EXPECT_EQ(top(draw("A" + command(TEXT_CMD_PEN_X, 10) + "B\nA", 1, 0), 7), (Picture{
                                                                                  ".##.......###.......",
                                                                                  ".##.......#.#.......",
                                                                                  ".##.......###.......",
                                                                                  "....................",
                                                                                  ".##.................",
                                                                                  ".##.................",
                                                                                  ".##.................",
                                                                              }));
  // A negative pen column: the glyph is cut at the left edge.
  EXPECT_EQ(top(draw(command(TEXT_CMD_PEN_X, uint32_t(-1)) + "B"), 3), (Picture{
                                                                           "##..................",
                                                                           ".#..................",
                                                                           "##..................",
                                                                       }));
}

TEST_P(Text, ColourCommandRecoloursTheRestOfTheText) {
  layout_font();
  canvas_clear(0);
  std::string text = "i" + command(TEXT_CMD_COLOUR, 0x0000FF) + "ii";
  draw_text(0, 0, 0, text.c_str(), 0xFFFFFF);
  EXPECT_EQ(top(picture({{0, '.'}, {kInk, '#'}, {0x0000FE, 'b'}}), 3), (Picture{
                                                                            "#.b.b...............",
                                                                            "#.b.b...............",
                                                                            "#.b.b...............",
                                                                        }));
}

TEST_P(Text, GlyphNumberEscapes) {
  layout_font();
  // Bytes 1 and 0: glyph 256, and the text goes on after the escape's zero.
  EXPECT_EQ(top(draw(bytes({'A', 2, 1, 0, 'A'})), 3), (Picture{
                                                          "##.#.#.##...........",
                                                          "##..#..##...........",
                                                          "##.#.#.##...........",
                                                      }));
  // Number 10 is a line feed.
  EXPECT_EQ(top(draw(bytes({'A', 2, 0, 10, 'i'}), 2), 7), (Picture{
                                                             "..##................",
                                                             "..##................",
                                                             "..##................",
                                                             "....................",
                                                             "..#.................",
                                                             "..#.................",
                                                             "..#.................",
                                                         }));
  // 512 and above name no glyph: nothing drawn, the pen stays.
  EXPECT_EQ(draw(bytes({'A', 2, 2, 0, 'A', 2, 255, 255, 'i'})), draw("AAi"));
}

TEST_P(Text, WrappingStartsWordsThatWouldPassTheColumnOnANewLine) {
  layout_font();
  // "AB" is 7 wide: after the first word the pen is at 8, and 8 + 7 > 12.
  EXPECT_EQ(top(draw("AB AB AB", 1, 0, 12), 11), (Picture{
                                                   ".##.###.............",
                                                   ".##.#.#.............",
                                                   ".##.###.............",
                                                   "....................",
                                                   ".##.###.............",
                                                   ".##.#.#.............",
                                                   ".##.###.............",
                                                   "....................",
                                                   ".##.###.............",
                                                   ".##.#.#.............",
                                                   ".##.###.............",
                                               }));
  // A word that fits stays on the line; with wrapping on the space is not
  // painted, but it still advances the pen.
  EXPECT_EQ(top(draw("A A", 0, 0, 19), 3), (Picture{
                                               "##....##............",
                                               "##....##............",
                                               "##....##............",
                                           }));
  EXPECT_EQ(top(draw("A A", 0, 0, 0), 3), (Picture{
                                              "##.##.##............",
                                              "##....##............",
                                              "##....##............",
                                          }));
}

TEST_P(Text, GlyphsCrossingTheEdgesAreCutPixelByPixel) {
  layout_font();
  // B crosses the right edge, A lies wholly off it.
  EXPECT_EQ(top(draw("BA", 18, 0), 3), (Picture{
                                           "..................##",
                                           "..................#.",
                                           "..................##",
                                       }));
  // The bottom and left edges at once: only B's right column, top two rows.
  Picture expected(kHeight, std::string(kWidth, '.'));
  expected[10][0] = expected[11][0] = '#';
  EXPECT_EQ(draw("B", -2, 10), expected);
  // A glyph wider than its cell whose cell still fits: the glyph itself
  // crosses the edge, so it is cut too rather than run into the next row.
  text_monospace = 1;
  EXPECT_EQ(top(draw("W", 15, 0), 4), (Picture{
                                          "..............#.#.#.",
                                          "..............######",
                                          "..............#.#.#.",
                                          "....................",
                                      }));
}

// Through paint_pixel the ink is tinted first, then blended by the mode: on a
// black canvas Lighten screens it on (1 - (1 - 254/255)) and Darken leaves
// black, in both paths alike.
TEST_P(Text, PixelPathBlendsThroughTheModesPixelFunction) {
  layout_font();
  for (int mode : {PAINT_LIGHTEN, PAINT_DARKEN}) {
    set_paint_mode(mode);
    canvas_clear(0);
    draw_text(18, 0, 0, "BB", 0xFFFFFF);
    draw_text(0, 0, 0, "B", 0xFFFFFF);
    int ink = mode == PAINT_LIGHTEN ? 0xFFFFFF : 0;
    EXPECT_EQ(top(picture({{0, '.'}, {ink, '#'}}), 3), (mode == PAINT_LIGHTEN ? Picture{
                                                                                  "###...............##",
                                                                                  "#.#...............#.",
                                                                                  "###...............##",
                                                                              }
                                                                            : Picture{
                                                                                  "....................",
                                                                                  "....................",
                                                                                  "....................",
                                                                              }))
        << mode;
  }
}

// Size commands: scale in 1/256 of the style at the start of the text, rise
// in 1/256 of the base font's max_height (12 here), the previous rise undone
// first; the font current before the call is current after it.
TEST_P(Text, SizeCommandsScaleAndRiseTheFollowingText) {
  canvas_resize(40, 24, GetParam());
  set_paint_mode(PAINT_TINT);
  Font* base = font_build_blank("tall");
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) set_glyph(base, i, {});
  set_glyph(base, 'A', std::vector<std::string>(12, "######"));
  set_glyph(base, 'C', {"####"});  // cell 5, spacing 1
  refresh_current(base);
  FontStyle small = base->style;
  small.width = small.height = 154 / 256.0f;

  const struct {
    std::string text;
    int y[3];  // of the three A's; their x are 0, 7 and 12
  } cases[] = {
      // (96 * 12 + 128) / 256 = 5 up; scale 256 with rise 0 is the entry style.
      {"A" + size_command(154, 96) + "A" + size_command(256, 0) + "A", {8, 3, 8}},
      // (-100 * 12 + 128) / 256 = -4.19, truncated: 4 down; the second
      // command undoes the first's rise.
      {"A" + size_command(154, 96) + "A" + size_command(154, -100) + "A", {8, 3, 12}},
  };
  for (const auto& c : cases) {
    canvas_clear(0);
    draw_text(0, 8, 0, c.text.c_str(), 0xFFFFFF);
    EXPECT_EQ(current_font, base);
    EXPECT_EQ(current_max_height, 12);
    std::vector<uint8_t> drawn(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);

    // The variant a request for 154/256 of the base style finds (the one the
    // text used); its A is smaller than the base's.
    Font* variant = font_variant(small);
    ASSERT_NE(variant, base);
    EXPECT_LT(glyph_height(variant->glyphs['A']), 12);
    // The reference: the same glyphs painted straight at the expected places.
    canvas_clear(0);
    paint_glyph(0, c.y[0], base->glyphs['A'], 0xFFFFFF);
    paint_glyph(7, c.y[1], variant->glyphs['A'], 0xFFFFFF);
    paint_glyph(12, c.y[2], (c.y[2] == 8 ? base : variant)->glyphs['A'], 0xFFFFFF);
    std::vector<uint8_t> reference(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);
    EXPECT_EQ(drawn, reference) << c.y[2];
  }
}

TEST_P(Text, BoxedTextSitsInABoxOfItsWidthAndTheLineHeight) {
  layout_font();
  canvas_clear(0);
  // The box includes the spacing after the last glyph.
  draw_text_boxed(1, 1, "AB", 0xFFFFFF, 0x202020);
  EXPECT_EQ(top(picture({{0, '.'}, {kInk, '#'}, {0x202020, 'o'}}), 5), (Picture{
                                                                           "....................",
                                                                           ".##o###o............",
                                                                           ".##o#o#o............",
                                                                           ".##o###o............",
                                                                           "....................",
                                                                       }));
}

TEST_P(Text, NullTextIsDrawnAndMeasuredAsNullMark) {
  Font* font = layout_font();
  set_glyph(font, 'N', {"#.#", "###", "#.#"});
  set_glyph(font, 'U', {"#.#", "#.#", "###"});
  set_glyph(font, 'L', {"#.", "#.", "##"});
  set_glyph(font, '?', {"##", ".#", "#."});
  refresh_current(font);
  EXPECT_EQ(text_width(nullptr), text_width("NULL?"));
  EXPECT_EQ(text_width(nullptr), 4 + 4 + 3 + 3 + 3);
  Picture expected = draw("NULL?", 1, 1);
  canvas_clear(0);
  draw_text(1, 1, 0, nullptr, 0xFFFFFF);
  EXPECT_EQ(picture(), expected);
  canvas_clear(0);
  draw_text_bytes(1, 1, 0, nullptr, 0, 0xFFFFFF);
  EXPECT_EQ(picture(), expected);
}

// A text cut short inside an escape: draw_text_bytes reads nothing at or past
// the length (the buffers are exactly that long, so a sanitizer build catches
// any such read) and draws what came before the escape.
TEST_P(Text, BoundedTextsEndBeforeAnEscapeCutShortByTheirLength) {
  layout_font();
  Picture expected = draw("AB");
  const std::vector<std::string> cut = {
      bytes({'A', 'B', 2}), bytes({'A', 'B', 2, 1}), bytes({'A', 'B', 5, 0, 0, 0, 0}),
      bytes({'A', 'B', 5}), "AB",
  };
  for (const std::string& text : cut) {
    std::unique_ptr<char[]> buffer(new char[text.size()]);
    std::memcpy(buffer.get(), text.data(), text.size());
    canvas_clear(0);
    draw_text_bytes(0, 0, 0, buffer.get(), text.size(), 0xFFFFFF);
    EXPECT_EQ(picture(), expected) << text.size();
  }
  // A whole escape right at the end is drawn.
  std::string whole = bytes({'A', 2, 1, 0});
  canvas_clear(0);
  draw_text_bytes(0, 0, 0, whole.data(), whole.size(), 0xFFFFFF);
  EXPECT_EQ(picture(), draw(whole));
  // The wrapping look-ahead stops at the length too.
  std::string spaced = "A AAAAAA";
  canvas_clear(0);
  draw_text_bytes(0, 0, 12, spaced.data(), 3, 0xFFFFFF);
  EXPECT_EQ(picture(), draw("A A", 0, 0, 12));
}

// Measuring: each byte c from 1 to 7 starts an escape of c payload bytes that
// adds nothing. For 2 and 5 that is the escape drawing takes, zeros in the
// payload included; for 1, 3, 4, 6 and 7 (glyphs to drawing) the payload
// stops at a zero, where drawing's text ends. A line feed ends the first
// line. Monospace counts the bytes of the drawing walk.
TEST_P(Text, MeasuringSkipsEscapesOfBytesOneToSeven) {
  layout_font();
  const std::string colour = command(TEXT_CMD_COLOUR, 0x00FF00);  // command byte 0
  const struct {
    const char* name;
    std::string text;
    int width;
    int monospace_bytes;
  } cases[] = {
      {"colour command", "A" + colour + "BC", 3 + 4 + 5, 9},
      {"glyph 257 adds nothing", bytes({'A', 2, 1, 1, 'B'}), 3 + 4, 5},
      {"glyph 256: its zero is payload", bytes({'A', 2, 1, 0, 'B'}), 3 + 4, 5},
      {"pen command", command(TEXT_CMD_PEN_X, 0) + "i", 2, 7},
      {"an unknown command's payload", bytes({'A', 5, 9, 'B', 0, 10, ' '}) + "i", 3 + 2, 8},
      {"glyph number 10 is payload too", bytes({'A', 2, 0, 10, 'B'}), 3 + 4, 5},
      {"byte 1 skips one", bytes({1, 'B', 'A'}), 3, 3},
      {"byte 3 skips three", bytes({'i', 3, 'B', 'A', 'C', 'A'}), 2 + 3, 6},
      {"byte 4 skips four", bytes({4, 'A', 'B', 'C', 'i', 'B'}), 4, 6},
      {"byte 6 skips six", bytes({6, 'A', 'A', 'A', 'A', 'A', 'A', 'C'}), 5, 8},
      {"byte 7 skips seven", bytes({'A', 7, 'B', 'B', 'B', 'B', 'B', 'B', 'B', 'i'}), 3 + 2, 10},
      {"a line feed in a skipped payload", bytes({'A', 3, 10, 'B', 'C', 'i'}), 3 + 2, 6},
      {"byte 7 cut short by the end", bytes({'A', 'B', 7, 'C', 'C'}), 3 + 4, 5},
      {"byte 6 then the end: nothing more", bytes({'i', 6}), 2, 2},
      {"line feed after a colour", "A" + colour + "\nBC", 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text_monospace = 0;
    EXPECT_EQ(text_width(c.text.c_str()), c.width);
    EXPECT_EQ(text_width_bytes(c.text.data(), c.text.size()), c.width);
    text_monospace = 1;
    EXPECT_EQ(text_width(c.text.c_str()), c.monospace_bytes * 5 - 1);
  }
  text_monospace = 0;
}

// A byte 1, 3, 4, 6 or 7 near the end of a bounded text skips no further
// than the length: the buffer is exactly that long, so a sanitizer build
// catches a read past it.
TEST_P(Text, MeasuringEscapesStopAtTheLength) {
  layout_font();
  for (uint8_t c : {1, 3, 4, 6, 7}) {
    const std::string text = bytes({'A', c, 'B', 'B'});
    std::unique_ptr<char[]> buffer(new char[text.size()]);
    std::memcpy(buffer.get(), text.data(), text.size());
    EXPECT_EQ(text_width_bytes(buffer.get(), text.size()), c == 1 ? 3 + 4 : 3) << int(c);
  }
}

// draw_text_boxed boxes the whole line, colour commands and all.
TEST_P(Text, BoxAroundColouredTextCoversEveryGlyph) {
  layout_font();
  canvas_clear(0);
  std::string text = "A" + command(TEXT_CMD_COLOUR, 0xFFFFFF) + "BC";
  draw_text_boxed(1, 1, text.c_str(), 0xFFFFFF, 0x202020);
  EXPECT_EQ(top(picture({{0, '.'}, {kInk, '#'}, {0x202020, 'o'}}), 5), (Picture{
                                                                           "....................",
                                                                           ".##o###o####o.......",
                                                                           ".##o#o#o#oooo.......",
                                                                           ".##o###o####o.......",
                                                                           "....................",
                                                                       }));
}

// The wrapping look-ahead measures the next word through its escapes: "B",
// a command, "C" is 9 wide, so from the space at 3 it passes column 10. A
// payload byte that is zero, a space or a line feed does not end the word.
TEST_P(Text, WrappingMeasuresWordsThroughTheirEscapes) {
  layout_font();
  const Picture wrapped = draw("A\nBC");
  const Picture kept = draw("A BC", 0, 0, 12);  // 3 + 9 does not pass 12
  for (const std::string& escape : {command(TEXT_CMD_COLOUR, 0xFFFFFF), command(9, 0x200A2000)}) {
    EXPECT_EQ(draw("A B" + escape + "C", 0, 0, 10), wrapped);
    EXPECT_EQ(draw("A B" + escape + "C", 0, 0, 12), kept);
  }
}

// Texts from outside: text_width_bytes never reads at or past the length (the
// buffers are exactly that long, so a sanitizer build catches any such read);
// an escape cut short by the length ends the measurement.
TEST_P(Text, BoundedMeasuringStopsAtTheLength) {
  layout_font();
  const std::string colour = command(TEXT_CMD_COLOUR, 0x00FF00);
  const std::string text = "A" + colour + "BC";
  const struct {
    size_t length;
    int width;
  } cases[] = {{0, 0}, {1, 3}, {2, 3}, {6, 3}, {7, 3}, {8, 3 + 4}, {9, 3 + 4 + 5}};
  for (int monospace : {0, 1}) {
    text_monospace = uint8_t(monospace);
    for (const auto& c : cases) {
      std::unique_ptr<char[]> buffer(new char[c.length ? c.length : 1]);
      std::memcpy(buffer.get(), text.data(), c.length);
      // Monospace: the bytes up to the cut escape, 0 and 1 before it, 7 within C.
      size_t walked = c.length < 7 ? std::min<size_t>(c.length, 1) : c.length;
      int expected = monospace ? int(walked) * 5 - 1 : c.width;
      EXPECT_EQ(text_width_bytes(buffer.get(), c.length), expected) << c.length << " mono " << monospace;
    }
  }
  text_monospace = 0;
  EXPECT_EQ(text_width_bytes(nullptr, 0), text_width(nullptr));
}

TEST_P(Text, PrefixMeasuresTheFirstBytesOfAReadOnlyText) {
  layout_font();
  // A literal: writing into it would fault. A colour command whose payload
  // holds zeros, then "Ai".
  static const char text[] = "AB\x05\x00\x00\x00\x01\x00" "Ai";
  const size_t length = sizeof text - 1;
  const int n_values[] = {-5, -1, 0, 1, 2, 3, 4, 7, 8, 9, 10, 100};
  for (int monospace : {0, 1}) {
    text_monospace = uint8_t(monospace);
    for (int n : n_values) {
      size_t cut = n < 0 ? length : std::min(size_t(n), length);
      std::unique_ptr<char[]> copy(new char[cut ? cut : 1]);
      std::memcpy(copy.get(), text, cut);
      EXPECT_EQ(text_width_prefix(text, n), text_width_bytes(copy.get(), cut)) << "n " << n << " mono " << monospace;
    }
  }
  text_monospace = 0;
  EXPECT_EQ(text_width_prefix(text, 2), 7);
  EXPECT_EQ(text_width_prefix(text, 4), 7);  // the escape cut short ends it
  EXPECT_EQ(text_width_prefix(text, -1), 7 + 3 + 2);
  EXPECT_EQ(text_width_prefix(text, 100), 7 + 3 + 2);
  text_monospace = 1;
  EXPECT_EQ(text_width_prefix(text, 2), 9);
  EXPECT_EQ(text_width_prefix(text, 100), 10 * 5 - 1);
}

TEST_P(Text, WithoutACurrentFontNothingIsDrawnAndWidthsAreTen) {
  canvas_clear(0);
  draw_text(0, 0, 0, "AB", 0xFFFFFF);
  EXPECT_EQ(picture(), Picture(kHeight, std::string(kWidth, '.')));
  EXPECT_EQ(text_width("AB"), 10);
  EXPECT_EQ(text_width_prefix("AB", 1), 10);
}

// A font whose glyph pixels are not the size the canvas draws (made before
// the depth changed) is laid out but not painted: a painter would step
// through its blocks at the wrong size. Checked both ways.
TEST_P(Text, FontsOfTheOtherPixelSizeAreNotPainted) {
  for (int font_depth : {1, 3}) {
    font_engine_fresh_run();
    mixing_tables_prepare();  // with no canvas: tables stay zero, no build
    canvas_open(nullptr, kWidth, kHeight, "text tests", font_depth == 1 ? 1 : GetParam(), 0);
    Font* font = layout_font();
    int width = text_width("AB");
    canvas_resize(kWidth, kHeight, font_depth == 1 ? GetParam() : 1);
    set_paint_mode(PAINT_TINT);
    ASSERT_NE(font->pixel_bytes, glyph_pixel_bytes());
    canvas_clear(0);
    for (int x : {0, 18}) draw_text(x, 0, 0, "AB", 0xFFFFFF);
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) ASSERT_EQ(get_pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(text_width("AB"), width);
  }
}

// On a 1-byte canvas an edge glyph's pixels are tinted through the multiply
// table, row = colour; pixels 0 and 255 are skipped.
TEST_F(FontEngine, OneBytePixelPathSkipsZeroAndTransparent) {
  mixing_tables_prepare();  // with no canvas: no build, the test fills the row
  canvas_open(nullptr, 6, 2, "text tests", 1, 0);
  set_paint_mode(PAINT_TINT);
  Font* font = font_build_blank("one");
  glyph_free(font->glyphs['Q']);
  font->glyphs['Q'] = glyph_alloc(4, 2, 1);
  const uint8_t pixels[] = {0, 1, 254, 255, 255, 9, 0, 100};
  std::memcpy(glyph_pixels(font->glyphs['Q']), pixels, sizeof pixels);
  refresh_current(font);
  const int colour = 33;
  for (int v = 0; v < MIX_TABLE_ROW; v++) multiply_table[v + MIX_TABLE_ROW * colour] = uint8_t(100 + v % 50);
  canvas_clear(7);
  draw_text(3, 0, 0, "Q", colour);  // columns 3-5 of the glyph's 0-3 land on the canvas
  const uint8_t expected[2][6] = {{7, 7, 7, 7, 101, 254 % 50 + 100}, {7, 7, 7, 7, 109, 7}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(get_pixel(x, y), expected[y][x]) << x << "," << y;
}

// select_style acts only on a request that differs from the last one, bitwise,
// and then remembers the request itself, not the style of the font it got.
TEST_F(FontEngine, SelectStyleSkipsTheLastRequestAndRemembersTheNewOne) {
  Font* first = font_build_blank("first");
  Font* second = font_build_blank("second");
  font_set_current(first);

  FontStyle near_second = second->style;
  near_second.width = 1.01f;  // close enough to be answered by second itself
  last_style_request = near_second;
  select_style(near_second);
  EXPECT_EQ(current_font, first);

  FontStyle request = near_second;
  request.skew = -0.0f;  // equal in value, not in bits
  select_style(request);
  EXPECT_EQ(current_font, second);
  EXPECT_TRUE(font_style_equal(last_style_request, request));
  EXPECT_FALSE(font_style_equal(last_style_request, second->style));
  EXPECT_EQ(font_list.count, 2u);  // nothing was built
}

}  // namespace
