// Cost of one pass of the popup loop on a simulated 1920 x 1080 32-bit
// screen, beside the cost of the work each kind of pass cannot avoid.
//
//   hidden      the pointer is away: one pass, against its essential work
//               (a clock reading, the pointer, placing the box, the hot-region
//               test). The 100 ms sleep is simulated and costs nothing here.
//   appearing   the pointer has just come: one pass, against saving the box's
//               pixels from the screen plus the showing essentials.
//   showing     the pointer rests in the box: one pass, against one copy of
//               the saved pixels into the canvas, draw_text of the reading and
//               one copy of the canvas out to the screen.
// Preferences are never due. The simulated backend's write checking is off
// (it copies the whole screen at every lock). The font is 512 text-like
// glyphs of 7 x 14 pixels, so the box is 150 x 20 and the reading (the
// uptime, "0:00:05.000") is 11 glyphs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/font_store.h"
#include "font/text.h"
#include "platform/save_under.h"
#include "platform/sim.h"
#include "popup/popup.h"
#include "popup/seconds_clock.h"
#include "raster/canvas.h"
#include "raster/paint.h"

namespace {

constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

// Glyph g: pixels lit where a simple hash says so (about half), in one of
// four palette greys and white; the rest transparent (255).
void write_bench_font() {
  std::string bytes;
  for (int g = 0; g < FONT_GLYPH_COUNT; g++) {
    bytes += char(7);
    bytes += char(14);
    for (int i = 0; i < 7 * 14; i++) {
      const unsigned h = unsigned(g * 131 + i * 29) * 2654435761u;
      bytes += (h >> 28) < 8 ? char(7 + (h >> 24) % 9) : char(255);
    }
  }
  std::FILE* f = std::fopen(FONT_FILE_NAME, "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A scratch folder of its own, so that font.dat and prefs.txt of the
// caller's folder are neither read nor touched.
void enter_scratch_folder() {
  static bool done = false;
  if (done) return;
  char pattern[] = "/tmp/vantelo-bench-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  done = true;
}

struct Scene {
  PopupLoop loop{};
  int in_x = 0;
  int in_y = 0;
};

// Start-up on the simulated screen, one first pass (which reads the absent
// preferences), and the pointer placed for the kind of pass wanted.
void set_up(Scene* scene) {
  enter_scratch_folder();
  if (canvas.bytes_per_pixel) canvas_close(0);
  font_store_reset();
  seconds_clock_reset();
  platform_sim_install();
  platform_sim_set_counter(5000000, 1);
  platform_sim_set_screen(kScreenW, kScreenH, 32, 0);
  platform_sim_set_work_area(PlatformRect{0, 0, kScreenW, kScreenH - 40});
  platform_sim_set_checking(0);
  write_bench_font();
  popup_startup(&scene->loop);
  const PlatformRect box = popup_place_box(3, PlatformRect{0, 0, kScreenW, kScreenH - 40},
                                           scene->loop.popup_width, scene->loop.popup_height);
  // Band 0 (the uptime), left of the close strip.
  scene->in_x = box.right - 20;
  scene->in_y = box.top + 5;
  platform_sim_set_pointer(10, 10);
  popup_pass(&scene->loop);
  scene->loop.next_prefs_refresh = INFINITY;
}

void tear_down(Scene* scene) {
  popup_shutdown(&scene->loop);
  platform_install(nullptr);
}

// --- whole passes ---------------------------------------------------------------

void BM_hidden_pass(benchmark::State& state) {
  Scene scene;
  set_up(&scene);
  for (auto _ : state) benchmark::DoNotOptimize(popup_pass(&scene.loop));
  if (scene.loop.screen.on) state.SkipWithError("the popup came up");
  tear_down(&scene);
}

void BM_appearing_pass(benchmark::State& state) {
  Scene scene;
  set_up(&scene);
  platform_sim_set_pointer(scene.in_x, scene.in_y);
  for (auto _ : state) {
    if (popup_pass(&scene.loop) != POPUP_PASS_APPEARING) state.SkipWithError("not an appearing pass");
    // Forget the popup without taking it away, so the next pass appears again.
    std::free(scene.loop.screen.desktop);
    scene.loop.screen = PopupOnScreen{};
    save_under_forget();
  }
  tear_down(&scene);
}

void BM_showing_pass(benchmark::State& state) {
  Scene scene;
  set_up(&scene);
  platform_sim_set_pointer(scene.in_x, scene.in_y);
  popup_pass(&scene.loop);
  for (auto _ : state) {
    if (popup_pass(&scene.loop) != POPUP_PASS_SHOWING) state.SkipWithError("not a showing pass");
  }
  tear_down(&scene);
}

// --- the essential work of each --------------------------------------------------

// 3 bytes of each 32-bit screen pixel, the fourth left alone.
void copy_box_from_screen(uint8_t* to, const uint8_t* screen, int pitch, int w, int h) {
  for (int y = 0; y < h; y++) {
    const uint8_t* from = screen + size_t(y) * pitch;
    for (int x = 0; x < w; x++, to += 3, from += 4) std::memcpy(to, from, 3);
  }
}

void copy_box_to_screen(uint8_t* screen, int pitch, const uint8_t* from, int w, int h) {
  for (int y = 0; y < h; y++) {
    uint8_t* to = screen + size_t(y) * pitch;
    for (int x = 0; x < w; x++, to += 4, from += 3) std::memcpy(to, from, 3);
  }
}

void BM_hidden_essentials(benchmark::State& state) {
  Scene scene;
  set_up(&scene);
  PlatformRect work;
  platform_work_area(&work);
  for (auto _ : state) {
    benchmark::DoNotOptimize(SecondsClock());
    int px, py;
    platform_pointer_position(&px, &py);
    const PlatformRect box = popup_place_box(3, work, scene.loop.popup_width, scene.loop.popup_height);
    benchmark::DoNotOptimize(popup_in_hot_region(3, box, px, py));
  }
  tear_down(&scene);
}

// The box's screen address, and a buffer for saved pixels.
struct Essentials {
  uint8_t* box_on_screen;
  int pitch;
  std::vector<uint8_t> saved;
};

Essentials essentials_for(const Scene& scene) {
  const PlatformRect box = popup_place_box(3, PlatformRect{0, 0, kScreenW, kScreenH - 40},
                                           scene.loop.popup_width, scene.loop.popup_height);
  Essentials e;
  e.pitch = platform_sim_screen_pitch();
  e.box_on_screen = platform_sim_screen() + size_t(box.top) * e.pitch + size_t(box.left) * 4;
  e.saved.resize(size_t(scene.loop.popup_width) * scene.loop.popup_height * 3);
  return e;
}

void showing_essentials(const Scene& scene, Essentials& e, const char* text) {
  const int w = scene.loop.popup_width;
  const int h = scene.loop.popup_height;
  std::memcpy(canvas.draw_plane, e.saved.data(), e.saved.size());
  draw_text(3, 3, 0, text, 0x80FFC0);
  copy_box_to_screen(e.box_on_screen, e.pitch, canvas.draw_plane, w, h);
}

void BM_appearing_essentials(benchmark::State& state) {
  Scene scene;
  set_up(&scene);
  Essentials e = essentials_for(scene);
  set_paint_mode(PAINT_LIGHTEN);
  for (auto _ : state) {
    copy_box_from_screen(e.saved.data(), e.box_on_screen, e.pitch, scene.loop.popup_width, scene.loop.popup_height);
    showing_essentials(scene, e, "0:00:05.000");
    benchmark::ClobberMemory();
  }
  tear_down(&scene);
}

void BM_showing_essentials(benchmark::State& state) {
  Scene scene;
  set_up(&scene);
  Essentials e = essentials_for(scene);
  copy_box_from_screen(e.saved.data(), e.box_on_screen, e.pitch, scene.loop.popup_width, scene.loop.popup_height);
  set_paint_mode(PAINT_LIGHTEN);
  for (auto _ : state) {
    showing_essentials(scene, e, "0:00:05.000");
    benchmark::ClobberMemory();
  }
  tear_down(&scene);
}

BENCHMARK(BM_hidden_pass);
BENCHMARK(BM_hidden_essentials);
BENCHMARK(BM_appearing_pass);
BENCHMARK(BM_appearing_essentials);
BENCHMARK(BM_showing_pass);
BENCHMARK(BM_showing_essentials);

}  // namespace

BENCHMARK_MAIN();
