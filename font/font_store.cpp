// The font store: font records, the font file reader and writer, the current font.
#include "font/font_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/helpers.h"
#include "font/mixing_tables.h"
#include "platform/regular_file.h"
#include "raster/colour.h"

const FontStyle default_style = {nullptr, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0};

DynArray font_list;
Font** font_list_items;
Font* current_font;
uint8_t current_max_width;
uint8_t current_max_height;
uint8_t current_cell_width;
FontStyle last_style_request;

// The placeholder's 3-byte pixel in canvas byte order: blue 128, the
// colour of palette index GLYPH_PLACEHOLDER_INDEX.
static const uint8_t placeholder_bytes[3] = {GLYPH_PLACEHOLDER_COLOUR & 0xFF, (GLYPH_PLACEHOLDER_COLOUR >> 8) & 0xFF,
                                             (GLYPH_PLACEHOLDER_COLOUR >> 16) & 0xFF};

// --- glyphs ----------------------------------------------------------------------------

int glyph_pixel_bytes() { return canvas.bytes_per_pixel == 1 ? 1 : 3; }

size_t glyph_block_size(int width, int height, int pixel_bytes) {
  return GLYPH_HEADER_BYTES + size_t(width) * size_t(height) * size_t(pixel_bytes);
}

Glyph* glyph_alloc(int width, int height, int pixel_bytes) {
  Glyph* glyph = static_cast<Glyph*>(std::calloc(1, glyph_block_size(width, height, pixel_bytes)));
  glyph[0] = uint8_t(width);
  glyph[1] = uint8_t(height);
  return glyph;
}

Glyph* glyph_duplicate(const Glyph* glyph, int pixel_bytes) {
  size_t size = glyph_block_size(glyph_width(glyph), glyph_height(glyph), pixel_bytes);
  Glyph* copy = static_cast<Glyph*>(std::malloc(size));
  std::memcpy(copy, glyph, size);
  return copy;
}

Glyph* glyph_placeholder() {
  Glyph* glyph = glyph_alloc(1, 1, glyph_pixel_bytes());
  if (glyph_pixel_bytes() == 1)
    glyph_pixels(glyph)[0] = GLYPH_PLACEHOLDER_INDEX;
  else
    std::memcpy(glyph_pixels(glyph), placeholder_bytes, 3);
  return glyph;
}

void glyph_free(Glyph* glyph) { std::free(glyph); }

int font_style_equal(FontStyle a, FontStyle b) {
  return a.base == b.base && std::memcmp(&a.width, &b.width, sizeof a.width) == 0 &&
         std::memcmp(&a.height, &b.height, sizeof a.height) == 0 &&
         std::memcmp(&a.skew, &b.skew, sizeof a.skew) == 0 &&
         std::memcmp(&a.boldness, &b.boldness, sizeof a.boldness) == 0 &&
         a.glyphs_done == b.glyphs_done && a.stage == b.stage;
}

// --- names -----------------------------------------------------------------------------

// Whether name equals the first length bytes of text, folding A-Z only.
static int name_equals(const char* name, const char* text, size_t length) {
  return name && ascii_equals_bytes(name, text, length);
}

// --- store ------------------------------------------------------------------------------

void font_store_init() {
  mixing_tables_prepare();
  if (!font_list_items) {
    font_list = dynarray_create(sizeof(Font*));
    // The watcher is typed void**; Font** has the same representation.
    dynarray_set_watcher(&font_list, reinterpret_cast<void**>(&font_list_items));
  }
}

static Font* font_new(const char* name) {
  Font* font = static_cast<Font*>(std::calloc(1, sizeof(Font)));
  string_duplicate(&font->name, name ? name : "");
  font->pixel_bytes = uint8_t(glyph_pixel_bytes());
  return font;
}

static void font_make_complete(Font* font) {
  font->style = default_style;
  font->style.base = font;
  font->style.glyphs_done = FONT_GLYPH_COUNT;
}

void font_measure(Font* font) {
  uint8_t max_width = 0;
  uint8_t max_height = 0;
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
    if (font->glyphs[i][0] > max_width) max_width = font->glyphs[i][0];
    if (font->glyphs[i][1] > max_height) max_height = font->glyphs[i][1];
  }
  font->max_width = max_width;
  font->max_height = max_height;
  // Deliberate wrap: a glyph 67 of width 255 gives a cell of 0.
  font->cell_width = uint8_t(glyph_width(font->glyphs[67]) + 1);
}

void font_set_current(Font* font) {
  if (!font || font == current_font) return;
  current_font = font;
  last_style_request = font->style;
  current_max_width = font->max_width;
  current_max_height = font->max_height;
  current_cell_width = font->cell_width;
}

// Palette indices of the file as 3-byte glyph pixels in canvas byte order:
// blue, green, red, each 255.4 times that component of the reference
// colour (truncated); 255 is transparent.
static void build_file_colours(uint8_t colours[256][3]) {
  float red[256], green[256], blue[256];
  reference_palette(red, green, blue);
  for (int b = 0; b < 255; b++) {
    colours[b][0] = uint8_t(int(255.4 * blue[b]));
    colours[b][1] = uint8_t(int(255.4 * green[b]));
    colours[b][2] = uint8_t(int(255.4 * red[b]));
  }
  std::memcpy(colours[255], GLYPH_CLEAR_BYTES, 3);
}

// One glyph record at *position, never reading at or past length. Advances
// *position past the record (possibly beyond length, which ends the data for
// every later record).
static Glyph* parse_glyph(const uint8_t* data, size_t length, size_t* position,
                          const uint8_t colours[256][3]) {
  size_t at = *position;
  if (at >= length) return glyph_placeholder();
  if (at + 1 >= length) {
    // Width byte without its height byte: not a record.
    *position = length;
    return glyph_placeholder();
  }
  int width = data[at];
  int height = data[at + 1];
  size_t count = size_t(width) * size_t(height);
  size_t available = length - (at + GLYPH_HEADER_BYTES);
  if (available > count) available = count;
  const uint8_t* source = data + at + GLYPH_HEADER_BYTES;

  Glyph* glyph = glyph_alloc(width, height, glyph_pixel_bytes());
  uint8_t* pixels = glyph_pixels(glyph);
  // Pixels the data does not reach are transparent.
  if (glyph_pixel_bytes() == 1) {
    std::memcpy(pixels, source, available);
    std::memset(pixels + available, GLYPH_CLEAR_INDEX, count - available);
  } else {
    for (size_t i = 0; i < count; i++)
      std::memcpy(pixels + 3 * i, colours[i < available ? source[i] : GLYPH_CLEAR_INDEX], 3);
  }
  *position = at + GLYPH_HEADER_BYTES + count;
  return glyph;
}

void font_parse(const uint8_t* data, int32_t length, const char* name) {
  Font* font = font_new(name);
  uint8_t colours[256][3];
  build_file_colours(colours);
  size_t size = (data && length > 0) ? size_t(length) : 0;
  size_t position = 0;
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) font->glyphs[i] = parse_glyph(data, size, &position, colours);
  font_measure(font);
  font_make_complete(font);
  font_store_init();
  dynarray_append(&font_list, &font);
  if (!current_font) font_set_current(font);
}

int font_load(const char* path, const char* name) {
  int32_t length = 0;
  uint8_t* data = read_file_head(path, &length, FONT_FILE_MAX_SIZE);
  if (data) {
    font_parse(data, length, name);
    std::free(data);
    return 1;
  }
  Font* font = font_build_blank(name);
  if (!current_font) font_set_current(font);
  return 0;
}

// After the current font was released: a font chosen at random among those
// left becomes current, or none.
static void replace_current() {
  current_font = nullptr;
  if (font_list_items && font_list.count > 0)
    font_set_current(font_list_items[random_index(int(font_list.count))]);
}

// Releases the marked fonts (marks by list index) and every font built on a
// marked one, at any depth: a font whose style.base is released would read
// freed glyphs the next time it is measured, drawn or synthesised. Fonts are
// told apart by address only, so a style.base that is no listed font is
// never read through.
static void release_with_dependents(uint8_t* marked) {
  uint32_t count = font_list.count;
  for (int grew = 1; grew;) {
    grew = 0;
    for (uint32_t i = 0; i < count; i++) {
      if (marked[i]) continue;
      for (uint32_t j = 0; j < count; j++) {
        if (marked[j] && font_list_items[i]->style.base == font_list_items[j]) {
          marked[i] = 1;
          grew = 1;
          break;
        }
      }
    }
  }
  int was_current = 0;
  // Downwards: each removal moves the last (already visited) font into the hole.
  for (uint32_t i = count; i-- > 0;) {
    if (!marked[i]) continue;
    Font* font = font_list_items[i];
    if (font == current_font) was_current = 1;
    // A remembered request naming a released font could match a new font
    // that comes to lie at the same address.
    if (last_style_request.base == font) std::memset(&last_style_request, 0, sizeof last_style_request);
    for (int g = 0; g < FONT_GLYPH_COUNT; g++) glyph_free(font->glyphs[g]);
    std::free(font->name);
    std::free(font);
    dynarray_remove_at(&font_list, i);
  }
  if (was_current) replace_current();
}

// A mark per listed font, all clear (at least one byte, so never null).
static uint8_t* clear_marks() { return static_cast<uint8_t*>(std::calloc(font_list.count + 1, 1)); }

Font* font_build_blank(const char* name) {
  font_store_init();
  const char* wanted = name ? name : "";
  size_t length = std::strlen(wanted);
  uint8_t* marked = clear_marks();
  for (uint32_t i = 0; i < font_list.count; i++) marked[i] = name_equals(font_list_items[i]->name, wanted, length);
  release_with_dependents(marked);
  std::free(marked);
  Font* font = font_new(wanted);
  dynarray_append(&font_list, &font);
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) font->glyphs[i] = glyph_placeholder();
  font_make_complete(font);
  font_measure(font);
  return font;
}

void font_free(Font* font) {
  if (!font) return;
  int index = font_list_items ? dynarray_find(font_list, &font) : -1;
  if (index < 0) {
    // Not in the store: nothing listed can be built on it.
    int was_current = font == current_font;
    for (int g = 0; g < FONT_GLYPH_COUNT; g++) glyph_free(font->glyphs[g]);
    std::free(font->name);
    std::free(font);
    if (was_current) replace_current();
    return;
  }
  uint8_t* marked = clear_marks();
  marked[index] = 1;
  release_with_dependents(marked);
  std::free(marked);
}

void font_free_family(Font* base) {
  if (!font_list_items) return;
  // The base goes too when it is its own base; compared by address, so a
  // base already released is never read.
  uint8_t* marked = clear_marks();
  for (uint32_t i = 0; i < font_list.count; i++) marked[i] = font_list_items[i]->style.base == base;
  release_with_dependents(marked);
  std::free(marked);
}

int font_save(const char* path, const char* name) {
  if (!font_list_items || !name) return 0;
  size_t length = std::strlen(name);
  Font* font = nullptr;
  for (uint32_t i = 0; i < font_list.count; i++) {
    if (name_equals(font_list_items[i]->name, name, length)) font = font_list_items[i];
  }
  if (!font) return 0;
  FILE* file = platform_open_regular_file(path, "wb");
  if (!file) return 0;
  int one_byte = font->pixel_bytes == 1;
  uint8_t row[255];
  for (int g = 0; g < FONT_GLYPH_COUNT; g++) {
    const Glyph* glyph = font->glyphs[g];
    int width = glyph_width(glyph);
    int height = glyph_height(glyph);
    std::fwrite(glyph, 1, GLYPH_HEADER_BYTES, file);
    const uint8_t* pixels = glyph_pixels(glyph);
    if (one_byte) {
      std::fwrite(pixels, 1, size_t(width) * size_t(height), file);
      continue;
    }
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++, pixels += 3) {
        if (glyph_pixel_clear(pixels)) {
          row[x] = GLYPH_CLEAR_INDEX;
          continue;
        }
        // Canvas byte order: pixels[2] is red, the cube's fastest step.
        int index = 40 + pixels[2] / 43 + 6 * (pixels[1] / 43) + 36 * (pixels[0] / 43);
        // Cube entry 255 is white, but 255 in the file is transparent.
        row[x] = index == GLYPH_CLEAR_INDEX ? 15 : uint8_t(index);
      }
      std::fwrite(row, 1, size_t(width), file);
    }
  }
  std::fclose(file);
  return 1;
}

int font_exists(const char* text) {
  if (!text || !font_list_items) return 0;
  const char* colon = std::strchr(text, ':');
  size_t length = colon ? size_t(colon - text) : std::strlen(text);
  for (uint32_t i = 0; i < font_list.count; i++) {
    if (name_equals(font_list_items[i]->name, text, length)) return 1;
  }
  return 0;
}

void font_set_name(Font* font, const char* text) { string_assign(&font->name, text ? text : ""); }

size_t font_store_size() {
  size_t size = sizeof(DynArray) + size_t(font_list.capacity) * font_list.element_size;
  if (!font_list_items) return size;
  for (uint32_t i = 0; i < font_list.count; i++) {
    const Font* font = font_list_items[i];
    size += sizeof(Font) + std::strlen(font->name);
    for (int g = 0; g < FONT_GLYPH_COUNT; g++)
      size += glyph_block_size(glyph_width(font->glyphs[g]), glyph_height(font->glyphs[g]), font->pixel_bytes);
  }
  return size;
}

void font_store_reset() {
  if (font_list_items) {
    for (uint32_t i = 0; i < font_list.count; i++) {
      Font* font = font_list_items[i];
      for (int g = 0; g < FONT_GLYPH_COUNT; g++) glyph_free(font->glyphs[g]);
      std::free(font->name);
      std::free(font);
    }
    dynarray_free(font_list);
  }
  std::memset(&font_list, 0, sizeof font_list);
  font_list_items = nullptr;
  current_font = nullptr;
  current_max_width = 0;
  current_max_height = 0;
  current_cell_width = 0;
  std::memset(&last_style_request, 0, sizeof last_style_request);
}
