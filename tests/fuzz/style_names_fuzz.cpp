// Fuzz target for the style-name parser. The first byte chooses the store:
//   0  fonts "normal" (10 x 12), "Serif" (3 x 1) and a font named like a
//      variant of normal with normal as its base, "normal" current;
//   1  the same fonts as blank fonts, none current (the family then falls to
//      a font drawn at random);
//   2  an empty store (a blank font is built under the whole name).
// The rest, up to its first zero byte, is the style name. Its style is
// checked field by field, bitwise, against a plain std::string reading of the
// grammar, made with the random generator in the same state.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "font/font_store.h"
#include "font/mixing_tables.h"
#include "font/style_names.h"
#include "font_engine_setup.h"
#include "fuzz_check.h"
#include "platform/platform.h"

namespace {

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

float field(double value) { return value > FLT_MAX ? INFINITY : value < -FLT_MAX ? -INFINITY : float(value); }

// The style the name asks for; `blank` is the font built for it when the
// store was empty.
FontStyle reference_parse(const std::string& name, Font* blank) {
  size_t colon = name.find(':');
  std::string family = lower(name.substr(0, colon));
  FontStyle style = default_style;
  style.base = blank;
  bool found = blank != nullptr;
  for (uint32_t i = 0; i < font_list.count && !found; i++)
    if (lower(font_list_items[i]->name) == family) {
      style = font_list_items[i]->style;
      found = true;
    }
  if (!found) {
    if (current_font)
      style.base = current_font->style.base;
    else
      style.base = font_list_items[random_index(int(font_list.count))]->style.base;
  }
  while (colon != std::string::npos) {
    size_t next = name.find(':', colon + 1);
    std::string item = name.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    colon = next;
    size_t equals = item.find('=');
    std::string key = lower(item.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    bool has_value = equals != std::string::npos;
    double n = std::strtod(value.c_str(), nullptr);
    bool skewing = key == "skew" || key == "angle";
    bool pixels = value.find("px") != std::string::npos;
    bool degrees = !pixels && skewing && value.find('\xB0') != std::string::npos;
    if (!pixels && !degrees && value.find('%') != std::string::npos) n /= 100;
    double height = style.base ? style.base->max_height : 0, width = style.base ? style.base->max_width : 0;
    if (key == "normal") {
      Font* base = style.base;
      style = default_style;
      style.base = base;
    } else if (key == "big" || key == "small") {
      style.width = field(key == "big" ? style.width * 1.5 : style.width / 1.5);
      style.height = field(key == "big" ? style.height * 1.5 : style.height / 1.5);
    } else if (key == "demibold") {
      style.boldness = field(style.boldness + 0.03);
    } else if (key == "bold" || key == "black") {
      style.boldness = field(style.boldness + (key == "bold" ? 0.05 : 0.08));
      style.width = field(style.width * (key == "bold" ? 1.1 : 1.2));
    } else if (key == "italic") {
      style.skew = field(style.skew + 0.4);
    } else if (!has_value) {
      // a number key without a value is ignored
    } else if (key == "scale" || key == "size") {
      if (!pixels) {
        style.width = field(style.width * n);
        style.height = field(style.height * n);
      } else if (height) {
        style.width = style.height = field(n / height);
      }
    } else if (key == "width" || key == "height") {
      float* f = key == "width" ? &style.width : &style.height;
      if (!pixels)
        *f = field(*f * n);
      else if (height)
        *f = field(n / height);
    } else if (key == "boldness") {
      if (!pixels)
        style.boldness = field(style.boldness + n);
      else if (width)
        style.boldness = field(style.boldness + n / width);
    } else if (skewing) {
      if (degrees)
        style.skew = field(std::tan(n * 3.14159265358979323846 / 180));
      else if (!pixels)
        style.skew = field(style.skew + n);
      else if (height)
        style.skew = field(style.skew + n / height);
    }
  }
  return style;
}

Font* add_font(const char* name, int width, int height) {
  std::vector<uint8_t> file = {uint8_t(width), uint8_t(height)};
  file.resize(2 + size_t(width) * size_t(height), 15);
  font_parse(file.data(), int32_t(file.size()), name);
  return font_list_items[font_list.count - 1];
}

void prepare_store(int choice) {
  font_store_reset();
  if (choice == 0) {
    Font* normal = add_font("normal", 10, 12);
    add_font("Serif", 3, 1);
    Font* variant = add_font("normal:width=2", 10, 12);
    variant->style.base = normal;
    variant->style.width = 2;
  } else if (choice == 1) {
    font_build_blank("normal");
    font_build_blank("Serif");
    FUZZ_CHECK(current_font == nullptr);
  }
}

bool bits_equal(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_font_engine_prepare();
  if (size == 0) return 0;
  int choice = data[0] % 3;
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  name = name.c_str();  // the name ends at its first zero byte

  prepare_store(choice);
  unsigned seed = unsigned(size);
  uint32_t fonts_before = font_list.count;
  std::srand(seed);
  FontStyle got = style_parse(name.c_str());
  Font* blank = nullptr;
  if (choice == 2) {
    // The base is a blank font built under the whole name, never made current.
    FUZZ_CHECK(font_list.count == 1 && current_font == nullptr);
    blank = font_list_items[0];
    FUZZ_CHECK(std::strcmp(blank->name, name.c_str()) == 0);
  } else {
    FUZZ_CHECK(font_list.count == fonts_before);  // parsing builds nothing when fonts exist
  }
  std::srand(seed);
  FontStyle want = reference_parse(name, blank);
  FUZZ_CHECK(got.base == want.base);
  FUZZ_CHECK(bits_equal(got.width, want.width));
  FUZZ_CHECK(bits_equal(got.height, want.height));
  FUZZ_CHECK(bits_equal(got.skew, want.skew));
  FUZZ_CHECK(bits_equal(got.boldness, want.boldness));
  FUZZ_CHECK(got.glyphs_done == want.glyphs_done && got.stage == want.stage);
  font_store_reset();
  return 0;
}
