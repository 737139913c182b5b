// Shared set-up for the main-loop tests: a simulated screen with a taskbar,
// set clocks, no files, and a loop started on demand. Every pass is checked
// by the simulated backend for writes outside the locked rectangle or outside
// a lock; the fixture fails the test on the first such finding.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/font_store.h"
#include "platform/sim.h"
#include "popup/popup.h"
#include "popup/readings.h"
#include "popup/scale.h"
#include "popup/seconds_clock.h"
#include "prefs/prefs.h"
#include "raster/canvas.h"

constexpr char BLEND_KEY[] = "Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed)";
constexpr char CORNER_KEY[] = "Corner number (hint- look at NumPad)";
constexpr char BACKGROUND_KEY[] = "Background colour (RRGGBB)";

inline std::string read_text_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text_file(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline bool file_exists(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Runs `vantelo --box AREA` and gives what it printed on standard output;
// `status` takes its exit code.
inline std::string box_option_output(const char* area, int* status) {
  char name[] = "vantelo";
  char option[] = "--box";
  std::string area_text = area;
  char* argv[] = {name, option, area_text.data(), nullptr};
  ::testing::internal::CaptureStdout();
  *status = popup_main(3, argv);
  return ::testing::internal::GetCapturedStdout();
}

// A font.dat whose one glyph is 1 pixel wide and `height` high (the other
// 511 glyphs are placeholders), so that the box is height + 6 high.
inline void write_font_of_height(int height) {
  std::string bytes;
  bytes += char(1);
  bytes += char(height);
  bytes += std::string(size_t(height), char(15));
  write_text_file(FONT_FILE_NAME, bytes);
}

inline void fresh_libraries() {
  if (canvas.bytes_per_pixel) canvas_close(0);
  font_store_reset();
  seconds_clock_reset();
  readings_reset();
  for (const char* name : {PREFS_FILE_NAME, FONT_FILE_NAME, PHT_EXPORT_FILE_NAME}) std::remove(name);
  for (int percent : FONT_SCALES) std::remove(("font-" + std::to_string(percent) + ".dat").c_str());
}

struct PopupScreen : ::testing::Test {
  // Screen 400 x 300 with a 40-pixel taskbar at the bottom.
  static constexpr int SCREEN_W = 400;
  static constexpr int SCREEN_H = 300;
  static constexpr int TASKBAR = 40;

  PopupLoop loop{};
  bool started = false;

  void SetUp() override {
    fresh_libraries();
    platform_sim_install();
    set_uptime(5.0);
    use_screen(32, SCREEN_W * 4 + 12);
  }

  void TearDown() override {
    if (started) popup_shutdown(&loop);
    EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
    EXPECT_EQ(platform_sim_calls()->surfaces_open, 0);
    fresh_libraries();
    platform_install(nullptr);
    platform_install_display(nullptr);
  }

  static inline int screen_bits = 32;

  static void use_screen(int bits, int pitch) {
    screen_bits = bits;
    ASSERT_EQ(platform_sim_set_screen(SCREEN_W, SCREEN_H, bits, pitch), 1);
    platform_sim_set_work_area(PlatformRect{0, 0, SCREEN_W, SCREEN_H - TASKBAR});
  }

  // The counter runs at 1 MHz.
  static void set_uptime(double seconds) { platform_sim_set_counter(uint64_t(seconds * 1e6 + 0.5), 1); }
  static double uptime() { return double(SecondsClock()); }

  void start() {
    popup_startup(&loop);
    started = true;
  }

  // One pass with the pointer at (px, py); fails the test on the first
  // write the backend did not allow.
  PopupPassKind pass(int px, int py) {
    platform_sim_set_pointer(px, py);
    PopupPassKind kind = popup_pass(&loop);
    EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
    EXPECT_EQ(platform_sim_calls()->surfaces_open, 0);
    EXPECT_EQ(platform_sim_calls()->locked, 0);
    return kind;
  }

  static std::vector<uint8_t> screen() {
    const uint8_t* p = platform_sim_screen();
    return std::vector<uint8_t>(p, p + size_t(platform_sim_screen_pitch()) * SCREEN_H);
  }

  // The 0xRRGGBB colour of a screen pixel.
  static int pixel(int x, int y) {
    const uint8_t* p =
        platform_sim_screen() + size_t(y) * platform_sim_screen_pitch() + size_t(x) * (screen_bits / 8);
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }

  // Screen pixels of a rectangle as 0xRRGGBB values, row by row.
  static std::vector<int> pixels_of(PlatformRect r) {
    std::vector<int> out;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) out.push_back(pixel(x, y));
    return out;
  }

  static void write_prefs(const std::string& lines) { write_text_file(PREFS_FILE_NAME, lines); }

  // The box the loop places for the corner in the current work area.
  PlatformRect box_for(uint32_t corner) const {
    return popup_place_box(corner, PlatformRect{0, 0, SCREEN_W, SCREEN_H - TASKBAR}, loop.popup_width,
                           loop.popup_height);
  }
};

// A font.dat (or another font file) of 512 equal glyphs, w x h pixels of one
// palette index.
inline void write_uniform_font(int w, int h, int index, const char* name = FONT_FILE_NAME) {
  std::string bytes;
  for (int g = 0; g < FONT_GLYPH_COUNT; g++) {
    bytes += char(w);
    bytes += char(h);
    bytes += std::string(size_t(w) * h, char(index));
  }
  write_text_file(name, bytes);
}
