// Shared set-up for the font engine tests: every case starts from a fresh run
// (no canvas, empty store, unprepared mixing tables, no cache file, simulated
// clocks) and leaves none of its state behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/font_store.h"
#include "font/mixing_tables.h"
#include "platform/sim.h"
#include "raster/canvas.h"

inline void font_engine_fresh_run() {
  font_store_reset();
  mixing_tables_reset();
  if (canvas.bytes_per_pixel) canvas_close(0);
  platform_sim_install();
  // A file or an empty folder (std::remove takes no folder on Windows).
  std::error_code ignored;
  std::filesystem::remove(MIXING_CACHE_PATH, ignored);
}

class FontEngine : public ::testing::Test {
 protected:
  void SetUp() override { font_engine_fresh_run(); }
  void TearDown() override {
    font_engine_fresh_run();
    platform_install(nullptr);
  }
  // A canvas of the given depth, 100 x 20, without a background plane.
  static void open_canvas(int depth) { canvas_open(nullptr, 100, 20, "font tests", depth, 0); }
};

inline std::vector<uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
