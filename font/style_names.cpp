// Style names; the grammar and the items are in style_names.h.
//
// The name is never copied or changed: the parser walks it with pointers,
// each item bounded by the next ":" or the terminator. A value's number is
// read with strtod from the value's first byte; no form strtod accepts holds
// ":" or a zero byte, so the read ends inside the item.
#include "font/style_names.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/helpers.h"
#include "font/text.h"
#include "font/variants.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr char DEGREE_SIGN = char(0xB0);

// A part of the name: [begin, end).
struct Span {
  const char* begin;
  const char* end;
  size_t length() const { return size_t(end - begin); }
};

// Whether the span equals the whole word, ASCII case ignored.
bool span_is(Span span, const char* word) { return ascii_equals_bytes(word, span.begin, span.length()); }

bool span_holds(Span span, const char* text) {
  size_t length = std::strlen(text);
  for (const char* p = span.begin; size_t(span.end - p) >= length; p++)
    if (std::memcmp(p, text, length) == 0) return true;
  return false;
}

// A font name equal to the span, ASCII case ignored.
bool name_is(const char* name, Span span) { return name && ascii_equals_bytes(name, span.begin, span.length()); }

// Single precision for a style field, saturating to an infinity where a double
// lies beyond the float range (a plain conversion would be undefined there).
float to_field(double value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return float(value);
}

enum class Unit { plain, pixels, degrees };

struct Number {
  double n;  // percent already divided by 100
  Unit unit;
};

Number read_value(Span value, bool degrees_allowed) {
  Number number = {std::strtod(value.begin, nullptr), Unit::plain};
  if (span_holds(value, "px"))
    number.unit = Unit::pixels;
  else if (degrees_allowed && std::memchr(value.begin, DEGREE_SIGN, value.length()))
    number.unit = Unit::degrees;
  else if (span_holds(value, "%"))
    number.n /= 100;
  return number;
}

// n / metric for a pixel value; false when the base gives no metric to divide by.
bool per_pixel(double n, const Font* base, bool by_width, double* result) {
  int metric = !base ? 0 : by_width ? base->max_width : base->max_height;
  if (metric == 0) return false;
  *result = n / metric;
  return true;
}

void apply_item(FontStyle* style, Span key, bool has_value, Span value) {
  if (span_is(key, "normal")) {
    Font* base = style->base;
    *style = default_style;
    style->base = base;
  } else if (span_is(key, "big")) {
    style->width = to_field(style->width * 1.5);
    style->height = to_field(style->height * 1.5);
  } else if (span_is(key, "small")) {
    style->width = to_field(style->width / 1.5);
    style->height = to_field(style->height / 1.5);
  } else if (span_is(key, "demibold")) {
    style->boldness = to_field(style->boldness + 0.03);
  } else if (span_is(key, "bold")) {
    style->boldness = to_field(style->boldness + 0.05);
    style->width = to_field(style->width * 1.1);
  } else if (span_is(key, "black")) {
    style->boldness = to_field(style->boldness + 0.08);
    style->width = to_field(style->width * 1.2);
  } else if (span_is(key, "italic")) {
    style->skew = to_field(style->skew + 0.4);
  } else if (!has_value) {
    // The keys below take a number; without "=" there is none to read.
  } else if (span_is(key, "scale") || span_is(key, "size")) {
    Number number = read_value(value, false);
    double scale;
    if (number.unit != Unit::pixels) {
      style->width = to_field(style->width * number.n);
      style->height = to_field(style->height * number.n);
    } else if (per_pixel(number.n, style->base, false, &scale)) {
      style->width = style->height = to_field(scale);
    }
  } else if (span_is(key, "width") || span_is(key, "height")) {
    // Pixel widths are measured against the height metric too.
    float* field = span_is(key, "width") ? &style->width : &style->height;
    Number number = read_value(value, false);
    double scale;
    if (number.unit != Unit::pixels)
      *field = to_field(*field * number.n);
    else if (per_pixel(number.n, style->base, false, &scale))
      *field = to_field(scale);
  } else if (span_is(key, "boldness")) {
    Number number = read_value(value, false);
    double amount = number.n;
    if (number.unit != Unit::pixels || per_pixel(number.n, style->base, true, &amount))
      style->boldness = to_field(style->boldness + amount);
  } else if (span_is(key, "skew") || span_is(key, "angle")) {
    Number number = read_value(value, true);
    double amount = number.n;
    if (number.unit == Unit::degrees)
      style->skew = to_field(std::tan(number.n * PI / 180));
    else if (number.unit != Unit::pixels || per_pixel(number.n, style->base, false, &amount))
      style->skew = to_field(style->skew + amount);
  }
}

bool same_name(const char* a, const char* b) { return ascii_equals_bytes(a, b, std::strlen(b)); }

}  // namespace

FontStyle style_parse(const char* name) {
  if (!name) name = "";
  FontStyle style = default_style;
  Span family = {name, name + std::strcspn(name, ":")};

  const Font* found = nullptr;
  for (uint32_t i = 0; i < font_list.count && !found; i++)
    if (name_is(font_list_items[i]->name, family)) found = font_list_items[i];
  if (found)
    style = found->style;
  else if (current_font)
    style.base = current_font->style.base;
  else if (font_list.count > 0)
    style.base = font_list_items[random_index(int(font_list.count))]->style.base;
  else
    style.base = font_build_blank(name);

  for (const char* p = family.end; *p == ':';) {
    const char* item = p + 1;
    const char* item_end = item + std::strcspn(item, ":");
    const char* equals = static_cast<const char*>(std::memchr(item, '=', size_t(item_end - item)));
    Span key = {item, equals ? equals : item_end};
    Span value = {equals ? equals + 1 : item_end, item_end};
    apply_item(&style, key, equals != nullptr, value);
    p = item_end;
  }
  return style;
}

Font* font_for_style_name(const char* name) { return font_variant(style_parse(name)); }

void select_style_name(const char* name) {
  if (current_font && current_font->name && same_name(current_font->name, name ? name : "")) return;
  select_style(style_parse(name));
}

// The matching font is none only where the store could supply no font at all.

void font_rename_styled(const char* name, const char* new_name) {
  Font* font = font_for_style_name(name);
  if (font) font_set_name(font, new_name);
}

void font_clone_styled(const char* name, const char* new_name) {
  Font* font = font_for_style_name(name);
  if (!font) return;
  Font* clone = font_clone(font);
  font_set_name(clone, new_name);
  clone->style.base = clone;
  clone->style.width = 1.0f;
  clone->style.height = 1.0f;
  clone->style.skew = 0.0f;
  clone->style.boldness = 0.0f;
}

void font_free_styled(const char* name) {
  Font* font = font_for_style_name(name);
  if (font) font_free(font);
}

void font_free_styled_family(const char* name) {
  // The family is that of the matching font's base: a variant is the base of
  // no font, so releasing "its" family would release nothing.
  Font* font = font_for_style_name(name);
  if (font && font->style.base) font_free_family(font->style.base);
}
