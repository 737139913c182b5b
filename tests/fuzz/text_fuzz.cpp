// Fuzz target for text drawing and measuring: any bytes as a text, drawn with
// no canvas and on 1-, 3- and 4-byte canvases, with and without wrapping.
//
// Input: byte 0 holds flags (bits 0-1 the paint mode, bit 2 monospace, bit 3
// draw with the font of the other pixel size), bytes 1 and 2 the pen start
// (signed), byte 3 the wrapping column (0: none, as the popup draws); the
// rest is the text. A shorter input is all text with the flags 0.
//
// The text goes to draw_text_bytes and text_width_bytes exactly as it is, in
// a block of its own length (no terminator), so a read past it is caught; draw_text and the
// measuring operations get a zero-terminated copy, padded with zeros so that
// a last escape is whole, as draw_text expects of its texts.
//
// Checks: the current font is the same after each drawing call; the fourth
// byte of 4-byte pixels is never written; the text is never written;
// text_width_prefix agrees with text_width_bytes of a copy cut at the same
// place, and measuring the exact bytes reads nothing past them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "font/font_store.h"
#include "font/mixing_tables.h"
#include "font/text.h"
#include "font/variants.h"
#include "font_engine_setup.h"
#include "fuzz_check.h"
#include "platform/platform.h"
#include "raster/canvas.h"
#include "raster/paint.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 8;

// A small font at the pixel size of the depth in force: glyph i is
// (i % 4) x ((i / 4) % 4) with pixels cycling through transparent, 0, 255 and
// other values; 'W' is wider than the canvas. Cell width 4.
Font* build_font(const char* name) {
  Font* font = font_build_blank(name);
  int bytes = font->pixel_bytes;
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
    int w = i == 'W' ? 20 : i % 4;
    int h = i == 'W' ? 2 : (i / 4) % 4;
    if (i == 'C') w = 3, h = 3;
    Glyph* glyph = glyph_alloc(w, h, bytes);
    uint8_t* p = glyph_pixels(glyph);
    for (int k = 0; k < w * h; k++) {
      int kind = (i + k) % 4;
      if (bytes == 1) {
        p[k] = kind == 0 ? GLYPH_CLEAR_INDEX : kind == 1 ? 0 : kind == 2 ? 254 : uint8_t(i + k);
      } else if (kind == 0) {
        p[3 * k] = 0x56, p[3 * k + 1] = 0x34, p[3 * k + 2] = 0x12;
      } else {
        p[3 * k] = uint8_t(kind == 1 ? 0 : 255), p[3 * k + 1] = uint8_t(i), p[3 * k + 2] = uint8_t(k * 40);
      }
    }
    glyph_free(font->glyphs[i]);
    font->glyphs[i] = glyph;
  }
  font_measure(font);
  return font;
}

// Size commands ask for styled variants, and random scales enlarge glyphs to
// 255 x 255. Synthesis reads this clock before every step: after a budget of
// steps per input it reads past the deadline, so later variants stay partly
// built (their glyphs still copies of the base), a state drawing must handle
// too.
constexpr int kSynthesisSteps = 256;
int synthesis_steps = 0;
long double budget_clock() { return ++synthesis_steps > kSynthesisSteps ? 2 * VARIANTS_DEADLINE : 0; }

void make_current(Font* font) {
  current_font = nullptr;
  font_set_current(font);
}

// text_width_prefix and text_width agree with text_width_bytes, which is
// given each cut in a block of exactly that many bytes (so a read past it is
// caught), and the exact input, which has no terminator at all. The padding's
// zeros leave every escape whole, so all of the padded bytes measure as the
// whole text.
void check_prefixes(const char* text, size_t padded_size, const char* exact, size_t exact_length) {
  int whole = text_width(text);
  FUZZ_CHECK(text_width_prefix(text, -1) == whole);
  FUZZ_CHECK(text_width_prefix(text, int(padded_size)) == whole);
  FUZZ_CHECK(text_width_bytes(text, padded_size) == whole);
  for (size_t n = 0; n <= padded_size && n < 64; n++) {
    std::unique_ptr<char[]> cut(new char[n ? n : 1]);
    std::copy(text, text + n, cut.get());
    FUZZ_CHECK(text_width_prefix(text, int(n)) == text_width_bytes(cut.get(), n));
  }
  text_width_bytes(exact, exact_length);
}

void draw_and_check(const uint8_t* flags, const char* exact, size_t size, const char* padded, int depth) {
  Font* before = current_font;
  std::vector<uint8_t> fourth;
  if (depth == 4) {
    for (int i = 0; i < canvas.height * canvas.draw_pitch; i += 4) canvas.draw_plane[i + 3] = uint8_t(i);
  }
  int x = int8_t(flags[1]), y = int8_t(flags[2]), wrap = flags[3];
  for (int wrapping : {0, 1}) {
    int right = wrapping ? (wrap ? wrap : 9) : 0;
    draw_text_bytes(x, y, right, exact, size, 0xC08040);
    FUZZ_CHECK(current_font == before);
    draw_text(x, y, right, padded, depth == 1 ? 200 : 0x40C0E0);
    FUZZ_CHECK(current_font == before);
  }
  draw_text_boxed(x, y, padded, 0x102030, 0x302010);
  FUZZ_CHECK(current_font == before);
  if (depth == 4) {
    for (int i = 0; i < canvas.height * canvas.draw_pitch; i += 4) FUZZ_CHECK(canvas.draw_plane[i + 3] == uint8_t(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_font_engine_prepare()) synth_clock = budget_clock;
  static const uint8_t no_flags[4] = {0, 0, 0, 0};
  const uint8_t* flags = size >= 4 ? data : no_flags;
  const uint8_t* text_data = size >= 4 ? data + 4 : data;
  size_t length = size >= 4 ? size - 4 : size;

  // The exact bytes in a block of their own; a zero-terminated, padded copy.
  std::unique_ptr<char[]> exact(new char[length ? length : 1]);
  std::copy(text_data, text_data + length, exact.get());
  std::vector<char> padded(text_data, text_data + length);
  padded.resize(length + 8, 0);
  std::vector<char> original(padded);

  font_store_reset();
  variants_reset();
  synthesis_steps = 0;
  text_monospace = uint8_t((flags[0] >> 2) & 1);
  set_paint_mode(1 + (flags[0] & 3));
  Font* three = build_font("three");  // no canvas: 3-byte pixels

  // Measuring with no current font, then with one.
  current_font = nullptr;
  if (!text_monospace) FUZZ_CHECK(text_width(padded.data()) == 10);
  make_current(three);
  check_prefixes(padded.data(), padded.size(), exact.get(), length);

  for (int depth : {0, 1, 3, 4}) {
    if (depth) canvas_open(nullptr, kWidth, kHeight, "fuzz", depth, 0);
    Font* own = depth == 1 ? build_font("one") : three;
    Font* other = depth == 1 ? three : nullptr;
    make_current((flags[0] & 8) && other ? other : own);
    draw_and_check(flags, exact.get(), length, padded.data(), depth);
    if (depth) canvas_close(0);
    if (depth == 1) {
      make_current(three);
      font_free_family(own);
    }
  }
  FUZZ_CHECK(std::memcmp(exact.get(), text_data, length) == 0);
  FUZZ_CHECK(padded == original);
  font_store_reset();
  text_monospace = 0;
  return 0;
}
