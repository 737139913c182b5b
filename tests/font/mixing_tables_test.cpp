// The 8-bit colour mixing tables: named entries, symmetry, the cache file
// layout, once-per-run preparation and the progress line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "font_fixture.h"
#include "raster/colour.h"
#include "tests/common/nonregular_files.h"

namespace {

using MixingTables = FontEngine;

int multiply_at(int a, int b) { return multiply_table[a + MIX_TABLE_ROW * b]; }
int screen_at(int a, int b) { return screen_table[a + MIX_TABLE_ROW * b]; }

bool tables_all_zero() {
  auto zero = [](uint8_t v) { return v == 0; };
  return std::all_of(multiply_table, multiply_table + MIX_TABLE_SIZE, zero) &&
         std::all_of(screen_table, screen_table + MIX_TABLE_SIZE, zero) &&
         std::all_of(complement_table, complement_table + MIX_TABLE_ROW, zero);
}

// Byte (r, c) of a cache file as the tables say it must be.
int expected_cache_byte(int r, int c) { return r <= c ? multiply_at(r, c) : screen_at(r - 1, c); }

TEST_F(MixingTables, NamedEntriesWithTheStandardPalette) {
  open_canvas(1);
  mixing_tables_prepare();
  struct Case {
    const char* name;
    const uint8_t* table;
    int a, b, expected;
  };
  const Case cases[] = {
      {"multiply white, white", multiply_table, 15, 15, 15},
      {"multiply white, black", multiply_table, 15, 0, 0},
      {"multiply red, white", multiply_table, 12, 15, 12},
      {"multiply cube red, cube red ties to base red", multiply_table, 45, 45, 12},
      {"multiply black, black is 0, not 8, 16 or 40", multiply_table, 0, 0, 0},
      {"screen black, black", screen_table, 0, 0, 0},
      {"screen white, black", screen_table, 15, 0, 15},
      {"screen grey 7, grey 7 gives grey 33", screen_table, 7, 7, 33},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[c.a + MIX_TABLE_ROW * c.b], c.expected) << c.name;
    EXPECT_EQ(c.table[c.b + MIX_TABLE_ROW * c.a], c.expected) << c.name << " (swapped)";
  }
  EXPECT_EQ(complement_table[0], 15);
  EXPECT_EQ(complement_table[15], 0);
  EXPECT_EQ(mixing_tables_ready, 1);
}

TEST_F(MixingTables, NearestColourSearch) {
  open_canvas(1);
  struct Case {
    const char* name;
    float red, green, blue;
    int expected;
  };
  const Case cases[] = {
      {"exact base colour", 128 / 256.0f, 0, 128 / 256.0f, 5},
      {"exact grey", 187 / 256.0f, 187 / 256.0f, 187 / 256.0f, 33},
      {"cube point beats every base colour", 0.2f, 0.4f, 0.6f, 40 + 1 + 12 + 108},
      {"black ties to index 0", 0, 0, 0, 0},
      {"far above 1 clamps to the cube edge", 100.0f, 0, 0, 12},
      {"far below 0 clamps to the cube edge", -100.0f, -100.0f, -100.0f, 0},
      {"not a number stays inside the palette", NAN, NAN, NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(palette_nearest(c.red, c.green, c.blue), c.expected) << c.name;
}

TEST_F(MixingTables, DistanceIsRoundedToSinglePrecisionBeforeComparing) {
  open_canvas(1);
  // Every candidate white except 2 (black) and 3 (red 1/256): near
  // (1/512, 0.5, 0.5) those two are the nearest, cube point included.
  for (int e = 0; e < 256; e++) set_palette_entry(uint8_t(e), 255, 255, 255);
  set_palette_entry(2, 0, 0, 0);
  set_palette_entry(3, 1, 0, 0);
  const float half_way = 1.0f / 512;
  struct Case {
    const char* name;
    float red;
    int expected;
  };
  const Case cases[] = {
      // In double, 3 is nearer by 2^-40 out of 0.5, which single precision
      // cannot hold: a tie, so the lower index.
      {"a hair nearer 3 ties and goes to 2", std::nextafter(half_way, 1.0f), 2},
      {"exactly half way goes to 2", half_way, 2},
      {"clearly nearer 3", 0.003f, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(palette_nearest(c.red, 0.5f, 0.5f), c.expected) << c.name;
}

// The nearest-colour search as written down: double sums rounded to single
// precision, strict comparisons, the cube through its nearest point.
int reference_nearest(const float palette[256][3], const float colour[3]) {
  auto distance = [&](int e) {
    double sum = 0;
    for (int k = 0; k < 3; k++) sum += (double(colour[k]) - palette[e][k]) * (double(colour[k]) - palette[e][k]);
    return float(sum);
  };
  float best = 1e6f;
  int index = 0;
  for (int e = 0; e < 40; e++) {
    if (distance(e) < best) {
      best = distance(e);
      index = e;
    }
  }
  int steps[3];
  for (int k = 0; k < 3; k++) steps[k] = int(std::floor(5.0 * colour[k] + 0.5));
  int cube = 40 + steps[0] + 6 * steps[1] + 36 * steps[2];
  return distance(cube) < best ? cube : index;
}

TEST_F(MixingTables, BuiltTablesMatchThePlainSearchOnAScrambledPalette) {
  // Random palette bytes, so that a swapped component, a transposed index or
  // a table read from fixed colours instead of the canvas palette shows.
  open_canvas(1);
  std::mt19937 random(5301);
  for (int e = 0; e < 256; e++) set_palette_entry(uint8_t(e), uint8_t(random()), uint8_t(random()), uint8_t(random()));
  float palette[256][3];
  for (int e = 0; e < 256; e++) {
    palette[e][0] = canvas.palette[e].red / 256.0f;
    palette[e][1] = canvas.palette[e].green / 256.0f;
    palette[e][2] = canvas.palette[e].blue / 256.0f;
  }
  mixing_tables_prepare();
  for (int a = 0; a < MIX_TABLE_ROW; a++) {
    float complement[3];
    for (int k = 0; k < 3; k++) complement[k] = 1.0f - palette[a][k];
    ASSERT_EQ(complement_table[a], reference_nearest(palette, complement)) << a;
    for (int b = 0; b < MIX_TABLE_ROW; b++) {
      float product[3], screen[3];
      for (int k = 0; k < 3; k++) {
        product[k] = palette[a][k] * palette[b][k];
        screen[k] = 1.0f - (1.0f - palette[a][k]) * (1.0f - palette[b][k]);
      }
      ASSERT_EQ(multiply_at(a, b), reference_nearest(palette, product)) << a << ", " << b;
      ASSERT_EQ(screen_at(a, b), reference_nearest(palette, screen)) << a << ", " << b;
    }
  }
}

TEST_F(MixingTables, BuildIsSymmetricAndCachedInTheTwoTriangleLayout) {
  open_canvas(1);
  mixing_tables_prepare();
  for (int a = 0; a < MIX_TABLE_ROW; a++) {
    for (int b = 0; b < a; b++) {
      ASSERT_EQ(multiply_at(a, b), multiply_at(b, a)) << a << ", " << b;
      ASSERT_EQ(screen_at(a, b), screen_at(b, a)) << a << ", " << b;
    }
  }
  std::vector<uint8_t> cache = file_bytes(MIXING_CACHE_PATH);
  ASSERT_EQ(cache.size(), 65280u);
  for (int r = 0; r < MIXING_CACHE_ROWS; r++)
    for (int c = 0; c < MIX_TABLE_ROW; c++)
      ASSERT_EQ(cache[size_t(MIX_TABLE_ROW * r + c)], expected_cache_byte(r, c)) << "row " << r << " col " << c;

  // Read back at a depth that cannot build: the two large tables return whole.
  std::vector<uint8_t> multiply(multiply_table, multiply_table + MIX_TABLE_SIZE);
  std::vector<uint8_t> screen(screen_table, screen_table + MIX_TABLE_SIZE);
  canvas_close(0);
  mixing_tables_reset();
  open_canvas(3);
  mixing_tables_prepare();
  EXPECT_TRUE(std::equal(multiply.begin(), multiply.end(), multiply_table));
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), screen_table));
  EXPECT_TRUE(std::all_of(complement_table, complement_table + MIX_TABLE_ROW, [](uint8_t v) { return v == 0; }))
      << "the complement table is not cached";
}

TEST_F(MixingTables, CacheIsReadAtAnyDepthAndTrailingBytesIgnored) {
  // A pattern that differs at every position, so a transposed or shifted read
  // shows; one extra byte at the end must not matter.
  std::vector<uint8_t> pattern(MIXING_CACHE_SIZE + 1);
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = uint8_t((i * 7 + i / 255) % 251);
  write_file(MIXING_CACHE_PATH, pattern);
  mixing_tables_prepare();  // no canvas at all
  for (int a = 0; a < MIX_TABLE_ROW; a++) {
    for (int b = 0; b < MIX_TABLE_ROW; b++) {
      int lo = std::min(a, b), hi = std::max(a, b);
      ASSERT_EQ(multiply_at(a, b), pattern[size_t(MIX_TABLE_ROW * lo + hi)]) << a << ", " << b;
      ASSERT_EQ(screen_at(a, b), pattern[size_t(MIX_TABLE_ROW * (hi + 1) + lo)]) << a << ", " << b;
    }
  }
}

TEST_F(MixingTables, ShortCacheFileIsIgnored) {
  std::vector<uint8_t> short_file(MIXING_CACHE_SIZE - 1, 7);

  write_file(MIXING_CACHE_PATH, short_file);
  open_canvas(3);
  mixing_tables_prepare();
  EXPECT_EQ(mixing_tables_ready, 1);
  EXPECT_TRUE(tables_all_zero()) << "no byte of a short cache may reach the tables";
  EXPECT_EQ(file_bytes(MIXING_CACHE_PATH).size(), short_file.size()) << "left alone at depth 3";

  // At depth 1 the tables are built instead and the cache is replaced.
  canvas_close(0);
  mixing_tables_reset();
  open_canvas(1);
  mixing_tables_prepare();
  EXPECT_EQ(multiply_at(15, 15), 15);
  EXPECT_EQ(screen_at(7, 7), 33);
  std::vector<uint8_t> cache = file_bytes(MIXING_CACHE_PATH);
  ASSERT_EQ(cache.size(), 65280u);
  EXPECT_EQ(cache[size_t(MIX_TABLE_ROW * 7 + 7)], multiply_at(7, 7));
  EXPECT_EQ(cache[size_t(MIX_TABLE_ROW * 8 + 7)], 33);
}

TEST_F(MixingTables, UnwritableCacheStillGivesTables) {
  // A folder in the cache's place can be neither read as a cache nor replaced.
  ASSERT_TRUE(std::filesystem::create_directory(MIXING_CACHE_PATH));
  open_canvas(1);
  mixing_tables_prepare();
  EXPECT_EQ(multiply_at(12, 15), 12);
  EXPECT_EQ(screen_at(15, 0), 15);
  EXPECT_EQ(complement_table[0], 15);
  EXPECT_TRUE(std::filesystem::is_directory(MIXING_CACHE_PATH));  // removed by the fixture
}

// Tables built from any palette but the standard one are used, not cached:
// the cache does not say which palette it holds, and later runs trust it.
TEST_F(MixingTables, TablesOfAnotherPaletteAreNotCached) {
  // A 1-byte canvas reached by resizing a 3-byte one keeps the blank palette.
  open_canvas(3);
  canvas_resize(100, 20, 1);
  mixing_tables_prepare();
  EXPECT_EQ(multiply_at(15, 15), 0) << "every colour is black";
  EXPECT_EQ(file_bytes(MIXING_CACHE_PATH).size(), 0u) << "no cache may be written";
  canvas_close(0);

  // One changed entry is enough to keep the tables out of the cache.
  mixing_tables_reset();
  open_canvas(1);
  set_palette_entry(200, 1, 2, 3);
  mixing_tables_prepare();
  EXPECT_EQ(file_bytes(MIXING_CACHE_PATH).size(), 0u);
  canvas_close(0);

  // The standard palette is cached as before.
  mixing_tables_reset();
  open_canvas(1);
  mixing_tables_prepare();
  EXPECT_EQ(file_bytes(MIXING_CACHE_PATH).size(), 65280u);
}

// A FIFO in the cache's place would block the open for ever (reading, and
// writing with no reader), a device never ends: the tables are built all
// the same and nothing is written there.
TEST_F(MixingTables, SpecialFileAsCacheIsNeitherReadNorWritten) {
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make(MIXING_CACHE_PATH));
    EXPECT_RETURNS_IN_TIME({
      open_canvas(1);
      mixing_tables_prepare();
      EXPECT_EQ(multiply_at(12, 15), 12);
      EXPECT_EQ(screen_at(15, 0), 15);
    });
  }
  std::remove(MIXING_CACHE_PATH);
}

TEST_F(MixingTables, SecondPrepareDoesNothing) {
  open_canvas(3);
  mixing_tables_prepare();  // no file, depth 3: nothing to do but remember it ran
  EXPECT_EQ(mixing_tables_ready, 1);
  canvas_close(0);
  open_canvas(1);
  mixing_tables_prepare();
  EXPECT_TRUE(tables_all_zero());
  EXPECT_TRUE(file_bytes(MIXING_CACHE_PATH).empty()) << "no cache may be written";
}

// A tick count that moves 150 ms every time it is read.
uint32_t stepping_ticks;
int tick_reads;
uint32_t stepping_tick_count() {
  tick_reads++;
  stepping_ticks += 150;
  return stepping_ticks;
}

PlatformServices stepping_services;
void install_stepping_ticks() {
  stepping_services = *platform_services();
  stepping_services.tick_count = stepping_tick_count;
  stepping_ticks = 0;
  tick_reads = 0;
  platform_install(&stepping_services);
}

TEST_F(MixingTables, ProgressLineIsPacedByTheTickCount) {
  install_stepping_ticks();
  open_canvas(1);
  mixing_tables_prepare();

  // Reads: 1 at the start, 1 after each of the 255 rows, 1 after each update.
  // An update needs more than 200 ms since the last one, i.e. two row reads
  // (300 ms), so rows 1, 3, ..., 253 draw: 127 updates.
  EXPECT_EQ(tick_reads, 1 + 255 + 127);

  // The display keeps the last update (row 253): grey 42 across, 45 for the
  // part done, 100 * 253^2 / 255^2 = 98.4, on the middle row only. The line
  // steps x from 0 while x <= 98.4, so column 98 is done (a divisor of 256^2
  // would end at 97.7) and only column 99 stays grey.
  const int h = 10;
  for (int y = 0; y < canvas.height; y++) {
    for (int x = 0; x < canvas.width; x++) {
      int value = canvas.display_plane[y * canvas.display_pitch + x];
      if (y != h) {
        ASSERT_EQ(value, 0) << x << ", " << y;
      } else {
        ASSERT_EQ(value, x <= 98 ? 45 : 42) << x;
      }
    }
  }
  for (int i = 0; i < canvas.height * canvas.draw_pitch; i++) ASSERT_EQ(canvas.draw_plane[i], 0) << "cleared";
}

TEST_F(MixingTables, NoProgressLineWithoutADrawPlane) {
  open_canvas(1);
  uint8_t* draw_plane = canvas.draw_plane;
  canvas.draw_plane = nullptr;
  install_stepping_ticks();  // time enough for many updates
  mixing_tables_prepare();
  canvas.draw_plane = draw_plane;
  EXPECT_EQ(multiply_at(15, 15), 15) << "the tables are built all the same";
  for (int i = 0; i < canvas.height * canvas.display_pitch; i++) ASSERT_EQ(canvas.display_plane[i], 0);
}

}  // namespace
