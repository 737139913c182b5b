// Shared by the markup fuzz targets: plain std::string versions of the markup
// converters, and a sweep that runs a converter on buffers of every capacity
// from the exact fit down to none and checks each against them.
//
// A reference conversion is the list of texts after each whole step (the
// input first). In a buffer of capacity c the converter must give the last
// text of the list before the first one longer than c - 1 bytes, and report 1
// only when that is the final text; a buffer holding no text must come back
// unchanged with 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace markup_reference {

typedef std::string Text;
typedef std::vector<Text> Steps;

inline size_t escape_size(char c) { return c == 2 ? 3 : c == 5 ? 6 : 0; }

// The text that the buffer's first `capacity` bytes hold: escapes whole while
// they and one more byte fit, a cut escape ending the text where it begins.
inline bool text_in(const std::string& buffer, size_t capacity, Text* text) {
  size_t i = 0;
  while (i < capacity) {
    if (buffer[i] == '\0') {
      *text = buffer.substr(0, i);
      return true;
    }
    size_t escape = escape_size(buffer[i]);
    if (escape && i + escape <= capacity - 1) {
      i += escape;
    } else if (escape) {
      *text = buffer.substr(0, i);
      return true;
    } else {
      i++;
    }
  }
  return false;
}

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

inline bool starts_with_folded(const Text& text, size_t at, const std::string& word) {
  if (text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); k++)
    if (lower(text[at + k]) != word[k]) return false;
  return true;
}

inline Text glyph_escape(int glyph) { return Text{char(2), char(glyph >> 8), char(glyph & 0xFF)}; }

inline Steps greek(const Text& input) {
  static const char* letters[] = {"alpha", "beta", "gamma",   "delta", "epsilon", "zeta",    "eta",   "theta",
                                  "iota",  "kappa", "lambda", "mu",    "nu",      "xi",      "omicron", "pi",
                                  "rho",   "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",   "omega"};
  static const char* variants[] = {"varomega", "varphi", "vartheta", "varzeta", "vardelta"};
  static const int variant_glyphs[] = {308, 307, 306, 305, 304};
  Steps steps = {input};
  Text text = input;
  size_t i = 0;
  while (i < text.size()) {
    if (size_t escape = escape_size(text[i])) {
      if (i + escape > text.size()) break;
      i += escape;
      continue;
    }
    int glyph = -1;
    size_t length = 0;
    for (int k = 0; k < 24 && glyph < 0; k++)
      if (starts_with_folded(text, i, letters[k])) {
        glyph = (text[i] >= 'a' ? 256 : 280) + k;
        length = std::strlen(letters[k]);
      }
    for (int k = 0; k < 5 && glyph < 0; k++)
      if (starts_with_folded(text, i, variants[k])) {
        glyph = variant_glyphs[k];
        length = std::strlen(variants[k]);
      }
    if (glyph < 0) {
      i++;
      continue;
    }
    text.replace(i, length, glyph_escape(glyph));
    steps.push_back(text);
    i += 3;
  }
  return steps;
}

inline Text le32(uint32_t v) {
  return Text{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

inline Steps commands(const Text& input) {
  Steps steps = {input};
  Text text = input;
  size_t i = 0;
  while (i < text.size()) {
    if (size_t escape = escape_size(text[i])) {
      if (i + escape > text.size()) break;
      i += escape;
      continue;
    }
    int command = starts_with_folded(text, i, "#col=") ? 0 : starts_with_folded(text, i, "#tab=") ? 1 : -1;
    if (command < 0) {
      i++;
      continue;
    }
    size_t end = i + 5;
    uint32_t value = 0;
    while (end < text.size() && text[end] != '#' && !escape_size(text[end]))
      value = value * 10 + uint32_t(int(uint8_t(text[end++])) - 48);
    if (end < text.size() && text[end] == '#') end++;
    text.replace(i, end - i, Text{char(5), char(command)} + le32(value));
    steps.push_back(text);
    i += 6;
  }
  return steps;
}

inline Text size_escape(int scale, int rise) {
  uint16_t s = uint16_t(scale), r = uint16_t(rise);
  return Text{char(5), char(2), char(s & 0xFF), char(s >> 8), char(r & 0xFF), char(r >> 8)};
}

inline bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool digit(char c) { return c >= '0' && c <= '9'; }

// One level of scripts; with `steps`, the text after each top-level script is
// recorded there (the input first).
inline Text scripts(const Text& input, int depth, int16_t rise, int16_t scale, Steps* steps) {
  if (steps) steps->push_back(input);
  if (depth <= 0) return input;
  int s = int(std::max(0.7 * scale, 128.0));
  Text text = input;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (size_t escape = escape_size(c)) {
      if (i + escape > text.size()) break;
      i += escape;
      continue;
    }
    if (c != '^' && c != '_') {
      i++;
      continue;
    }
    float lift = c == '^' ? scale * 0.3f : -(scale * 0.3f);
    int r = int16_t(uint16_t(int32_t(rise + lift - (scale - s) * 0.5f) & 0xFFFF));
    Text open = size_escape(s, r), close = size_escape(scale, rise);
    size_t at = i + 1;
    // A group: the matching "}", escapes inside taken whole.
    size_t closing = 0;
    if (at < text.size() && text[at] == '{') {
      int nesting = 1;
      for (size_t p = at + 1; p < text.size();) {
        if (size_t escape = escape_size(text[p])) {
          if (p + escape > text.size()) break;
          p += escape;
          continue;
        }
        if (text[p] == '{') nesting++;
        if (text[p] == '}' && --nesting == 0) {
          closing = p;
          break;
        }
        p++;
      }
    }
    if (closing) {
      Text inner = scripts(text.substr(at + 1, closing - at - 1), depth - 1, int16_t(r), int16_t(s), nullptr);
      text = text.substr(0, i) + open + inner + close + text.substr(closing + 1);
      i += 12 + inner.size();
    } else {
      size_t end = at;
      if (at >= text.size()) {
      } else if (letter(text[at])) {
        while (end < text.size() && letter(text[end])) end++;
      } else if (digit(text[at])) {
        while (end < text.size() && digit(text[end])) end++;
      } else if (text[at] == 2) {
        while (end + 3 <= text.size() && text[end] == 2) end += 3;
      } else if (text[at] == 5) {
        if (at + 6 <= text.size()) end = at + 6;
      } else {
        end = at + 1;
      }
      if (end == at) {
        i++;
        continue;
      }
      text = text.substr(0, i) + open + text.substr(at, end - at) + close + text.substr(end);
      i = end + 11;
    }
    if (steps) steps->push_back(text);
  }
  return text;
}

typedef std::function<int(char* buffer, size_t capacity)> Converter;
typedef std::function<Steps(const Text&)> Reference;

// Runs the converter on the input (its bytes, then a zero, then zeros up to
// the largest capacity) at every capacity from the largest exact fit down to 0.
inline void sweep(const uint8_t* data, size_t size, const Converter& convert, const Reference& reference) {
  std::string base(reinterpret_cast<const char*>(data), size);
  base.push_back('\0');
  Text whole;
  FUZZ_CHECK(text_in(base, base.size(), &whole));
  size_t top = std::max(base.size(), reference(whole).back().size() + 1);
  // An escape cut at the input's end is whole in a larger buffer, its
  // payload taken from the padding.
  top += 8;
  base.resize(top, '\0');

  Text cached_text;
  Steps cached_steps;
  bool cached = false;
  for (size_t capacity = top + 1; capacity-- > 0;) {
    std::vector<char> buffer(base.begin(), base.begin() + std::ptrdiff_t(capacity));
    char* bytes = capacity ? buffer.data() : nullptr;
    int result = convert(bytes, capacity);
    Text text;
    if (!text_in(base, capacity, &text)) {
      FUZZ_CHECK(result == 0);
      FUZZ_CHECK(std::equal(buffer.begin(), buffer.end(), base.begin()));
      continue;
    }
    if (!cached || text != cached_text) {
      cached_text = text;
      cached_steps = reference(text);
      cached = true;
    }
    size_t k = 0;
    while (k + 1 < cached_steps.size() && cached_steps[k + 1].size() < capacity) k++;
    const Text& expected = cached_steps[k];
    FUZZ_CHECK(result == (k + 1 == cached_steps.size() ? 1 : 0));
    FUZZ_CHECK(expected.size() < capacity);
    FUZZ_CHECK(std::memcmp(bytes, expected.data(), expected.size()) == 0);
    FUZZ_CHECK(bytes[expected.size()] == '\0');
  }
}

}  // namespace markup_reference
