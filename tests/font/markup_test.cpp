// Text markup: the converted bytes of named cases, compared exactly, and the
// room each converter is given, at the exact fit and one byte short of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/markup.h"
#include "font/text.h"
#include "font/variants.h"
#include "font_fixture.h"
#include "raster/paint.h"

namespace {

using std::string;

string glyph(int number) { return string{'\x02', char(number >> 8), char(number & 0xFF)}; }

string command(int cmd, uint32_t value) {
  return string{'\x05', char(cmd), char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                char(value >> 24)};
}

string size(int scale, int rise) {
  uint16_t s = uint16_t(scale), r = uint16_t(rise);
  return string{'\x05', '\x02', char(s & 0xFF), char(s >> 8), char(r & 0xFF), char(r >> 8)};
}

// The size commands of the first two levels.
const string sup = size(179, 38);
const string sub = size(179, -115);
const string top = size(256, 0);
const string sup2 = size(128, 66);
const string sub2 = size(128, -41);
const string back1 = size(179, 38);

typedef int (*Converter)(char* text, size_t capacity);

struct Outcome {
  int result;
  string bytes;  // the buffer's bytes up to and including the first terminator the converter wrote
};

// Runs the converter on the input in a heap buffer of exactly `capacity`
// bytes (so that the sanitizers see any write past it) and returns the
// buffer's first `expected_length` + 1 bytes.
Outcome run(Converter convert, const string& input, size_t capacity, size_t expected_length) {
  std::vector<char> buffer(capacity, '\x7E');
  std::copy(input.begin(), input.end(), buffer.begin());
  if (input.size() < capacity) buffer[input.size()] = '\0';
  int result = convert(buffer.data(), capacity);
  size_t shown = std::min(capacity, expected_length + 1);
  return {result, string(buffer.data(), shown)};
}

struct Case {
  const char* name;
  string input;
  string expected;
};

// Converts each case with room to spare and at the exact fit; when the text
// grows, one byte short of the fit must report that it stopped and leave a
// text within the buffer.
void check_cases(Converter convert, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t need = std::max(c.input.size(), c.expected.size()) + 1;
    for (size_t capacity : {need + 40, need}) {
      Outcome out = run(convert, c.input, capacity, c.expected.size());
      EXPECT_EQ(out.result, 1) << "capacity " << capacity;
      EXPECT_EQ(out.bytes, c.expected + '\0') << "capacity " << capacity;
    }
    if (c.expected.size() > c.input.size()) {
      Outcome out = run(convert, c.input, need - 1, need - 1);
      EXPECT_EQ(out.result, 0);
      EXPECT_NE(text_end(out.bytes.data(), out.bytes.size()), nullptr);
      EXPECT_NE(out.bytes.substr(0, c.expected.size()), c.expected);
    }
  }
}

int greek(char* text, size_t capacity) { return markup_greek(text, capacity); }
int commands(char* text, size_t capacity) { return markup_commands(text, capacity); }
template <int depth>
int scripts(char* text, size_t capacity) {
  return markup_scripts(text, capacity, depth, 0, 256);
}
template <int depth>
int full_markup(char* text, size_t capacity) {
  return markup_text(text, capacity, depth);
}

// --- text_end ------------------------------------------------------------------------

TEST(TextEnd, StepsOverEscapesWholeAndStaysInTheBuffer) {
  struct {
    const char* name;
    string bytes;  // the whole buffer
    long end;      // index of the terminator, -1 for none
  } cases[] = {
      {"plain", string("abc\0xyz", 7), 3},
      {"glyph escape with a zero low byte", string("\x02\x01\x00x\0", 5), 4},
      {"command with a zero payload", string("\x05\x00\x00\x00\x00\x00\0", 7), 6},
      {"escape ending right before the terminator", string("\x02\x01\x00\0", 4), 3},
      {"no terminator in the buffer", string("abc", 3), -1},
      {"escape cut by the buffer's end", string("ab\x05\x00\x01", 5), 2},
      {"glyph escape that leaves no room for a terminator", string("\x02\x01\x00", 3), 0},
      {"cut escape without a zero", string("ab\x02x", 4), 2},
      {"empty buffer", string(), -1},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
    const char* end = text_end(buffer.data(), buffer.size());
    EXPECT_EQ(end ? end - buffer.data() : -1, c.end) << c.name;
  }
  EXPECT_EQ(text_end(static_cast<const char*>(nullptr), 10), nullptr);
}

// --- Greek names -----------------------------------------------------------------------

TEST(MarkupGreek, EveryLetterInBothCases) {
  const char* names[] = {"alpha", "beta",    "gamma", "delta", "epsilon", "zeta",    "eta", "theta",
                         "iota",  "kappa",   "lambda", "mu",   "nu",      "xi",      "omicron", "pi",
                         "rho",   "sigma",   "tau",   "upsilon", "phi",   "chi",     "psi", "omega"};
  std::vector<Case> cases;
  for (int i = 0; i < 24; i++) {
    string lower = names[i], capital = names[i], shout = names[i];
    capital[0] = char(capital[0] - 32);
    for (char& ch : shout) ch = char(ch - 32);
    cases.push_back({names[i], lower, glyph(256 + i)});
    cases.push_back({names[i], capital, glyph(280 + i)});
    cases.push_back({names[i], shout, glyph(280 + i)});
  }
  check_cases(greek, cases);
}

TEST(MarkupGreek, NamedCases) {
  check_cases(greek, {
      {"variant lower", "varphi", glyph(307)},
      {"variant capital", "VarPhi", glyph(307)},
      {"every variant", "vardelta varzeta vartheta varphi varomega",
       glyph(304) + " " + glyph(305) + " " + glyph(306) + " " + glyph(307) + " " + glyph(308)},
      {"inside a word", "spin", "s" + glyph(271) + "n"},
      {"a capital inside a word", "xPiy", "x" + glyph(295) + "y"},
      {"two-letter names grow the text", "mu nu xi pi",
       glyph(267) + " " + glyph(268) + " " + glyph(269) + " " + glyph(271)},
      {"the first name in table order wins", "metal", "m" + glyph(262) + "l"},
      {"an unknown variant falls back to the letters", "varepsilon", "var" + glyph(260)},
      {"names follow each other", "alphabeta", glyph(256) + glyph(257)},
      {"partial names stay", "alp bet", "alp bet"},
      {"empty", "", ""},
      {"a zero low byte does not end the text", glyph(256) + "pi", glyph(256) + glyph(271)},
      {"escape payloads are not names", string("\x02\x01p", 3) + "i" + string("\x05\x09" "beta", 6),
       string("\x02\x01p", 3) + "i" + string("\x05\x09" "beta", 6)},
  });
}

TEST(MarkupGreek, StopsAtTheFirstNameThatDoesNotFit) {
  // "pi pi" is 5 bytes and becomes 7; with room for 6 the first name is converted.
  Outcome out = run(greek, "pi pi", 7, 6);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, glyph(271) + " pi" + '\0');
  out = run(greek, "pi pi", 6, 5);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, string("pi pi") + '\0');
  // Shrinking names are converted even in a buffer that the text fills.
  out = run(greek, "alpha", 6, 3);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.bytes, glyph(256) + '\0');
}

TEST(MarkupGreek, CutEscapeAndMissingTerminator) {
  // The glyph escape at the end has no room for its two bytes: the text ends
  // where it begins, the name before it is converted and the cut escape dropped.
  std::vector<char> buffer = {'a', 'l', 'p', 'h', 'a', '\x02', '\0'};
  EXPECT_EQ(markup_greek(buffer.data(), buffer.size()), 1);
  EXPECT_EQ(string(buffer.data(), 4), glyph(256) + '\0');
  // No terminator: nothing is touched.
  std::vector<char> full = {'p', 'i'};
  EXPECT_EQ(markup_greek(full.data(), full.size()), 0);
  EXPECT_EQ(string(full.data(), 2), "pi");
}

// --- commands ----------------------------------------------------------------------------

TEST(MarkupCommands, NamedCases) {
  check_cases(commands, {
      {"colour with a closing #", "#col=255#", command(0, 255)},
      {"pen column to the end of the text", "#tab=40", command(1, 40)},
      {"red in decimal between words", "a#col=16711680#b", "a" + command(0, 16711680) + "b"},
      {"markers ignore case", "#COL=1#x#Tab=2#", command(0, 1) + "x" + command(1, 2)},
      {"empty number", "#col=#", command(0, 0)},
      {"marker at the very end grows the text", "ab#col=", "ab" + command(0, 0)},
      {"characters are not checked for digits", "#col=12a#", command(0, 169)},
      {"32-bit wrap-around", "#col=4294967295#", command(0, 0xFFFFFFFF)},
      {"one past 32 bits wraps to 0", "#tab=4294967296#", command(1, 0)},
      {"only the first # closes", "#tab=7##", command(1, 7) + "#"},
      {"other words are not markers", "#row=1#", "#row=1#"},
      {"the number stops at an escape", "#col=1" + glyph(256) + "x", command(0, 1) + glyph(256) + "x"},
      {"escape payloads are not markers", string("\x05\x09#col", 6) + "=7#", string("\x05\x09#col", 6) + "=7#"},
  });
}

TEST(MarkupCommands, StopsAtTheFirstMarkerThatDoesNotFit) {
  // Each bare marker grows the text by one byte: 13 bytes become 15.
  Outcome out = run(commands, "#col=" + glyph(256) + "#tab=", 15, 14);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, command(0, 0) + glyph(256) + "#tab=" + '\0');
  // A cut command escape ends the text: the marker before it runs to the end.
  std::vector<char> buffer = {'#', 'c', 'o', 'l', '=', '1', '\x05', '\0'};
  EXPECT_EQ(markup_commands(buffer.data(), buffer.size()), 1);
  EXPECT_EQ(string(buffer.data(), 7), command(0, 1) + '\0');
}

// --- scripts ---------------------------------------------------------------------------

TEST(MarkupScripts, TopLevelArguments) {
  check_cases(scripts<1>, {
      {"digit run", "x^10", "x" + sup + "10" + top},
      {"letter run", "x^ab+1", "x" + sup + "ab" + top + "+1"},
      {"subscript", "x_i", "x" + sub + "i" + top},
      {"single other character", "x^+y", "x" + sup + "+" + top + "y"},
      {"a byte above 127 is no letter", "^\xE9t", sup + "\xE9" + top + "t"},
      {"space", "x_ y", "x" + sub + " " + top + "y"},
      {"a script of a script mark", "^^a", sup + "^" + top + "a"},
      {"glyph escape run", "x^" + glyph(256) + glyph(257) + "y", "x" + sup + glyph(256) + glyph(257) + top + "y"},
      {"a command escape whole", "^" + command(0, 94), sup + command(0, 94) + top},
      {"group", "e^{x+1}", "e" + sup + "x+1" + top},
      {"empty group", "^{}", sup + top},
      {"escapes inside a group are stepped over", "^{" + glyph(125) + "}x",
       sup + glyph(125) + top + "x"},
      {"unclosed brace is a single character", "^{ab", sup + "{" + top + "ab"},
      {"stray closing brace", "a}^b", "a}" + sup + "b" + top},
      {"mark at the very end stays", "x^", "x^"},
      {"two scripts", "a^2_3", "a" + sup + "2" + top + sub + "3" + top},
      {"empty", "", ""},
  });
}

TEST(MarkupScripts, GroupsAreConvertedToTheGivenDepth) {
  check_cases(scripts<0>, {{"depth 0 changes nothing", "x^{a^b}_2", "x^{a^b}_2"}});
  check_cases(scripts<1>, {{"depth 1 keeps the inner mark", "^{a^b}", sup + "a^b" + top}});
  check_cases(scripts<2>, {
      {"depth 2 raises the inner script", "^{a^b}", sup + "a" + sup2 + "b" + back1 + top},
      {"subscript inside a superscript", "^{a_b}", sup + "a" + sub2 + "b" + back1 + top},
      {"third level stays at depth 2", "^{^{^x}}", sup + sup2 + "^x" + back1 + top},
  });
  check_cases(scripts<3>, {
      {"depth 3", "^{^{^x}}", sup + sup2 + size(128, 104) + "x" + sup2 + back1 + top},
  });
  check_cases([](char* text, size_t capacity) { return markup_scripts(text, capacity, -1, 0, 256); },
              {{"negative depth changes nothing", "x^2", "x^2"}});
}

TEST(MarkupScripts, RisesAndScalesFromTheEnclosingLevel) {
  // Called as for the content of a top-level superscript: scale 179, rise 38.
  std::vector<char> buffer(32);
  std::copy_n("^a", 3, buffer.begin());
  EXPECT_EQ(markup_scripts(buffer.data(), buffer.size(), 1, 38, 179), 1);
  EXPECT_EQ(string(buffer.data(), 14), size(128, 66) + "a" + size(179, 38) + '\0');
  // A large scale: s = 0.7 * 1000 = 700, r = -300 - 150 = -450.
  std::copy_n("_a", 3, buffer.begin());
  EXPECT_EQ(markup_scripts(buffer.data(), buffer.size(), 1, 0, 1000), 1);
  EXPECT_EQ(string(buffer.data(), 14), size(700, -450) + "a" + size(1000, 0) + '\0');
}

TEST(MarkupScripts, StopsBeforeTheFirstScriptThatDoesNotFit) {
  // "^a^b" (4 bytes) becomes 26; one byte short, only the first script fits.
  Outcome out = run(scripts<1>, "^a^b", 26, 15);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, sup + "a" + top + "^b" + '\0');
  // A group is converted whole or not at all: "^{a^b}" at depth 2 becomes 26
  // bytes, so with 26 nothing changes although the outer commands would fit.
  out = run(scripts<2>, "^{a^b}", 26, 6);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, string("^{a^b}") + '\0');
  // A cut escape after the mark ends the text: the mark is at its very end.
  std::vector<char> buffer = {'x', '^', '\x02', '\0'};
  EXPECT_EQ(markup_scripts(buffer.data(), buffer.size(), 1, 0, 256), 1);
  EXPECT_EQ(string(buffer.data(), 3), string("x^") + '\0');
}

TEST(MarkupText, GreekThenScripts) {
  check_cases(full_markup<2>, {
      {"a raised Greek letter", "x^alpha", "x" + sup + glyph(256) + top},
      {"a Greek run in a group", "e^{i pi}", "e" + sup + "i " + glyph(271) + top},
      {"Greek letters in a nested script", "^{a_mu}", sup + "a" + sub2 + glyph(267) + back1 + top},
  });
  // Commands first, then Greek names and scripts: each steps over the escapes
  // the others made.
  char line[64] = "e^{i pi} = x_1^2, #col=16711680#red";
  ASSERT_EQ(markup_commands(line, sizeof line), 1);
  ASSERT_EQ(markup_text(line, sizeof line, 2), 1);
  string want = "e" + sup + "i " + glyph(271) + top + " = x" + sub + "1" + top + sup + "2" + top + ", " +
                command(0, 0xFF0000) + "red";
  EXPECT_EQ(string(line, want.size() + 1), want + '\0');
  // Greek names that do not fit: the scripts are not converted either.
  Outcome out = run(full_markup<1>, "pi^2", 5, 4);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, string("pi^2") + '\0');
}

// --- drawing a converted text ------------------------------------------------------------

// A glyph of the given size, every pixel grey level v (3-byte pixels).
Glyph* solid_glyph(int width, int height, uint8_t v) {
  Glyph* glyph = glyph_alloc(width, height, 3);
  std::fill_n(glyph_pixels(glyph), size_t(width) * size_t(height) * 3, v);
  return glyph;
}

class MarkupDrawing : public FontEngine {
 protected:
  void TearDown() override {
    set_paint_mode(PAINT_LIGHTEN);  // the initial mode
    FontEngine::TearDown();
  }
};

TEST_F(MarkupDrawing, ConvertedTextRendersRaisedAndInGreek) {
  canvas_open(nullptr, 40, 24, "markup", 3, 0);
  set_paint_mode(PAINT_TINT);
  Font* base = font_build_blank("tall");
  auto set = [&](int index, Glyph* glyph) {
    glyph_free(base->glyphs[index]);
    base->glyphs[index] = glyph;
  };
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) set(i, glyph_alloc(0, 0, 3));
  set('x', solid_glyph(6, 12, 255));
  set('2', solid_glyph(6, 12, 200));
  set('C', solid_glyph(4, 1, 255));  // cell 5: letter spacing 1
  set(256, solid_glyph(5, 12, 150));  // alpha
  font_measure(base);
  font_set_current(base);

  char text[32] = "x^2alpha";
  ASSERT_EQ(markup_text(text, sizeof text, 1), 1);
  ASSERT_EQ(string(text, 18), "x" + sup + "2" + top + glyph(256) + '\0');
  canvas_clear(0);
  draw_text(0, 8, 0, text, 0xFFFFFF);
  EXPECT_EQ(current_font, base);
  std::vector<uint8_t> drawn(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);

  // The same glyphs painted where they belong: x advances 6 + 1; the "2" is
  // drawn with the variant for 179/256 of the style, (38 * 12 + 128) / 256 = 2
  // pixels higher, and advances floor(6 * 179/256 + 0.5) + 1 = 5; alpha
  // returns to the baseline.
  FontStyle script = base->style;
  script.width = script.height = 179 / 256.0f;
  Font* small = font_variant(script);
  ASSERT_NE(small, base);
  ASSERT_LT(glyph_height(small->glyphs['2']), 12);
  canvas_clear(0);
  paint_glyph(0, 8, base->glyphs['x'], 0xFFFFFF);
  paint_glyph(7, 6, small->glyphs['2'], 0xFFFFFF);
  paint_glyph(12, 8, base->glyphs[256], 0xFFFFFF);
  std::vector<uint8_t> reference(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);
  EXPECT_EQ(drawn, reference);
}

}  // namespace
