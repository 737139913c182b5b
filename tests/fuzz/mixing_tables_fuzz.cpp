// Fuzz target for the mixing table cache reader: any bytes as crarray.cgf,
// read with no canvas open, so that a cache that does not count is left
// alone rather than replaced by tables built at great cost; a complete cache
// is read once more on a 1-byte canvas.
//
// A file of at least the cache size fills multiply and screen tables from
// its first bytes, in the cache layout; a shorter one leaves all three tables
// zero-filled. Either way the file is not touched.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "font/mixing_tables.h"
#include "fuzz_check.h"
#include "raster/canvas.h"

namespace {

std::vector<uint8_t> read_file(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path, "rb");
  if (!file) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}

}  // namespace

namespace {

// Prepares the tables afresh at the depth in force and checks them.
void prepare_and_check(const uint8_t* data, size_t size) {
  mixing_tables_reset();
  mixing_tables_prepare();
  FUZZ_CHECK(mixing_tables_ready == 1);

  bool complete = size >= size_t(MIXING_CACHE_SIZE);
  for (int a = 0; a < MIX_TABLE_ROW; a++) {
    for (int b = 0; b < MIX_TABLE_ROW; b++) {
      int low = a < b ? a : b, high = a < b ? b : a;
      uint8_t multiply = multiply_table[a + MIX_TABLE_ROW * b];
      uint8_t screen = screen_table[a + MIX_TABLE_ROW * b];
      if (complete) {
        FUZZ_CHECK(multiply == data[MIX_TABLE_ROW * low + high]);
        FUZZ_CHECK(screen == data[MIX_TABLE_ROW * (high + 1) + low]);
      } else {
        FUZZ_CHECK(multiply == 0 && screen == 0);
      }
    }
  }
  std::vector<uint8_t> after = read_file(MIXING_CACHE_PATH);
  FUZZ_CHECK(after.size() == size && (size == 0 || std::equal(after.begin(), after.end(), data)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(MIXING_CACHE_PATH, "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  FUZZ_CHECK(canvas.bytes_per_pixel == 0);
  prepare_and_check(data, size);
  for (int a = 0; a < MIX_TABLE_ROW; a++) FUZZ_CHECK(complement_table[a] == 0);
  if (size >= size_t(MIXING_CACHE_SIZE)) {
    // At depth 1 the cache is read the same way; only the complement is built.
    canvas_open(nullptr, 16, 16, "", 1, 0);
    prepare_and_check(data, size);
    canvas_close(0);
  }
  mixing_tables_reset();
  return 0;
}
