// Fuzz target for the font file parser: any bytes as font.dat, parsed with
// no canvas (3-byte glyph pixels) and on a 1-byte canvas (palette indices).
//
// Each parse starts from an empty store. Checks every glyph against a plain
// walk of the records (size from the record header, placeholder once the data
// runs out; on the 1-byte canvas the exact pixels, missing ones transparent),
// and the font's metrics against the maximum over its glyphs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "font/font_store.h"
#include "font/mixing_tables.h"
#include "font_engine_setup.h"
#include "fuzz_check.h"
#include "platform/platform.h"
#include "raster/canvas.h"

namespace {

const uint8_t clear_bytes[3] = {0x56, 0x34, 0x12};   // GLYPH_CLEAR_COLOUR, low byte first
const uint8_t placeholder_bytes[3] = {128, 0, 0};    // blue 128, palette index 1

void check_placeholder(const Glyph* glyph, int pixel_bytes) {
  FUZZ_CHECK(glyph_width(glyph) == 1 && glyph_height(glyph) == 1);
  if (pixel_bytes == 1)
    FUZZ_CHECK(glyph_pixels(glyph)[0] == GLYPH_PLACEHOLDER_INDEX);
  else
    FUZZ_CHECK(std::memcmp(glyph_pixels(glyph), placeholder_bytes, 3) == 0);
}

void check_font(const uint8_t* data, size_t size, int pixel_bytes) {
  FUZZ_CHECK(font_list_items != nullptr && font_list.count == 1);
  Font* font = font_list_items[0];
  FUZZ_CHECK(font != nullptr && current_font == font);
  FUZZ_CHECK(font->pixel_bytes == pixel_bytes);

  size_t position = 0;
  int max_width = 0, max_height = 0;
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
    const Glyph* glyph = font->glyphs[i];
    FUZZ_CHECK(glyph != nullptr);
    max_width = std::max(max_width, glyph_width(glyph));
    max_height = std::max(max_height, glyph_height(glyph));
    if (position + 1 >= size) {  // no whole record header left
      position = size;
      check_placeholder(glyph, pixel_bytes);
      continue;
    }
    int width = data[position], height = data[position + 1];
    FUZZ_CHECK(glyph_width(glyph) == width && glyph_height(glyph) == height);
    size_t count = size_t(width) * size_t(height);
    const uint8_t* source = data + position + 2;
    size_t available = std::min(count, size - position - 2);
    const uint8_t* pixels = glyph_pixels(glyph);
    for (size_t p = 0; p < count; p++) {
      uint8_t index = p < available ? source[p] : GLYPH_CLEAR_INDEX;
      if (pixel_bytes == 1)
        FUZZ_CHECK(pixels[p] == index);
      else if (index == GLYPH_CLEAR_INDEX)
        FUZZ_CHECK(std::memcmp(pixels + 3 * p, clear_bytes, 3) == 0);
    }
    position += 2 + count;
  }
  FUZZ_CHECK(font->max_width == max_width && font->max_height == max_height);
  FUZZ_CHECK(font->cell_width == uint8_t(glyph_width(font->glyphs[67]) + 1));
  FUZZ_CHECK(current_max_width == max_width && current_max_height == max_height);
}

void parse_and_check(const uint8_t* data, size_t size, int pixel_bytes) {
  font_store_reset();
  font_parse(data, int32_t(size), "fuzz");
  check_font(data, size, pixel_bytes);
  font_store_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_font_engine_prepare();
  if (size > 0x7FFFFFFF) return 0;
  parse_and_check(data, size, 3);
  canvas_open(nullptr, 16, 16, "", 1, 0);
  FUZZ_CHECK(canvas.bytes_per_pixel == 1);
  parse_and_check(data, size, 1);
  canvas_close(0);
  return 0;
}
