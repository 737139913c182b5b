// Time to build a styled variant: what a style change inside a text costs the
// first time that style is asked for.
//
// The base font has 512 glyphs of 7 x 14 pixels drawn like text (two or three
// soft strokes over a transparent cell, grey levels in canvas byte order).
// Each iteration clears the store, loads the base and asks font_variant for
// one style, which synthesises all 512 glyphs through the four stages.
// Reported per variant, and as glyphs per second (items_per_second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "font/font_store.h"
#include "font/variants.h"

namespace {

constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 14;

// Pixel bytes of every glyph of the base, made once.
const std::vector<std::vector<uint8_t>>& base_pixels() {
  static std::vector<std::vector<uint8_t>> glyphs;
  if (!glyphs.empty()) return glyphs;
  std::mt19937 random(11);
  for (int g = 0; g < FONT_GLYPH_COUNT; g++) {
    std::vector<uint8_t> pixels(size_t(kGlyphWidth * kGlyphHeight) * 3);
    double strokes[3][4];
    int count = 2 + int(random() % 2);
    for (int s = 0; s < count; s++)
      for (double& v : strokes[s]) v = double(random() % 14);
    for (int y = 0; y < kGlyphHeight; y++) {
      for (int x = 0; x < kGlyphWidth; x++) {
        double ink = 0;
        for (int s = 0; s < count; s++) {
          // Distance from the stroke's segment, with x stretched to the cell.
          double ax = strokes[s][0] / 2, ay = strokes[s][1], bx = strokes[s][2] / 2, by = strokes[s][3];
          double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
          double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0;
          t = t < 0 ? 0 : t > 1 ? 1 : t;
          double d = std::hypot(x - ax - t * dx, y - ay - t * dy);
          ink = std::fmax(ink, 1.2 - d);
        }
        uint8_t* p = &pixels[size_t(y * kGlyphWidth + x) * 3];
        if (ink <= 0) {
          p[0] = 86, p[1] = 52, p[2] = 18;  // transparent
        } else {
          p[0] = p[1] = p[2] = uint8_t(255 * std::fmin(1.0, ink));
        }
      }
    }
    glyphs.push_back(pixels);
  }
  return glyphs;
}

Font* load_base() {
  font_store_reset();
  variants_reset();
  Font* base = font_build_blank("base");
  const auto& pixels = base_pixels();
  for (int g = 0; g < FONT_GLYPH_COUNT; g++) {
    glyph_free(base->glyphs[g]);
    base->glyphs[g] = glyph_alloc(kGlyphWidth, kGlyphHeight, base->pixel_bytes);
    std::memcpy(glyph_pixels(base->glyphs[g]), pixels[size_t(g)].data(), pixels[size_t(g)].size());
  }
  font_measure(base);
  return base;
}

void bench_variant(benchmark::State& state, float width, float height, float boldness, float skew) {
  base_pixels();
  for (auto _ : state) {
    state.PauseTiming();
    Font* base = load_base();
    FontStyle request = base->style;
    request.width = width;
    request.height = height;
    request.boldness = boldness;
    request.skew = skew;
    state.ResumeTiming();
    Font* variant = font_variant(request);
    benchmark::DoNotOptimize(variant);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FONT_GLYPH_COUNT);
  font_store_reset();
}

BENCHMARK_CAPTURE(bench_variant, bold, 1.1f, 1.0f, 0.05f, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_variant, italic, 1.0f, 1.0f, 0.0f, 0.4f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_variant, size_150, 1.5f, 1.5f, 0.0f, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_variant, superscript_60, 0.6f, 0.6f, 0.0f, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bench_variant, bold_italic_200, 2.0f, 2.0f, 0.05f, 0.4f)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
