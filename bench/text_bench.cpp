// Drawing a clock reading with draw_text, against pixman's glyph-cache path.
//
// The work is what the popup draws on every pass: a 20-character reading,
// "10 days 01:01:01.500", at (3, 3) on its 150 x 20 canvas, in Lighten (the
// popup's default) and Solid. The font has 7 x 14 glyphs for digits and
// letters, 2 x 14 for ':' and '.', a transparent space; letter spacing 1. Two
// workloads, as in paint_bench.cpp: stroke glyphs with soft sub-pixel edges
// (about half of each cell transparent), and dense glyphs whose every pixel
// is inked in greys.
//
// pixman gets the same glyphs as a8 masks (the mean of the three channel
// intensities, 0 where transparent) in a pixman_glyph_cache, and draws the
// reading with pixman_composite_glyphs: a solid colour through the glyphs'
// combined a8 mask, PIXMAN_OP_SCREEN being Lighten and PIXMAN_OP_OVER its
// fast path. Its loop lays the text out as draw_text does (a cache look-up
// and an advance per character) and composites the run. The r8g8b8 image has
// a pitch of 452 bytes (rows must be a multiple of 4 bytes).
//
// Every benchmark reports texts/s (whole readings drawn per second). Names:
// the drawer and depth or format, then the workload (draw_text_lighten_4/dense,
// pixman_over_x8r8g8b8/dense).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "font/font_store.h"
#include "font/text.h"
#include "bench/stroke_glyphs.h"
#include "raster/canvas.h"
#include "raster/paint.h"

namespace {

constexpr int kCanvasWidth = 150;
constexpr int kCanvasHeight = 20;
constexpr int kGlyphHeight = 14;
constexpr int kPenX = 3;
constexpr int kPenY = 3;
constexpr int kColour = 0xE0C040;
const char kReading[] = "10 days 01:01:01.500";
static_assert(sizeof kReading - 1 == 20, "a 20-character reading");

enum Workload { STROKE, DENSE };

// One glyph as per-channel intensities (-1 where transparent).
struct BenchGlyph {
  int width;
  std::vector<int> intensity;  // width * kGlyphHeight * 3
};

// Strokes with soft edges, each channel sampled a third of a pixel apart; or,
// dense, every pixel a grey of 32-255.
BenchGlyph make_glyph(Workload workload, int width, std::mt19937* random) {
  BenchGlyph glyph{width, {}};
  if (workload == DENSE) {
    for (int p = 0; p < width * kGlyphHeight; p++) {
      int v = 32 + int((*random)() % 224);
      glyph.intensity.insert(glyph.intensity.end(), {v, v, v});
    }
    return glyph;
  }
  double strokes[3][4];
  int stroke_count = 2 + int((*random)() % 2);
  for (int s = 0; s < stroke_count; s++) {
    strokes[s][0] = (*random)() % unsigned(width);
    strokes[s][1] = 2 + (*random)() % 10;
    strokes[s][2] = (*random)() % unsigned(width);
    strokes[s][3] = 2 + (*random)() % 10;
  }
  for (int y = 0; y < kGlyphHeight; y++) {
    for (int x = 0; x < width; x++) {
      int v[3];
      for (int k = 0; k < 3; k++) {
        double px = x + (k - 1) / 3.0;
        v[k] = stroke_coverage(strokes, stroke_count, px, y);
      }
      bool clear = v[0] + v[1] + v[2] == 0;
      for (int k = 0; k < 3; k++) glyph.intensity.push_back(clear ? -1 : v[k]);
    }
  }
  return glyph;
}

// The glyphs of the reading's characters, by character code.
const std::vector<BenchGlyph>& bench_glyphs(Workload workload) {
  static std::vector<BenchGlyph> sets[2];
  std::vector<BenchGlyph>& glyphs = sets[workload];
  if (!glyphs.empty()) return glyphs;
  std::mt19937 random(7);
  glyphs.resize(256);
  for (int c = 0; c < 256; c++) {
    if (c == ' ') {
      glyphs[c] = BenchGlyph{4, std::vector<int>(4 * kGlyphHeight * 3, -1)};
    } else if (c == ':' || c == '.') {
      glyphs[c] = make_glyph(workload, 2, &random);
    } else {
      glyphs[c] = make_glyph(workload, 7, &random);
    }
  }
  return glyphs;
}

// The bench font: the glyphs above in the 3-byte layout; cell width 8 (glyph
// 'C' is 7 wide), so the letter spacing is 1.
void load_bench_font(Workload workload) {
  font_store_reset();
  Font* font = font_build_blank("bench");
  const auto& glyphs = bench_glyphs(workload);
  for (int c = 0; c < 256; c++) {
    const BenchGlyph& source = glyphs[c];
    Glyph* glyph = glyph_alloc(source.width, kGlyphHeight, 3);
    uint8_t* p = glyph_pixels(glyph);
    for (size_t i = 0; i < source.intensity.size(); i += 3) {
      bool clear = source.intensity[i] < 0;
      for (int k = 0; k < 3; k++) {
        static const uint8_t clear_bytes[3] = {0x56, 0x34, 0x12};
        *p++ = clear ? clear_bytes[k] : uint8_t(source.intensity[i + size_t(k)]);
      }
    }
    glyph_free(font->glyphs[c]);
    font->glyphs[c] = glyph;
  }
  font_measure(font);
  font_set_current(font);
}

void fill_with_desktop(uint8_t* bytes, size_t count) {
  std::mt19937 random(11);
  for (size_t i = 0; i < count; i++) bytes[i] = uint8_t(random());
}

void bench_draw_text(benchmark::State& state, Workload workload, int depth, int mode) {
  canvas_open(nullptr, kCanvasWidth, kCanvasHeight, "bench", depth, 0);
  load_bench_font(workload);
  set_paint_mode(mode);
  fill_with_desktop(canvas.draw_plane, size_t(canvas.height) * size_t(canvas.draw_pitch));
  if (text_width(kReading) > kCanvasWidth - kPenX) state.SkipWithError("reading wider than the canvas");
  for (auto _ : state) {
    draw_text(kPenX, kPenY, 0, kReading, kColour);
    benchmark::ClobberMemory();
  }
  state.counters["texts/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  font_store_reset();
  canvas_close(0);
}

void bench_pixman_glyphs(benchmark::State& state, Workload workload, pixman_format_code_t format, pixman_op_t op) {
  int bytes = format == PIXMAN_r8g8b8 ? 3 : 4;
  int pitch = (kCanvasWidth * bytes + 3) & ~3;
  std::vector<uint32_t> bits(size_t(pitch) * kCanvasHeight / 4);
  fill_with_desktop(reinterpret_cast<uint8_t*>(bits.data()), bits.size() * 4);
  pixman_image_t* dst = pixman_image_create_bits(format, kCanvasWidth, kCanvasHeight, bits.data(), pitch);

  // a8 masks (rows padded to 4 bytes) in the glyph cache, keyed by character.
  const auto& glyphs = bench_glyphs(workload);
  static int font_key;
  pixman_glyph_cache_t* cache = pixman_glyph_cache_create();
  pixman_glyph_cache_freeze(cache);
  std::vector<int> advance(256);
  for (int c = 0; c < 256; c++) {
    const BenchGlyph& source = glyphs[c];
    int stride = (source.width + 3) & ~3;
    std::vector<uint32_t> mask_bits(size_t(stride) * kGlyphHeight / 4 + 1, 0);
    uint8_t* mask = reinterpret_cast<uint8_t*>(mask_bits.data());
    for (int y = 0; y < kGlyphHeight; y++) {
      for (int x = 0; x < source.width; x++) {
        const int* v = &source.intensity[size_t(y * source.width + x) * 3];
        mask[y * stride + x] = v[0] < 0 ? 0 : uint8_t((v[0] + v[1] + v[2]) / 3);
      }
    }
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, source.width, kGlyphHeight, mask_bits.data(), stride);
    // The cache keeps its own copy of the glyph image.
    pixman_glyph_cache_insert(cache, &font_key, reinterpret_cast<void*>(uintptr_t(c) + 1), 0, 0, image);
    pixman_image_unref(image);
    advance[c] = source.width + 1;
  }
  pixman_glyph_cache_thaw(cache);

  pixman_color_t colour = {uint16_t(((kColour >> 16) & 0xFF) * 0x101), uint16_t(((kColour >> 8) & 0xFF) * 0x101),
                           uint16_t((kColour & 0xFF) * 0x101), 0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);
  const int count = int(sizeof kReading - 1);
  std::vector<pixman_glyph_t> run(size_t(count), pixman_glyph_t{});

  for (auto _ : state) {
    int x = kPenX;
    for (int i = 0; i < count; i++) {
      int c = uint8_t(kReading[i]);
      run[size_t(i)].x = x;
      run[size_t(i)].y = kPenY;
      run[size_t(i)].glyph = pixman_glyph_cache_lookup(cache, &font_key, reinterpret_cast<void*>(uintptr_t(c) + 1));
      x += advance[size_t(c)];
    }
    pixman_box32_t extents;
    pixman_glyph_get_extents(cache, count, run.data(), &extents);
    pixman_composite_glyphs(op, src, dst, PIXMAN_a8, 0, 0, extents.x1, extents.y1, extents.x1, extents.y1,
                            extents.x2 - extents.x1, extents.y2 - extents.y1, cache, count, run.data());
    benchmark::ClobberMemory();
  }
  state.counters["texts/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  pixman_image_unref(src);
  pixman_glyph_cache_destroy(cache);
  pixman_image_unref(dst);
}

}  // namespace

int main(int argc, char** argv) {
  struct {
    Workload workload;
    const char* name;
  } const workloads[] = {{STROKE, "stroke"}, {DENSE, "dense"}};
  struct {
    int mode;
    const char* name;
  } const modes[] = {{PAINT_LIGHTEN, "lighten"}, {PAINT_SOLID, "solid"}};
  struct {
    pixman_op_t op;
    const char* name;
  } const ops[] = {{PIXMAN_OP_SCREEN, "screen"}, {PIXMAN_OP_OVER, "over"}};
  struct {
    pixman_format_code_t format;
    int depth;
    const char* name;
  } const formats[] = {{PIXMAN_r8g8b8, 3, "r8g8b8"}, {PIXMAN_x8r8g8b8, 4, "x8r8g8b8"}};
  for (const auto& w : workloads) {
    for (const auto& m : modes) {
      for (const auto& f : formats) {
        std::string name = std::string("draw_text_") + m.name + "_" + std::to_string(f.depth) + "/" + w.name;
        benchmark::RegisterBenchmark(name.c_str(), bench_draw_text, w.workload, f.depth, m.mode);
      }
    }
    for (const auto& o : ops) {
      for (const auto& f : formats) {
        std::string name = std::string("pixman_") + o.name + "_" + f.name + "/" + w.name;
        benchmark::RegisterBenchmark(name.c_str(), bench_pixman_glyphs, w.workload, f.format, o.op);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
