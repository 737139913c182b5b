// Throughput of the glyph painters, against pixman doing the same blends.
//
// The work is what the popup draws: 20 glyphs of 7 x 14 pixels painted in a
// row onto a 150 x 20 canvas. Two workloads: stroke glyphs, drawn like text
// (about half of each cell transparent), and dense glyphs, whose every pixel
// is inked in greys (bold, enlarged and anti-aliased fonts come close to
// that). Every benchmark reports Mpx/s, counting every pixel of every glyph
// cell.
//
// pixman composites a solid colour through a component-alpha a8r8g8b8 mask
// (the glyph intensities, zero where transparent) onto an r8g8b8 or x8r8g8b8
// image of the same size: PIXMAN_OP_SCREEN is Lighten, PIXMAN_OP_MULTIPLY
// is Darken (over an opaque destination both reduce to the same formulas),
// and PIXMAN_OP_OVER, its most optimised operator, is there as the pace to
// beat. Its rows must be a multiple of 4 bytes, so the r8g8b8 image has a
// pitch of 452 bytes rather than the canvas's 450.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/stroke_glyphs.h"
#include "raster/canvas.h"
#include "raster/mix_tables.h"
#include "raster/paint.h"

namespace {

constexpr int kCanvasWidth = 150;
constexpr int kCanvasHeight = 20;
constexpr int kGlyphs = 20;
constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 14;
constexpr int kGlyphTop = 3;
constexpr int kColour = 0xE0C040;
constexpr int kPixelsPerPass = kGlyphs * kGlyphWidth * kGlyphHeight;

enum Workload { STROKE, DENSE };

// Intensities per glyph pixel: -1 transparent, else 0-255 for each channel.
struct GlyphSet {
  std::vector<std::vector<int>> intensity;  // kGlyphs x (w * h * 3)
  std::vector<std::vector<uint8_t>> rgb;    // 3-byte glyph layout
  std::vector<std::vector<uint8_t>> index;  // 1-byte glyph layout
};

// STROKE: glyphs drawn like text, two or three strokes with soft edges, each
// channel sampled a third of a pixel apart as sub-pixel rendering does;
// pixels that no stroke reaches are transparent (about half of each cell).
// DENSE: every pixel a grey of 32-255, the same in the three channels.
const GlyphSet& glyph_set(Workload workload) {
  static GlyphSet sets[2];
  GlyphSet& set = sets[workload];
  if (!set.rgb.empty()) return set;
  std::mt19937 random(7);
  for (int n = 0; n < kGlyphs; n++) {
    double strokes[3][4];
    int stroke_count = 2 + int(random() % 2);
    for (int s = 0; s < stroke_count; s++) {
      strokes[s][0] = 1 + random() % 5;
      strokes[s][1] = 2 + random() % 10;
      strokes[s][2] = 1 + random() % 5;
      strokes[s][3] = 2 + random() % 10;
    }
    std::vector<int> values;
    std::vector<uint8_t> rgb = {kGlyphWidth, kGlyphHeight};
    std::vector<uint8_t> index = {kGlyphWidth, kGlyphHeight};
    for (int y = 0; y < kGlyphHeight; y++) {
      for (int x = 0; x < kGlyphWidth; x++) {
        int v[3];
        if (workload == DENSE) {
          v[0] = v[1] = v[2] = 32 + int(random() % 224);
        } else {
          for (int k = 0; k < 3; k++) {
            double px = x + (k - 1) / 3.0;
            v[k] = stroke_coverage(strokes, stroke_count, px, y);
          }
        }
        if (v[0] + v[1] + v[2] == 0) {
          values.insert(values.end(), {-1, -1, -1});
          rgb.insert(rgb.end(), {0x56, 0x34, 0x12});
          index.push_back(GLYPH_CLEAR_INDEX);
        } else {
          values.insert(values.end(), {v[0], v[1], v[2]});
          rgb.insert(rgb.end(), {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])});
          index.push_back(uint8_t(v[1] % 255));
        }
      }
    }
    set.intensity.push_back(values);
    set.rgb.push_back(rgb);
    set.index.push_back(index);
  }
  return set;
}

void fill_plane_with_desktop() {
  std::mt19937 random(11);
  for (int i = 0; i < canvas.height * canvas.draw_pitch; i++) {
    canvas.draw_plane[i] = uint8_t(random());
  }
}

void open_canvas(int depth) {
  canvas_open(nullptr, kCanvasWidth, kCanvasHeight, "bench", depth, 0);
  if (depth == 1) {
    // Any table contents do: the 1-byte painters' cost does not depend on them.
    std::mt19937 random(3);
    for (uint8_t& v : multiply_table) v = uint8_t(random() % 255);
    for (uint8_t& v : screen_table) v = uint8_t(random() % 255);
    for (uint8_t& v : complement_table) v = uint8_t(random() % 255);
    mix_tables_changed();
  }
  fill_plane_with_desktop();
}

void bench_painter(benchmark::State& state, Workload workload, int depth, int mode) {
  open_canvas(depth);
  set_paint_mode(mode);
  const GlyphSet& set = glyph_set(workload);
  const auto& glyphs = depth == 1 ? set.index : set.rgb;
  int colour = depth == 1 ? 200 : kColour;
  for (auto _ : state) {
    for (int n = 0; n < kGlyphs; n++) {
      paint_glyph(2 + n * kGlyphWidth, kGlyphTop, glyphs[n].data(), colour);
    }
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kPixelsPerPass / 1e6,
                                               benchmark::Counter::kIsRate);
  canvas_close(0);
}

void bench_pixman(benchmark::State& state, Workload workload, pixman_format_code_t format, pixman_op_t op) {
  int bytes = format == PIXMAN_r8g8b8 ? 3 : 4;
  int pitch = (kCanvasWidth * bytes + 3) & ~3;
  std::vector<uint32_t> bits(pitch * kCanvasHeight / 4);
  std::mt19937 random(11);
  for (uint32_t& v : bits) v = random();
  pixman_image_t* dst = pixman_image_create_bits(format, kCanvasWidth, kCanvasHeight, bits.data(), pitch);

  const GlyphSet& set = glyph_set(workload);
  std::vector<std::vector<uint32_t>> mask_bits;
  std::vector<pixman_image_t*> masks;
  for (int n = 0; n < kGlyphs; n++) {
    std::vector<uint32_t> m(kGlyphWidth * kGlyphHeight);
    for (int p = 0; p < kGlyphWidth * kGlyphHeight; p++) {
      const int* v = &set.intensity[n][p * 3];
      m[p] = v[0] < 0 ? 0 : 0xFF000000u | uint32_t(v[2]) << 16 | uint32_t(v[1]) << 8 | uint32_t(v[0]);
    }
    mask_bits.push_back(m);
  }
  for (int n = 0; n < kGlyphs; n++) {
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8r8g8b8, kGlyphWidth, kGlyphHeight,
                                                    mask_bits[n].data(), kGlyphWidth * 4);
    pixman_image_set_component_alpha(mask, 1);
    masks.push_back(mask);
  }
  pixman_color_t colour = {uint16_t(((kColour >> 16) & 0xFF) * 0x101),
                           uint16_t(((kColour >> 8) & 0xFF) * 0x101), uint16_t((kColour & 0xFF) * 0x101),
                           0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);

  for (auto _ : state) {
    for (int n = 0; n < kGlyphs; n++) {
      pixman_image_composite32(op, src, masks[n], dst, 0, 0, 0, 0, 2 + n * kGlyphWidth, kGlyphTop,
                               kGlyphWidth, kGlyphHeight);
    }
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kPixelsPerPass / 1e6,
                                               benchmark::Counter::kIsRate);
  pixman_image_unref(src);
  for (pixman_image_t* mask : masks) pixman_image_unref(mask);
  pixman_image_unref(dst);
}

}  // namespace

// Registered by name: painter and depth, or pixman operator and format, then
// the workload (e.g. lighten_4/dense, pixman_over_x8r8g8b8/dense).
int main(int argc, char** argv) {
  struct {
    Workload workload;
    const char* name;
  } const workloads[] = {{STROKE, "stroke"}, {DENSE, "dense"}};
  const char* modes[] = {nullptr, "tint", "darken", "lighten", "solid"};
  struct {
    pixman_op_t op;
    const char* name;
  } const ops[] = {{PIXMAN_OP_SCREEN, "screen"}, {PIXMAN_OP_MULTIPLY, "multiply"}, {PIXMAN_OP_OVER, "over"}};
  struct {
    pixman_format_code_t format;
    const char* name;
  } const formats[] = {{PIXMAN_r8g8b8, "r8g8b8"}, {PIXMAN_x8r8g8b8, "x8r8g8b8"}};
  for (const auto& w : workloads) {
    for (int depth : {3, 4, 1}) {
      for (int mode = PAINT_TINT; mode <= PAINT_SOLID; mode++) {
        std::string name = std::string(modes[mode]) + "_" + std::to_string(depth) + "/" + w.name;
        benchmark::RegisterBenchmark(name.c_str(), bench_painter, w.workload, depth, mode);
      }
    }
    for (const auto& f : formats) {
      for (const auto& o : ops) {
        std::string name = std::string("pixman_") + o.name + "_" + f.name + "/" + w.name;
        benchmark::RegisterBenchmark(name.c_str(), bench_pixman, w.workload, f.format, o.op);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
