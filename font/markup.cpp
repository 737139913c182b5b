// Text markup converters; the rules are in markup.h.
//
// Every converter works on a MarkupText: the caller's buffer, its capacity and
// the text's length as found once by text_end. All moves go through
// text_replace, which refuses a change that would leave no room for the
// terminator, so no write can pass the buffer, and all reads stay below the
// length, so none passes the terminator.
#include "font/markup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/helpers.h"
#include "font/text.h"

namespace {

struct MarkupText {
  char* bytes;
  size_t capacity;  // bytes in the buffer, terminator included
  size_t length;    // bytes before the terminator
};

// Bytes an escape starting with this byte takes, 0 for any other byte.
size_t escape_length(char c) { return size_t(text_escape_bytes(uint8_t(char_code(c)))); }

// Replaces the old_length bytes at `at` by new_length bytes (copied from
// `with`, or left as they are when `with` is null), moving the rest of the
// text and its terminator. 0, changing nothing, when the text would not fit.
int text_replace(MarkupText* text, size_t at, size_t old_length, const char* with, size_t new_length) {
  size_t kept = text->length - old_length;
  if (new_length >= text->capacity - kept) return 0;  // kept + new_length + 1 > capacity
  std::memmove(text->bytes + at + new_length, text->bytes + at + old_length,
               text->length - at - old_length + 1);
  if (with) std::memcpy(text->bytes + at, with, new_length);
  text->length = kept + new_length;
  return 1;
}

// Whether the word (zero-terminated, word_length bytes) lies at `at`, ASCII
// case ignored.
int word_at(const MarkupText* text, size_t at, const char* word, size_t word_length) {
  return word_length <= text->length - at && ascii_equals_bytes(word, text->bytes + at, word_length);
}

int is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int is_digit(char c) { return c >= '0' && c <= '9'; }

void put_u16(char* out, uint32_t value) {
  out[0] = char(value & 0xFF);
  out[1] = char((value >> 8) & 0xFF);
}

// --- Greek names ---------------------------------------------------------------------

struct GreekName {
  const char* name;
  int lower_glyph;  // glyph for a lower-case first letter
  int upper_glyph;  // glyph for a capital first letter
};

const GreekName greek_letters[] = {
    {"alpha", 256, 280},   {"beta", 257, 281},    {"gamma", 258, 282}, {"delta", 259, 283},
    {"epsilon", 260, 284}, {"zeta", 261, 285},    {"eta", 262, 286},   {"theta", 263, 287},
    {"iota", 264, 288},    {"kappa", 265, 289},   {"lambda", 266, 290}, {"mu", 267, 291},
    {"nu", 268, 292},      {"xi", 269, 293},      {"omicron", 270, 294}, {"pi", 271, 295},
    {"rho", 272, 296},     {"sigma", 273, 297},   {"tau", 274, 298},   {"upsilon", 275, 299},
    {"phi", 276, 300},     {"chi", 277, 301},     {"psi", 278, 302},   {"omega", 279, 303},
};

// Tried after the letters, in this order; one glyph whatever the case.
const GreekName greek_variants[] = {
    {"varomega", 308, 308}, {"varphi", 307, 307},   {"vartheta", 306, 306},
    {"varzeta", 305, 305},  {"vardelta", 304, 304},
};

// The name matching at `at`, or null.
const GreekName* greek_at(const MarkupText* text, size_t at) {
  for (const GreekName& letter : greek_letters)
    if (word_at(text, at, letter.name, std::strlen(letter.name))) return &letter;
  for (const GreekName& variant : greek_variants)
    if (word_at(text, at, variant.name, std::strlen(variant.name))) return &variant;
  return nullptr;
}

int convert_greek(MarkupText* text) {
  size_t i = 0;
  while (i < text->length) {
    size_t escape = escape_length(text->bytes[i]);
    if (escape) {
      if (escape > text->length - i) break;  // a cut escape ends the text
      i += escape;
      continue;
    }
    const GreekName* match = greek_at(text, i);
    if (!match) {
      i++;
      continue;
    }
    int glyph = text->bytes[i] < 'a' ? match->upper_glyph : match->lower_glyph;
    const char replacement[3] = {char(TEXT_ESC_GLYPH16), char(glyph >> 8), char(glyph & 0xFF)};
    if (!text_replace(text, i, std::strlen(match->name), replacement, 3)) return 0;
    i += 3;
  }
  return 1;
}

// --- commands ---------------------------------------------------------------------------

// The markers are "#%s=" made from these words.
const char colour_marker[] = "#col=";
const char pen_x_marker[] = "#tab=";
constexpr size_t MARKER_LENGTH = 5;

int convert_commands(MarkupText* text) {
  size_t i = 0;
  while (i < text->length) {
    size_t escape = escape_length(text->bytes[i]);
    if (escape) {
      if (escape > text->length - i) break;
      i += escape;
      continue;
    }
    int command;
    if (word_at(text, i, colour_marker, MARKER_LENGTH))
      command = TEXT_CMD_COLOUR;
    else if (word_at(text, i, pen_x_marker, MARKER_LENGTH))
      command = TEXT_CMD_PEN_X;
    else {
      i++;
      continue;
    }
    // The number runs to the next "#" or the end of the text; an escape also
    // ends it, so that its bytes are not taken apart.
    size_t end = i + MARKER_LENGTH;
    uint32_t value = 0;  // unsigned, so that long numbers wrap instead of overflowing
    while (end < text->length && text->bytes[end] != '#' && !escape_length(text->bytes[end])) {
      value = value * 10u + uint32_t(char_code(text->bytes[end]) - 48);
      end++;
    }
    if (end < text->length && text->bytes[end] == '#') end++;
    char replacement[6] = {char(TEXT_ESC_COMMAND), char(command)};
    put_u16(replacement + 2, value & 0xFFFF);
    put_u16(replacement + 4, value >> 16);
    if (!text_replace(text, i, end - i, replacement, 6)) return 0;
    i += 6;
  }
  return 1;
}

// --- scripts -----------------------------------------------------------------------------

// Scripts at most multiply a text's length by 6.5 ("^a" becomes 13 bytes), so
// a group's content of m bytes never needs more than 7 * m + 1 bytes.
constexpr size_t SCRIPT_GROWTH_BOUND = 7;

// A size command: 5, 2, scale and rise as 16-bit little-endian values.
void size_command(char out[6], int16_t scale, int16_t rise) {
  out[0] = char(TEXT_ESC_COMMAND);
  out[1] = char(TEXT_CMD_SIZE);
  put_u16(out + 2, uint16_t(scale));
  put_u16(out + 4, uint16_t(rise));
}

// Keeps the low 16 bits, as a conversion to a 16-bit integer does.
int16_t low_16(int32_t value) {
  uint16_t bits = uint16_t(uint32_t(value) & 0xFFFF);
  return bits < 0x8000 ? int16_t(bits) : int16_t(int32_t(bits) - 0x10000);
}

// The end of the group opened by the "{" at `open`: the index of its closing
// "}", or 0 when the text ends (or an escape is cut) first.
size_t group_close(const MarkupText* text, size_t open) {
  int nesting = 1;
  size_t p = open + 1;
  while (p < text->length) {
    size_t escape = escape_length(text->bytes[p]);
    if (escape) {
      if (escape > text->length - p) return 0;
      p += escape;
      continue;
    }
    if (text->bytes[p] == '{') nesting++;
    if (text->bytes[p] == '}' && --nesting == 0) return p;
    p++;
  }
  return 0;
}

// The end (one past) of the argument starting at `at`, or `at` itself when
// there is none (the end of the text or a cut escape). Groups are found apart.
size_t argument_end(const MarkupText* text, size_t at) {
  const char* bytes = text->bytes;
  size_t end = at;
  if (at >= text->length) return at;
  if (is_letter(bytes[at])) {
    while (end < text->length && is_letter(bytes[end])) end++;
  } else if (is_digit(bytes[at])) {
    while (end < text->length && is_digit(bytes[end])) end++;
  } else if (char_code(bytes[at]) == TEXT_ESC_GLYPH16) {
    while (end < text->length && char_code(bytes[end]) == TEXT_ESC_GLYPH16 && text->length - end >= 3)
      end += 3;
  } else if (size_t escape = escape_length(bytes[at])) {
    if (escape <= text->length - at) end = at + escape;  // a command escape, whole
  } else {
    end = at + 1;
  }
  return end;
}

int convert_scripts(MarkupText* text, int depth, int16_t rise, int16_t scale) {
  if (depth <= 0) return 1;
  int16_t script_scale = int16_t(std::max(0.7 * scale, 128.0));
  size_t i = 0;
  while (i < text->length) {
    char c = text->bytes[i];
    size_t escape = escape_length(c);
    if (escape) {
      if (escape > text->length - i) break;
      i += escape;
      continue;
    }
    if (c != '^' && c != '_') {
      i++;
      continue;
    }
    float lift = c == '^' ? scale * 0.3f : -(scale * 0.3f);
    int16_t script_rise = low_16(int32_t(rise + lift - (scale - script_scale) * 0.5f));
    char open[6], close[6];
    size_command(open, script_scale, script_rise);
    size_command(close, scale, rise);

    size_t at = i + 1;
    size_t closing = at < text->length && text->bytes[at] == '{' ? group_close(text, at) : 0;
    if (closing) {
      // "^{" content "}": the content is converted apart, one level deeper,
      // in a buffer no larger than the room the whole step may take.
      size_t content = closing - at - 1;
      size_t rest = text->length - content - 3;  // the text without "^{", content and "}"
      if (rest + 12 + content >= text->capacity) return 0;
      size_t room = text->capacity - rest - 12;  // for the content and a terminator
      if (depth > 1) {
        size_t limit = content < (room - 1) / SCRIPT_GROWTH_BOUND ? SCRIPT_GROWTH_BOUND * content + 1 : room;
        MarkupText inner = {static_cast<char*>(std::malloc(limit)), limit, content};
        if (!inner.bytes) return 0;
        std::memcpy(inner.bytes, text->bytes + at + 1, content);
        inner.bytes[content] = '\0';
        int whole = convert_scripts(&inner, depth - 1, script_rise, script_scale);
        // Each replacement only lengthens the text, up to the length checked above.
        if (whole) {
          text_replace(text, closing, 1, close, 6);
          text_replace(text, at + 1, content, inner.bytes, inner.length);
          text_replace(text, i, 2, open, 6);
          i += 12 + inner.length;
        }
        std::free(inner.bytes);
        if (!whole) return 0;
      } else {
        text_replace(text, closing, 1, close, 6);
        text_replace(text, i, 2, open, 6);
        i += 12 + content;
      }
      continue;
    }
    size_t end = argument_end(text, at);
    if (end == at) {  // nothing to raise: the "^" or "_" stays a plain character
      i++;
      continue;
    }
    if (text->length + 11 >= text->capacity) return 0;
    text_replace(text, end, 0, close, 6);
    text_replace(text, i, 1, open, 6);
    i = end + 11;
  }
  return 1;
}

// The text in the buffer, or false when there is none. A cut escape at its
// end is dropped: the terminator goes where it began.
bool find_text(char* bytes, size_t capacity, MarkupText* text) {
  char* end = text_end(bytes, capacity);
  if (!end) return false;
  *end = '\0';
  *text = {bytes, capacity, size_t(end - bytes)};
  return true;
}

}  // namespace

const char* text_end(const char* text, size_t capacity) {
  if (!text) return nullptr;
  size_t i = 0;
  while (i < capacity) {
    if (text[i] == '\0') return text + i;
    size_t escape = escape_length(text[i]);
    if (escape && escape >= capacity - i) return text + i;  // cut by the buffer's end
    i += escape ? escape : 1;
  }
  return nullptr;
}

char* text_end(char* text, size_t capacity) {
  return const_cast<char*>(text_end(static_cast<const char*>(text), capacity));
}

int markup_greek(char* bytes, size_t capacity) {
  MarkupText text;
  return find_text(bytes, capacity, &text) && convert_greek(&text);
}

int markup_commands(char* bytes, size_t capacity) {
  MarkupText text;
  return find_text(bytes, capacity, &text) && convert_commands(&text);
}

int markup_scripts(char* bytes, size_t capacity, int depth, int16_t rise, int16_t scale) {
  MarkupText text;
  return find_text(bytes, capacity, &text) && convert_scripts(&text, depth, rise, scale);
}

int markup_text(char* bytes, size_t capacity, int depth) {
  return markup_greek(bytes, capacity) && markup_scripts(bytes, capacity, depth, 0, 256);
}
