// Builds, reads and writes the 8-bit colour mixing tables.
#include "font/mixing_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/shapes.h"

int mixing_tables_ready;

// The canvas palette as fractions, one array per component.
struct FloatPalette {
  float red[256];
  float green[256];
  float blue[256];
};

static float distance(const FloatPalette& palette, int e, float red, float green, float blue) {
  double dr = double(red) - palette.red[e];
  double dg = double(green) - palette.green[e];
  double db = double(blue) - palette.blue[e];
  return float(dr * dr + dg * dg + db * db);
}

// Rounds 5 * component to the nearest cube step 0-5.
static int cube_step(float component) {
  double step = std::floor(5.0 * double(component) + 0.5);
  if (!(step >= 0.0)) return 0;  // also catches NaN
  if (step > 5.0) return 5;
  return int(step);
}

// Only 41 candidates: the base colours and greys one by one, the cube through
// its nearest point. Strict comparisons keep ties on the lower candidate.
static int nearest(const FloatPalette& palette, float red, float green, float blue) {
  float best = 1e6f;
  int best_index = 0;
  for (int e = 0; e < 40; e++) {
    float d = distance(palette, e, red, green, blue);
    if (d < best) {
      best = d;
      best_index = e;
    }
  }
  int cube = 40 + cube_step(red) + 6 * cube_step(green) + 36 * cube_step(blue);
  if (distance(palette, cube, red, green, blue) < best) best_index = cube;
  return best_index;
}

int palette_nearest(float red, float green, float blue) {
  FloatPalette palette;
  palette_to_floats(palette.red, palette.green, palette.blue);
  return nearest(palette, red, green, blue);
}

static void unpack_cache(const uint8_t* rows) {
  for (int a = 0; a < MIX_TABLE_ROW; a++) {
    for (int b = 0; b < MIX_TABLE_ROW; b++) {
      int lo = a < b ? a : b;
      int hi = a < b ? b : a;
      multiply_table[a + MIX_TABLE_ROW * b] = rows[MIX_TABLE_ROW * lo + hi];
      screen_table[a + MIX_TABLE_ROW * b] = rows[MIX_TABLE_ROW * (hi + 1) + lo];
    }
  }
}

// Reads a complete cache into rows; 0 when the file is missing, short or
// not a regular file (a FIFO would block the open, a device never ends).
static int read_cache(uint8_t* rows) {
  FILE* file = platform_open_regular_file(MIXING_CACHE_PATH, "rb");
  if (!file) return 0;
  size_t got = std::fread(rows, 1, MIXING_CACHE_SIZE, file);
  std::fclose(file);
  return got == size_t(MIXING_CACHE_SIZE);
}

static void write_cache(const uint8_t* rows) {
  FILE* file = platform_open_regular_file(MIXING_CACHE_PATH, "wb");
  if (!file) return;
  std::fwrite(rows, 1, MIXING_CACHE_SIZE, file);
  std::fclose(file);
}

// A bar across the middle row: grey 42 for the whole width, 45 for the part
// done. Row i holds i + 1 pairs, so the work done grows with i squared.
static void draw_progress(int i) {
  float h = float(canvas.height / 2);
  float done = float(double(canvas.width) * i * i / (255.0 * 255.0));
  draw_line(0.0f, h, float(canvas.width - 1), h, 42);
  draw_line(0.0f, h, done, h, 45);
  canvas_present_and_clear(0);
}

// Fills both large tables and the cache rows over one triangle, mirroring.
static void build_tables(const FloatPalette& p, uint8_t* rows) {
  uint32_t last_update = platform_tick_count();
  for (int i = 0; i < MIX_TABLE_ROW; i++) {
    for (int j = 0; j <= i; j++) {
      float mr = p.red[i] * p.red[j];
      float mg = p.green[i] * p.green[j];
      float mb = p.blue[i] * p.blue[j];
      uint8_t product = uint8_t(nearest(p, mr, mg, mb));
      multiply_table[i + MIX_TABLE_ROW * j] = product;
      multiply_table[j + MIX_TABLE_ROW * i] = product;
      rows[MIX_TABLE_ROW * j + i] = product;

      float sr = 1.0f - (1.0f - p.red[i]) * (1.0f - p.red[j]);
      float sg = 1.0f - (1.0f - p.green[i]) * (1.0f - p.green[j]);
      float sb = 1.0f - (1.0f - p.blue[i]) * (1.0f - p.blue[j]);
      uint8_t screen = uint8_t(nearest(p, sr, sg, sb));
      screen_table[i + MIX_TABLE_ROW * j] = screen;
      screen_table[j + MIX_TABLE_ROW * i] = screen;
      rows[MIX_TABLE_ROW * (i + 1) + j] = screen;
    }
    // Unsigned difference: correct across the tick count's wrap.
    if (canvas.draw_plane && platform_tick_count() - last_update > 200u) {
      draw_progress(i);
      last_update = platform_tick_count();
    }
  }
}

void mixing_tables_prepare() {
  if (mixing_tables_ready) return;
  int depth_one = canvas.bytes_per_pixel == 1;
  FloatPalette palette;
  palette_to_floats(palette.red, palette.green, palette.blue);

  uint8_t* rows = static_cast<uint8_t*>(std::malloc(MIXING_CACHE_SIZE));
  if (read_cache(rows)) {
    unpack_cache(rows);
  } else if (depth_one) {
    build_tables(palette, rows);
    // The cache does not say which palette it was built for, and every
    // later run uses it: tables from any other palette (a 1-byte canvas
    // reached by canvas_resize keeps a blank one) stay in memory only.
    if (palette_is_standard()) write_cache(rows);
  }
  std::free(rows);

  if (depth_one) {
    for (int a = 0; a < MIX_TABLE_ROW; a++)
      complement_table[a] = uint8_t(
          nearest(palette, 1.0f - palette.red[a], 1.0f - palette.green[a], 1.0f - palette.blue[a]));
  }
  mixing_tables_ready = 1;
  mix_tables_changed();
}

void mixing_tables_reset() {
  mixing_tables_ready = 0;
  std::memset(multiply_table, 0, sizeof multiply_table);
  std::memset(screen_table, 0, sizeof screen_table);
  std::memset(complement_table, 0, sizeof complement_table);
  mix_tables_changed();
}
