// BMP screenshots and JASC palette files of the canvas.
#include "raster/export.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/regular_file.h"
#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/shapes.h"

static const int BMP_HEADER_SIZE = 54;
static const int BMP_PALETTE_SIZE = 1024;

static void put_u16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

static void put_u32(uint8_t* at, uint32_t value) {
  put_u16(at, value & 0xFFFF);
  put_u16(at + 2, value >> 16);
}

// One pixel's bytes as the file stores them: the index on 1-byte canvases,
// blue, green, red otherwise. Columns and rows are 64-bit so that a rectangle
// reaching past the int range reads as outside the clip rectangle (-1, which
// becomes 0xFF bytes) instead of overflowing.
static void read_pixel(int64_t column, int64_t row, int out_bytes, uint8_t* out) {
  int value = -1;
  if (column >= INT32_MIN && column <= INT32_MAX && row >= INT32_MIN && row <= INT32_MAX)
    value = get_pixel(int(column), int(row));
  out[0] = uint8_t(value);
  if (out_bytes == 3) {
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
  }
}

// Writes one row of w pixels and its zero padding through a small buffer,
// so that a wide row needs no allocation of its own.
static void write_row(FILE* file, int64_t x, int64_t row, int w, int out_bytes, int padding) {
  uint8_t chunk[3 * 512];
  size_t used = 0;
  for (int i = 0; i < w; i++) {
    read_pixel(x + i, row, out_bytes, chunk + used);
    used += size_t(out_bytes);
    if (used + 3 > sizeof chunk) {
      std::fwrite(chunk, 1, used, file);
      used = 0;
    }
  }
  std::memset(chunk + used, 0, size_t(padding));
  std::fwrite(chunk, 1, used + size_t(padding), file);
}

// Progress bar on the canvas's bottom row: cleared to colour 0, then white
// from column 0 to n * width / h, and shown.
static void draw_progress(int64_t rows_written, int h) {
  const float row = float(canvas.height - 1);
  const int white = canvas.bytes_per_pixel == 1 ? 15 : 0xFFFFFF;
  draw_line(0.0f, row, float(canvas.width - 1), row, 0);
  draw_line(0.0f, row, float(rows_written * canvas.width / h), row, white);
  canvas_present();
}

void write_screenshot_area(int x, int y, int w, int h, const char* path) {
  if (!path || w <= 0 || h <= 0 || !get_pixel) return;
  const int depth = canvas.bytes_per_pixel;
  if (depth != 1 && depth != 3 && depth != 4) return;
  const int out_bytes = depth == 1 ? 1 : 3;
  const int64_t row_size = (int64_t(w) * out_bytes + 3) / 4 * 4;
  const int padding = int(row_size - int64_t(w) * out_bytes);
  const int64_t data_offset = BMP_HEADER_SIZE + (depth == 1 ? BMP_PALETTE_SIZE : 0);
  // The file size must fit its 32-bit field; anything larger is refused whole.
  // Divided rather than multiplied: h * row_size can pass even 64 bits.
  if (row_size > int64_t(UINT32_MAX) - data_offset) return;
  if (h > (int64_t(UINT32_MAX) - data_offset) / row_size) return;
  const int64_t image_size = int64_t(h) * row_size;

  FILE* file = platform_open_regular_file(path, "wb");
  if (!file) return;

  uint8_t header[BMP_HEADER_SIZE] = {'B', 'M'};
  const uint32_t resolution = depth == 1 ? 3780 : 2834;
  put_u32(header + 2, uint32_t(data_offset + image_size));
  put_u32(header + 10, uint32_t(data_offset));
  put_u32(header + 14, 40);
  put_u32(header + 18, uint32_t(w));
  put_u32(header + 22, uint32_t(h));  // positive: rows stored bottom-up
  put_u16(header + 26, 1);
  put_u16(header + 28, depth == 1 ? 8 : 24);
  put_u32(header + 34, uint32_t(image_size));
  put_u32(header + 38, resolution);
  put_u32(header + 42, resolution);
  std::fwrite(header, 1, sizeof header, file);

  if (depth == 1) {
    // The fractions of palette_to_floats times 256 give the stored bytes back.
    float red[256], green[256], blue[256];
    palette_to_floats(red, green, blue);
    uint8_t palette[BMP_PALETTE_SIZE];
    for (int i = 0; i < 256; i++) {
      const float* components[3] = {&blue[i], &green[i], &red[i]};
      for (int c = 0; c < 3; c++) {
        float value = *components[c] * 256.0f;
        if (value > 255.0f) value = 255.0f;
        palette[i * 4 + c] = uint8_t(value);
      }
      palette[i * 4 + 3] = 0;
    }
    std::fwrite(palette, 1, sizeof palette, file);
  }

  int64_t rows_written = 0;
  for (int64_t row = int64_t(y) + h - 1; row >= y; row--) {
    write_row(file, x, row, w, out_bytes, padding);
    rows_written++;
    if (rows_written % 50 == 49) draw_progress(rows_written, h);
  }
  std::fclose(file);
}

void write_screenshot(const char* path) { write_screenshot_area(0, 0, canvas.width, canvas.height, path); }

void take_screenshot() {
  char name[32];
  const unsigned number = platform_tick_count() / 300u % 100000u;
  std::snprintf(name, sizeof name, "screenshot%05u.bmp", number);
  write_screenshot(name);
}

void write_palette(const char* path) {
  if (!path) return;
  FILE* file = platform_open_regular_file(path, "w");
  if (!file) return;
  std::fputs("JASC-PAL\n0100\n256\n", file);
  for (int i = 0; i < 256; i++)
    std::fprintf(file, "%d %d %d\n", canvas.palette[i].red, canvas.palette[i].green, canvas.palette[i].blue);
  std::fclose(file);
}
