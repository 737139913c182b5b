// Styled font variants: style scores, finding or making a variant, the step
// scheduler and the glyph transforms.
#include "font/variants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dynarray.h"
#include "platform/platform.h"
#include "raster/canvas.h"

long double synth_clock_ticks() { return platform_tick_count() * 0.001L; }

SynthClockFunc synth_clock = synth_clock_ticks;
int synth_cursor;

void variants_reset() { synth_cursor = 0; }

// The transparent 3-byte pixel, in memory order.
static const uint8_t clear_bytes[3] = {GLYPH_CLEAR_COLOUR & 0xFF, (GLYPH_CLEAR_COLOUR >> 8) & 0xFF,
                                       (GLYPH_CLEAR_COLOUR >> 16) & 0xFF};

// Glyph blocks hold at most 255 columns and rows.
constexpr int GLYPH_SIDE_MAX = 255;

static int glyph_index_valid(const Font* font, int g) { return font && g >= 0 && g < FONT_GLYPH_COUNT; }

static int clamp_side(int side) { return side < 0 ? 0 : side > GLYPH_SIDE_MAX ? GLYPH_SIDE_MAX : side; }

static int pixel_is_clear(const uint8_t* pixel, int pixel_bytes) {
  return pixel_bytes == 1 ? pixel[0] == GLYPH_CLEAR_INDEX : std::memcmp(pixel, clear_bytes, 3) == 0;
}

static void put_clear(uint8_t* pixel, int pixel_bytes) {
  if (pixel_bytes == 1)
    pixel[0] = GLYPH_CLEAR_INDEX;
  else
    std::memcpy(pixel, clear_bytes, 3);
}

// One intensity as a grey pixel: a grey-ramp palette index (16-39) or three
// equal bytes. Held to [0, 1] first: a sum that rounding pushed a hair past 1
// would otherwise give 256 and wrap to a dark byte.
static void put_intensity(uint8_t* pixel, double v, int pixel_bytes) {
  if (!(v > 0.0)) v = 0.0;
  if (v > 1.0) v = 1.0;
  if (pixel_bytes == 1) {
    pixel[0] = uint8_t(16 + int(23.9 * v));
  } else {
    uint8_t level = uint8_t(int(255.9 * v));
    pixel[0] = pixel[1] = pixel[2] = level;
  }
}

// Puts a new glyph into slot g, releasing the old one.
static void replace_glyph(Font* font, int g, Glyph* glyph) {
  glyph_free(font->glyphs[g]);
  font->glyphs[g] = glyph;
}

// A new glyph of the font's pixel size whose pixels are the given intensities.
static Glyph* glyph_from_intensities(const float* values, int width, int height, int pixel_bytes) {
  Glyph* glyph = glyph_alloc(width, height, pixel_bytes);
  uint8_t* out = glyph_pixels(glyph);
  size_t count = size_t(width) * size_t(height);
  for (size_t i = 0; i < count; i++) put_intensity(out + i * size_t(pixel_bytes), values[i], pixel_bytes);
  return glyph;
}

static float* float_block(size_t count) {
  return static_cast<float*>(std::calloc(count ? count : 1, sizeof(float)));
}

float* glyph_intensity(const uint8_t* pixels, int width, int height, int pixel_bytes) {
  size_t count = (width > 0 && height > 0) ? size_t(width) * size_t(height) : 0;
  float* map = float_block(count);
  for (size_t i = 0; i < count; i++) {
    if (pixel_bytes == 1) {
      uint8_t index = pixels[i];
      if (index == GLYPH_CLEAR_INDEX) continue;
      const PaletteEntry& entry = canvas.palette[index];
      map[i] = float(3 * entry.red + 5 * entry.green + 2 * entry.blue) / 2550.0f;
    } else {
      const uint8_t* p = pixels + 3 * i;
      if (std::memcmp(p, clear_bytes, 3) == 0) continue;
      // Canvas byte order: blue first, red third.
      map[i] = float(3 * p[2] + 5 * p[1] + 2 * p[0]) / 2550.0f;
    }
  }
  return map;
}

// --- scores and choices ------------------------------------------------------------------

// The smaller of the ratio measure and the pixel measure of one scale.
static float scale_units(float request, float candidate, float metric) {
  float ratio = std::fabs(std::log(request / candidate)) / std::log(1.05f);
  float pixels = std::fabs(metric * request - metric * candidate) / 0.5f;
  return std::fmin(ratio, pixels);
}

float style_score(FontStyle request, FontStyle candidate) {
  if (request.base != candidate.base) return STYLE_SCORE_FOREIGN;
  float max_width = request.base ? float(request.base->max_width) : 0.0f;
  float max_height = request.base ? float(request.base->max_height) : 0.0f;
  float tw = scale_units(request.width, candidate.width, max_width);
  float th = scale_units(request.height, candidate.height, max_height);
  // Single precision throughout: a boldness step of 0.02 is exactly one unit.
  return 1.0f - (std::fabs(request.boldness - candidate.boldness) / 0.02f + 0.5f * (th + tw) +
                 std::fabs(request.skew - candidate.skew) / 0.05f);
}

Font* font_clone(const Font* font) {
  Font* copy = static_cast<Font*>(std::calloc(1, sizeof(Font)));
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) copy->glyphs[i] = glyph_duplicate(font->glyphs[i], font->pixel_bytes);
  copy->max_width = font->max_width;
  copy->max_height = font->max_height;
  copy->cell_width = font->cell_width;
  string_duplicate(&copy->name, font->name ? font->name : "");
  copy->style = font->style;
  copy->pixel_bytes = font->pixel_bytes;
  font_store_init();
  dynarray_append(&font_list, &copy);
  return copy;
}

// Appends one ":key=value" suffix. snprintf cuts a name that would not fit the
// buffer at its last byte, so the name never overflows it.
static void append_suffix(Font* font, const char* format, float value) {
  char buffer[VARIANT_NAME_CAPACITY];
  std::snprintf(buffer, sizeof buffer, format, font->name, double(value));
  string_assign(&font->name, buffer);
}

static void name_variant(Font* font) {
  const FontStyle& style = font->style;
  if (style.width != 1.0f) append_suffix(font, "%s:width=%g", style.width);
  if (style.height != 1.0f) append_suffix(font, "%s:height=%g", style.height);
  if (style.boldness != 0.0f) append_suffix(font, "%s:boldness=%g", style.boldness);
  if (style.skew != 0.0f) append_suffix(font, "%s:skew=%g", style.skew);
}

Font* font_variant(FontStyle request) {
  if (!font_list_items || font_list.count == 0) return nullptr;
  float best = 0.0f;
  Font* result = nullptr;
  float best_complete = -1e20f;
  Font* source = request.base;
  // Downwards with strict comparisons: among equal scores the highest index wins.
  for (int i = int(font_list.count) - 1; i >= 0; i--) {
    Font* font = font_list_items[i];
    float score = style_score(request, font->style);
    if (score > best) {
      best = score;
      result = font;
    }
    if (score > best_complete && font->style.glyphs_done == FONT_GLYPH_COUNT) {
      best_complete = score;
      source = font;
    }
  }
  if (result) return result;

  Font* from = source ? source->style.base : nullptr;
  if (!from) from = source;
  if (!from) return nullptr;
  Font* variant = font_clone(from);
  variant->style = request;
  variant->style.glyphs_done = 0;
  variant->style.stage = 0;
  // Glyphs come from the style's base; a request without one builds from the
  // font it was copied from, which also keeps text measuring on a real font.
  if (!variant->style.base) variant->style.base = from;
  name_variant(variant);
  variants_synthesise();
  return variant;
}

// --- scheduler ----------------------------------------------------------------------------------

// One stage of one glyph of an incomplete font.
static void synth_step(Font* font) {
  FontStyle& style = font->style;
  // 81 is odd, so n * 81 mod 512 visits every glyph once; taken non-negative
  // so that no count can index outside the glyphs.
  int g = int(((int64_t(style.glyphs_done) * SYNTH_ORDER_MULTIPLIER) % FONT_GLYPH_COUNT + FONT_GLYPH_COUNT) %
              FONT_GLYPH_COUNT);
  switch (style.stage) {
    case 0:
      glyph_copy_from_base(style.base, g, font);
      if (style.width != 1.0f || style.height != 1.0f) glyph_scale(font, g, style.width, style.height);
      break;
    case 1:
      if (style.boldness != 0.0f) glyph_embolden(font, g, style.boldness);
      break;
    case 2:
      if (style.skew != 0.0f) glyph_skew(font, g, style.skew);
      break;
    case 3:
      glyph_clean(font, g, VARIANT_CLEAN_THRESHOLD);
      break;
    default:
      break;
  }
  if (style.stage >= 3) {
    style.stage = 0;
    style.glyphs_done += 1;
    if (style.glyphs_done % SYNTH_MEASURE_EVERY == 0) font_measure(font);
  } else {
    style.stage += 1;
  }
}

void variants_synthesise() {
  if (!font_list_items || font_list.count == 0) return;
  int count = int(font_list.count);
  synth_cursor = (synth_cursor % count + count) % count;
  int start = synth_cursor;
  int worked = 0;
  int done = 0;
  while (!done && synth_clock() < VARIANTS_DEADLINE) {
    Font* font = font_list_items[synth_cursor];
    if (font->style.glyphs_done < FONT_GLYPH_COUNT) {
      synth_step(font);
      worked = 1;
    }
    synth_cursor = (synth_cursor + 1) % count;
    if (synth_cursor == start) {
      // A whole pass over the list found nothing to do.
      if (!worked) done = 1;
      worked = 0;
    }
  }
}

// --- glyph transforms ----------------------------------------------------------------------------

void glyph_copy_from_base(const Font* base, int g, Font* variant) {
  if (!base || base == variant || !glyph_index_valid(variant, g)) return;
  const Glyph* source = base->glyphs[g];
  if (base->pixel_bytes == variant->pixel_bytes) {
    replace_glyph(variant, g, glyph_duplicate(source, base->pixel_bytes));
    return;
  }
  // The other pixel size: carry each pixel over as its grey intensity.
  int width = glyph_width(source);
  int height = glyph_height(source);
  float* map = glyph_intensity(glyph_pixels(source), width, height, base->pixel_bytes);
  Glyph* copy = glyph_alloc(width, height, variant->pixel_bytes);
  const uint8_t* in = glyph_pixels(source);
  uint8_t* out = glyph_pixels(copy);
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
    if (pixel_is_clear(in + i * base->pixel_bytes, base->pixel_bytes))
      put_clear(out + i * variant->pixel_bytes, variant->pixel_bytes);
    else
      put_intensity(out + i * variant->pixel_bytes, map[i], variant->pixel_bytes);
  }
  std::free(map);
  replace_glyph(variant, g, copy);
}

// floor(side * scale) + 1 with the product rounded to single precision, held
// to the 255 a glyph can have.
static int scaled_side(int side, float scale) {
  float product = float(side) * scale;
  if (!(product < float(GLYPH_SIDE_MAX - 1))) return GLYPH_SIDE_MAX;
  return int(std::floor(product)) + 1;
}

struct Accumulator {
  float* values;
  int width;
  int height;
  // Contributions outside the new glyph (only possible where its size was held
  // to 255) are dropped.
  void add(int x, int y, float v) {
    if (x >= 0 && x < width && y >= 0 && y < height) values[size_t(y) * size_t(width) + size_t(x)] += v;
  }
};

static void glyph_reduce(Font* font, int g, float sx, float sy, const float* map, int w, int h, int nw, int nh) {
  Accumulator acc = {float_block(size_t(nw) * size_t(nh)), nw, nh};
  for (int k = 0; k < h; k++) {
    for (int j = 0; j < w; j++) {
      float v = map[size_t(k) * size_t(w) + size_t(j)];
      int x0 = int(std::floor(float(j) * sx));
      int x1 = int(std::floor(float(j + 1) * sx));
      int y0 = int(std::floor(float(k) * sy));
      int y1 = int(std::floor(float(k + 1) * sy));
      if (x0 == x1 && y0 == y1) {
        acc.add(x0, y0, v);
      } else if (x0 == x1) {
        float fy = float(y1) / sy - float(k);
        acc.add(x0, y0, fy * v);
        acc.add(x0, y1, (1 - fy) * v);
      } else if (y0 == y1) {
        float fx = float(x1) / sx - float(j);
        acc.add(x0, y0, fx * v);
        acc.add(x1, y0, (1 - fx) * v);
      } else {
        float fx = float(x1) / sx - float(j);
        float fy = float(y1) / sy - float(k);
        acc.add(x0, y0, fx * fy * v);
        acc.add(x1, y0, (1 - fx) * fy * v);
        acc.add(x0, y1, fx * (1 - fy) * v);
        acc.add(x1, y1, (1 - fx) * (1 - fy) * v);
      }
    }
  }
  size_t count = size_t(nw) * size_t(nh);
  float largest = 0.001f;
  for (size_t i = 0; i < count; i++)
    if (acc.values[i] > largest) largest = acc.values[i];
  // Digits and the second glyph block are brightened: thin strokes of small
  // figures would otherwise fade.
  int brighten = (g >= 48 && g <= 57) || (g >= 256 && g <= 383);
  for (size_t i = 0; i < count; i++) {
    float v = acc.values[i] / largest;
    if (brighten) v = float(std::pow(double(v), 5.0 / 9.0));
    acc.values[i] = v;
  }
  replace_glyph(font, g, glyph_from_intensities(acc.values, nw, nh, font->pixel_bytes));
  std::free(acc.values);
}

// Bilinear reading of the source intensities at new-glyph point (X, Y), pixels
// outside the source counting as 0.
struct Sampler {
  const float* map;
  int width;
  int height;
  float sx;
  float sy;
  float at(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return 0.0f;
    return map[size_t(y) * size_t(width) + size_t(x)];
  }
  float sample(float X, float Y) const {
    float px = X / sx - 0.5f;
    float py = Y / sy - 0.5f;
    float fx0 = std::floor(px);
    float fy0 = std::floor(py);
    float fx = px - fx0;
    float fy = py - fy0;
    int x0 = int(fx0);
    int y0 = int(fy0);
    float tl = at(x0, y0), tr = at(x0 + 1, y0), bl = at(x0, y0 + 1), br = at(x0 + 1, y0 + 1);
    return tl + (tr - tl) * fx + ((bl - tl) + (tl - tr - bl + br) * fx) * fy;
  }
};

static void glyph_enlarge(Font* font, int g, float sx, float sy, const float* map, int w, int h, int nw, int nh) {
  const int pixel_bytes = font->pixel_bytes;
  Sampler s = {map, w, h, sx, sy};
  size_t count = size_t(nw) * size_t(nh);
  int* value = static_cast<int*>(std::calloc(count ? count : 1, sizeof(int)));
  // Inside pixels hold 15 (white on the palette), outside ones 0.
  for (int j = 0; j < nw; j++)
    for (int k = 0; k < nh; k++)
      value[size_t(k) * size_t(nw) + size_t(j)] = s.sample(float(j) + 0.5f, float(k) + 0.5f) > 0.5f ? 15 : 0;

  // Edges get 3 x 3 samples. In place and in mask order, so a refined left or
  // upper neighbour can make the next pixel an edge too.
  static const float offsets[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
  for (int j = 0; j < nw; j++) {
    for (int k = 0; k < nh; k++) {
      size_t at = size_t(k) * size_t(nw) + size_t(j);
      int v = value[at];
      int edge = (j > 0 && value[at - 1] != v) || (j < nw - 1 && value[at + 1] != v) ||
                 (k > 0 && value[at - size_t(nw)] != v) || (k < nh - 1 && value[at + size_t(nw)] != v);
      if (!edge) continue;
      int c = 0;
      for (float a : offsets)
        for (float b : offsets) c += s.sample(float(j) + a, float(k) + b) > 0.5f;
      value[at] = pixel_bytes == 1 ? 16 + int(23.9 * c / 9.0) : c;
    }
  }

  Glyph* glyph = glyph_alloc(nw, nh, pixel_bytes);
  uint8_t* out = glyph_pixels(glyph);
  for (size_t i = 0; i < count; i++) {
    if (pixel_bytes == 1) {
      out[i] = uint8_t(value[i]);
    } else {
      // 15 is an unrefined inside pixel; refined ones count 0-9 samples.
      uint8_t level = value[i] == 15 ? 255 : uint8_t(int(255.9 * value[i] / 9.0));
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = level;
    }
  }
  std::free(value);
  replace_glyph(font, g, glyph);
}

void glyph_scale(Font* font, int g, float sx, float sy) {
  if (!glyph_index_valid(font, g)) return;
  // A negative factor (or one that is not a number) would index before the
  // new glyph; such a scale leaves the glyph as it is.
  if (!(sx >= 0.0f) || !(sy >= 0.0f)) return;
  // Mixed directions: enlargement first, then reduction.
  if (sx > 1.0f && sy < 1.0f) {
    glyph_scale(font, g, sx, 1.0f);
    glyph_scale(font, g, 1.0f, sy);
    return;
  }
  if (sx < 1.0f && sy > 1.0f) {
    glyph_scale(font, g, 1.0f, sy);
    glyph_scale(font, g, sx, 1.0f);
    return;
  }
  const Glyph* glyph = font->glyphs[g];
  int w = glyph_width(glyph);
  int h = glyph_height(glyph);
  // The extra column and row take the partial coverage at the right and
  // bottom; the clean stage removes them again when empty.
  int nw = scaled_side(w, sx);
  int nh = scaled_side(h, sy);
  float* map = glyph_intensity(glyph_pixels(glyph), w, h, font->pixel_bytes);
  if (sx <= 1.0f && sy <= 1.0f)
    glyph_reduce(font, g, sx, sy, map, w, h, nw, nh);
  else
    glyph_enlarge(font, g, sx, sy, map, w, h, nw, nh);
  std::free(map);
}

// Spreads beyond this many pixels each side are held to it: the row is then
// solid (or empty) across the 255 columns a glyph can have anyway.
constexpr float EMBOLDEN_SPREAD_MAX = 512.0f;

void glyph_embolden(Font* font, int g, float amount) {
  if (!glyph_index_valid(font, g) || amount == 0.0f || std::isnan(amount)) return;
  float r = float(font->max_width) * amount / 2.0f;
  if (r > EMBOLDEN_SPREAD_MAX) r = EMBOLDEN_SPREAD_MAX;
  if (r < -EMBOLDEN_SPREAD_MAX) r = -EMBOLDEN_SPREAD_MAX;
  float a = std::fabs(r);
  int k = int(std::ceil(2.0f * a));
  const Glyph* glyph = font->glyphs[g];
  int w = glyph_width(glyph);
  int h = glyph_height(glyph);
  int nw = w + int(std::ceil(2.0f * r));
  if (nw < 1) nw = 1;
  nw = clamp_side(nw);

  // k + 1 taps of weight 1; a fractional spread weights the last tap (k odd)
  // or the first (k even) by the fraction.
  float* kernel = float_block(size_t(k) + 1);
  for (int t = 0; t <= k; t++) kernel[t] = 1.0f;
  float whole = std::floor(2.0f * a);
  float fraction = 2.0f * a - whole;
  if (fraction != 0.0f) kernel[k % 2 ? k : 0] = fraction;

  float* map = glyph_intensity(glyph_pixels(glyph), w, h, font->pixel_bytes);
  float* out = float_block(size_t(nw) * size_t(h));
  for (int y = 0; y < h; y++) {
    const float* m = map + size_t(y) * size_t(w);
    float* row = out + size_t(y) * size_t(nw);
    if (amount > 0.0f) {
      // Position i collects kernel(i - j) * m(j) over the sources j in
      // ascending order, held to 1 after each addition. The additions are
      // never negative, so once the sum reaches 1 it stays there and the
      // remaining sources can be skipped.
      for (int i = 0; i < nw; i++) {
        float sum = 0.0f;
        for (int j = i - k < 0 ? 0 : i - k; j <= i && j < w; j++) {
          sum += kernel[i - j] * m[j];
          if (sum >= 1.0f) break;
        }
        row[i] = std::fmin(1.0f, sum);
      }
    } else {
      for (int i = 0; i < nw; i++) row[i] = 1.0f;
      int p = int(whole) % 2 == 0 ? 1 : 0;
      // Source j (from -k to w + k - 1) reaches position j + t - k + p; walk
      // the positions of the new row and the taps instead, so that no time
      // goes on sources that land outside it.
      for (int i = 0; i < nw; i++) {
        for (int t = 0; t <= k; t++) {
          int j = i - t + k - p;
          if (j < -k || j > w + k - 1) continue;
          float mj = (j >= 0 && j < w) ? m[j] : 0.0f;
          row[i] = std::fmin(row[i], 1.0f - (1.0f - mj) * kernel[t]);
        }
      }
    }
  }
  replace_glyph(font, g, glyph_from_intensities(out, nw, h, font->pixel_bytes));
  std::free(out);
  std::free(map);
  std::free(kernel);
}

void glyph_skew(Font* font, int g, float amount) {
  if (!glyph_index_valid(font, g) || amount == 0.0f || std::isnan(amount)) return;
  const Glyph* glyph = font->glyphs[g];
  int w = glyph_width(glyph);
  int h = glyph_height(glyph);
  float widening = std::floor(std::fabs(amount) * float(h - 1) + 0.75f);
  int e = widening < float(GLYPH_SIDE_MAX + 1) ? int(widening) : GLYPH_SIDE_MAX + 1;
  int nw = clamp_side(w + e);
  float* map = glyph_intensity(glyph_pixels(glyph), w, h, font->pixel_bytes);
  float* out = float_block(size_t(nw) * size_t(h));
  for (int y = 0; y < h; y++) {
    const float* m = map + size_t(y) * size_t(w);
    float* row = out + size_t(y) * size_t(nw);
    // Positive leans right (the top row moves furthest), negative left.
    float d = amount > 0.0f ? amount * float(h - 1 - y) : -amount * float(y);
    for (int j = 0; j < w; j++) {
      float x = float(j) + d;
      // Only where the width was held to 255 can a column land past the row.
      if (!(x < float(nw))) continue;
      float fi0 = std::floor(x);
      int i0 = int(fi0);
      int i1 = i0 + 1 < nw - 1 ? i0 + 1 : nw - 1;
      float f = x - fi0;
      row[i0] += (1.0f - f) * m[j];
      row[i1] += f * m[j];
    }
  }
  replace_glyph(font, g, glyph_from_intensities(out, nw, h, font->pixel_bytes));
  std::free(out);
  std::free(map);
}

void glyph_clean(Font* font, int g, float threshold) {
  if (!glyph_index_valid(font, g)) return;
  const int pixel_bytes = font->pixel_bytes;
  const Glyph* glyph = font->glyphs[g];
  int w = glyph_width(glyph);
  int h = glyph_height(glyph);
  float* map = glyph_intensity(glyph_pixels(glyph), w, h, pixel_bytes);
  Glyph* cleared = glyph_duplicate(glyph, pixel_bytes);
  uint8_t* pixels = glyph_pixels(cleared);
  int visible = 0;
  for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
    if (map[i] <= threshold)
      put_clear(pixels + i * size_t(pixel_bytes), pixel_bytes);
    else
      visible = 1;
  }
  if (!visible) {
    std::free(map);
    replace_glyph(font, g, cleared);
    return;
  }
  auto faint = [&](int x, int y) { return map[size_t(y) * size_t(w) + size_t(x)] <= threshold; };
  auto column_faint = [&](int x) {
    for (int y = 0; y < h; y++)
      if (!faint(x, y)) return false;
    return true;
  };
  // Rows are judged over the full width before cropping.
  auto row_faint = [&](int y) {
    for (int x = 0; x < w; x++)
      if (!faint(x, y)) return false;
    return true;
  };
  int right = w;
  while (right > 1 && column_faint(right - 1)) right--;
  int left = 0;
  while (right - left > 1 && column_faint(left)) left++;
  // The top row stays: the glyph keeps its place above the baseline.
  int bottom = h;
  while (bottom > 1 && row_faint(bottom - 1)) bottom--;

  int nw = right - left;
  Glyph* cropped = glyph_alloc(nw, bottom, pixel_bytes);
  for (int y = 0; y < bottom; y++)
    std::memcpy(glyph_pixels(cropped) + size_t(y) * size_t(nw) * size_t(pixel_bytes),
                pixels + (size_t(y) * size_t(w) + size_t(left)) * size_t(pixel_bytes), size_t(nw) * size_t(pixel_bytes));
  glyph_free(cleared);
  std::free(map);
  replace_glyph(font, g, cropped);
}

void font_clean(Font* font, float threshold) {
  if (!font) font = current_font;
  if (!font) return;
  for (int g = 0; g < FONT_GLYPH_COUNT; g++) glyph_clean(font, g, threshold);
  font_measure(font);
}

void glyph_recentre(Font* font, int g, int new_width, int new_height) {
  if (!glyph_index_valid(font, g)) return;
  const int pixel_bytes = font->pixel_bytes;
  const Glyph* glyph = font->glyphs[g];
  int w = glyph_width(glyph);
  int h = glyph_height(glyph);
  int nw = clamp_side(new_width);
  int nh = clamp_side(new_height);
  int dx = w / 2 - nw / 2;
  int dy = h / 2 - nh / 2;
  Glyph* framed = glyph_alloc(nw, nh, pixel_bytes);
  const uint8_t* in = glyph_pixels(glyph);
  uint8_t* out = glyph_pixels(framed);
  for (int y = 0; y < nh; y++) {
    for (int x = 0; x < nw; x++) {
      uint8_t* pixel = out + (size_t(y) * size_t(nw) + size_t(x)) * size_t(pixel_bytes);
      int ox = x + dx;
      int oy = y + dy;
      if (ox >= 0 && ox < w && oy >= 0 && oy < h)
        std::memcpy(pixel, in + (size_t(oy) * size_t(w) + size_t(ox)) * size_t(pixel_bytes), size_t(pixel_bytes));
      else
        put_clear(pixel, pixel_bytes);
    }
  }
  replace_glyph(font, g, framed);
}

void font_equalise_digits(Font* font) {
  if (!font) return;
  int widest = 1;
  for (int g = '0'; g <= '9'; g++)
    if (glyph_width(font->glyphs[g]) > widest) widest = glyph_width(font->glyphs[g]);
  for (int g = '0'; g <= '9'; g++) glyph_recentre(font, g, widest, glyph_height(font->glyphs[g]));
}
