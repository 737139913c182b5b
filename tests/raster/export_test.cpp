// BMP screenshots and JASC palettes. Pixels are checked through ImageMagick,
// an independent BMP decoder, besides the exact header and padding bytes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim.h"
#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/export.h"
#include "tests/raster/canvas_fixture.h"
#include "tests/common/nonregular_files.h"
#include "tests/common/text_mode.h"
#include "tests/common/windows_skip.h"

namespace {

const char* const DECODER = "/usr/bin/convert";

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

bool file_exists(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

// The image as ImageMagick decodes it: w * h RGB triplets, top row first.
std::vector<uint8_t> decode_rgb(const std::string& path) {
  std::vector<uint8_t> bytes;
  const std::string command = std::string(DECODER) + " 'bmp:" + path + "' -depth 8 rgb:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return bytes;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  pclose(pipe);
  return bytes;
}

// The test picture: a value per pixel that differs in every channel.
int pattern(int depth, int x, int y) {
  if (depth == 1) return (x * 3 + y * 17) & 0xFF;
  return ((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 ^ y * 29) & 0xFF) << 8 | ((x + y * 7) & 0xFF);
}

void draw_pattern() {
  for (int y = 0; y < canvas.height; y++)
    for (int x = 0; x < canvas.width; x++) put_pixel(x, y, pattern(canvas.bytes_per_pixel, x, y));
}

// The colour a decoder should show for canvas point (x, y): outside the
// canvas the file holds 0xFF bytes, that is white or palette entry 255.
uint32_t expected_rgb(int64_t x, int64_t y) {
  const bool inside = x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
  const int depth = canvas.bytes_per_pixel;
  if (depth == 1) {
    const PaletteEntry& p = canvas.palette[inside ? pattern(1, int(x), int(y)) : 255];
    return uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue;
  }
  return inside ? uint32_t(pattern(depth, int(x), int(y))) : 0xFFFFFFu;
}

// Compares the decoded rectangle with the pattern, pixel by pixel.
void expect_decoded(const std::string& path, int x, int y, int w, int h) {
  const std::vector<uint8_t> rgb = decode_rgb(path);
  ASSERT_EQ(rgb.size(), size_t(w) * h * 3) << path << ": the decoder could not read the file (is "
                                           << DECODER << " installed?)";
  int mismatches = 0;
  for (int row = 0; row < h; row++) {
    for (int column = 0; column < w; column++) {
      const uint8_t* p = &rgb[(size_t(row) * w + column) * 3];
      const uint32_t got = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      const uint32_t want = expected_rgb(int64_t(x) + column, int64_t(y) + row);
      if (got != want && mismatches++ < 5) {
        ADD_FAILURE() << path << ": pixel (" << column << ", " << row << ") decodes as 0x" << std::hex << got
                      << ", expected 0x" << want;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << path;
}

// Zero bytes after each row's pixels up to a multiple of 4.
void expect_zero_padding(const std::vector<uint8_t>& file, size_t offset, int w, int h, int pixel_bytes) {
  const size_t used = size_t(w) * pixel_bytes;
  const size_t row_size = (used + 3) / 4 * 4;
  for (int row = 0; row < h; row++)
    for (size_t i = used; i < row_size; i++)
      EXPECT_EQ(file[offset + row * row_size + i], 0) << "padding of file row " << row;
}

const uint8_t HEADER_24BIT_150X20[54] = {
    'B', 'M', 0x86, 0x23, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file 9094, data at 54
    40, 0, 0, 0, 150, 0, 0, 0, 20, 0, 0, 0, 1, 0, 24, 0,                // 150 x 20, 24 bits
    0, 0, 0, 0, 0x50, 0x23, 0, 0, 0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0,  // image 9040, 2834 ppm
    0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t HEADER_8BIT_150X20[54] = {
    'B', 'M', 0x16, 0x10, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0,          // file 4118, data at 1078
    40, 0, 0, 0, 150, 0, 0, 0, 20, 0, 0, 0, 1, 0, 8, 0,                 // 150 x 20, 8 bits
    0, 0, 0, 0, 0xE0, 0x0B, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0,  // image 3040, 3780 ppm
    0, 0, 0, 0, 0, 0, 0, 0};

struct ShotCase {
  const char* name;
  int depth;
  int x, y, w, h;
  size_t file_size;
  const uint8_t* header;  // exact first 54 bytes, or null to check sizes only
};

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

class ExportTest : public CanvasFixture {
 protected:
  void TearDown() override {
    CanvasFixture::TearDown();
    platform_install(nullptr);
  }
};

TEST_F(ExportTest, FilesMatchHeaderAndDecoder) {
  SKIP_ON_WINDOWS("decodes the files with ImageMagick, a program of the host");
  const ShotCase cases[] = {
      {"depth3_whole", 3, 0, 0, 150, 20, 9094, HEADER_24BIT_150X20},
      {"depth1_whole", 1, 0, 0, 150, 20, 4118, HEADER_8BIT_150X20},
      {"depth4_whole", 4, 0, 0, 150, 20, 9094, HEADER_24BIT_150X20},
      {"depth3_over_top_left", 3, -2, -3, 5, 8, 54 + 8 * 16, nullptr},
      {"depth1_over_bottom_right", 1, 147, 17, 6, 5, 1078 + 5 * 8, nullptr},
      {"depth4_over_right_edge", 4, 148, 4, 7, 3, 54 + 3 * 24, nullptr},
      {"depth4_wholly_outside", 4, 200, 50, 3, 2, 54 + 2 * 12, nullptr},
      {"depth3_single_pixel", 3, 5, 5, 1, 1, 58, nullptr},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fourth byte of 4-byte pixels keeps BACKGROUND; it must not reach
    // the file.
    open(150, 20, c.depth);
    if (c.depth == 1) {
      // A palette with distinct channels shows whether the file keeps the
      // blue, green, red order of its entries.
      for (int i = 0; i < 256; i++) set_palette_entry(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
    }
    draw_pattern();
    const std::string path = std::string(c.name) + ".bmp";
    std::remove(path.c_str());
    write_screenshot_area(c.x, c.y, c.w, c.h, path.c_str());

    const std::vector<uint8_t> file = read_file(path);
    ASSERT_EQ(file.size(), c.file_size);
    if (c.header) {
      EXPECT_EQ(0, std::memcmp(file.data(), c.header, 54)) << "header bytes";
    }
    const size_t offset = c.depth == 1 ? 1078 : 54;
    EXPECT_EQ(u32_at(file, 2), c.file_size);
    EXPECT_EQ(u32_at(file, 10), offset);
    EXPECT_EQ(u32_at(file, 18), uint32_t(c.w));
    EXPECT_EQ(u32_at(file, 22), uint32_t(c.h));
    EXPECT_EQ(u32_at(file, 34), c.file_size - offset);
    if (c.depth == 1) {
      for (int i = 0; i < 256; i++) {
        const uint8_t want[4] = {canvas.palette[i].blue, canvas.palette[i].green, canvas.palette[i].red, 0};
        EXPECT_EQ(0, std::memcmp(&file[54 + i * 4], want, 4)) << "palette entry " << i;
      }
    }
    expect_zero_padding(file, offset, c.w, c.h, c.depth == 1 ? 1 : 3);
    expect_decoded(path, c.x, c.y, c.w, c.h);
  }
}

// Rows go into the file bottom row first.
TEST_F(ExportTest, RowsAreStoredBottomUp) {
  open(4, 3, 3);
  canvas_clear(0);
  put_pixel(0, 2, 0x112233);  // bottom-left
  put_pixel(3, 0, 0x445566);  // top-right
  write_screenshot("order.bmp");
  const std::vector<uint8_t> file = read_file("order.bmp");
  ASSERT_EQ(file.size(), 54u + 3 * 12);
  const uint8_t first_row[12] = {0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t last_row[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x66, 0x55, 0x44};
  EXPECT_EQ(0, std::memcmp(&file[54], first_row, 12));
  EXPECT_EQ(0, std::memcmp(&file[54 + 24], last_row, 12));
}

struct ProgressCase {
  const char* name;
  int depth;
  int width, height;  // canvas
  int x, y, w, h;     // rectangle
  int white_columns;  // columns 0 .. n - 1 of the bottom row end white; -1: no bar
};

TEST_F(ExportTest, ProgressBarOnBottomRow) {
  SKIP_ON_WINDOWS("decodes the files with ImageMagick, a program of the host");
  const ProgressCase cases[] = {
      {"48_rows_no_bar", 3, 30, 48, 0, 0, 30, 48, -1},
      {"49_rows_full_bar", 3, 30, 49, 0, 0, 30, 49, 30},
      {"60_rows_bar_at_49", 1, 40, 60, 0, 0, 40, 60, 33},      // 49 * 40 / 60 = 32
      {"120_rows_bar_at_99", 4, 10, 120, 0, 0, 10, 120, 9},    // 99 * 10 / 120 = 8
      {"rectangle_above_bottom", 3, 10, 120, 0, 0, 10, 49, 10},  // 49 * 10 / 49 = 10, clipped
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.width, c.height, c.depth);
    draw_pattern();
    const std::vector<uint8_t> before = draw_bytes();
    const std::vector<uint8_t> display_before = display_bytes();
    const std::string path = std::string(c.name) + ".bmp";
    write_screenshot_area(c.x, c.y, c.w, c.h, path.c_str());

    // The file shows the picture as it was: the bar comes after the bottom row.
    expect_decoded(path, c.x, c.y, c.w, c.h);
    const int bottom = c.height - 1;
    for (int y = 0; y < bottom; y++)
      EXPECT_EQ(0, std::memcmp(canvas.draw_plane + y * canvas.draw_pitch, &before[y * canvas.draw_pitch],
                               size_t(canvas.draw_pitch)))
          << "row " << y << " changed";
    if (c.white_columns < 0) {
      EXPECT_EQ(draw_bytes(), before) << "canvas changed";
      EXPECT_EQ(display_bytes(), display_before) << "display presented";
    } else {
      const int white = c.depth == 1 ? 15 : 0xFFFFFF;
      for (int x = 0; x < c.width; x++)
        EXPECT_EQ(get_pixel(x, bottom), x < c.white_columns ? white : 0) << "bottom row column " << x;
      EXPECT_EQ(display_bytes(), draw_bytes()) << "not presented";
    }
  }
}

TEST_F(ExportTest, UncreatableFileLeavesCanvasAlone) {
  open(10, 60, 3);
  draw_pattern();
  const std::vector<uint8_t> before = draw_bytes();
  const std::vector<uint8_t> display_before = display_bytes();
  write_screenshot("no_such_folder/shot.bmp");
  write_palette("no_such_folder/palette.pal");
  EXPECT_FALSE(file_exists("no_such_folder/shot.bmp"));
  EXPECT_EQ(draw_bytes(), before);
  EXPECT_EQ(display_bytes(), display_before);
}

// A FIFO, a device or a folder at the path: the writers return at once and
// write nothing (a screenshot that was written would also leave its progress
// bar on the 60-row canvas).
TEST_F(ExportTest, SpecialFilesAreNotWrittenTo) {
  open(10, 60, 3);
  draw_pattern();
  const std::vector<uint8_t> before = draw_bytes();
  const struct {
    const char* path;
    void (*write)(const char* path);
  } writers[] = {{"special.bmp", write_screenshot}, {"special.pal", write_palette}};
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    for (const auto& writer : writers) {
      SCOPED_TRACE(std::string(special.kind) + " " + writer.path);
      ASSERT_TRUE(special.make(writer.path));
      EXPECT_RETURNS_IN_TIME({
        writer.write(writer.path);
        EXPECT_EQ(draw_bytes(), before);
      });
      EXPECT_TRUE(nonregular_files::still_special(writer.path));
      std::filesystem::remove(writer.path);
    }
  }
}

struct RefusedCase {
  const char* name;
  int x, y, w, h;
};

// Sizes of 0 or less, and files too big for the 32-bit size field (w * 3
// past the int range included), write nothing at all.
TEST_F(ExportTest, ImpossibleSizesWriteNothing) {
  const RefusedCase cases[] = {
      {"zero_width", 0, 0, 0, 5},           {"zero_height", 0, 0, 5, 0},
      {"negative_width", 0, 0, -5, 5},      {"negative_height", 0, 0, 5, -1},
      {"int_min_width", 0, 0, INT_MIN, 2},  {"width_times_3_overflows_int", 0, 0, INT_MAX, 2},
      {"file_past_4_gib", 0, 0, 1 << 30, 4}, {"height_times_row_past_4_gib", 0, 0, 1000, INT_MAX},
      // h * row size passes even 64 bits at 3 bytes a pixel: the check must not wrap.
      {"both_int_max", 0, 0, INT_MAX, INT_MAX},
  };
  for (int depth : {1, 3, 4}) {
    open(8, 8, depth);
    for (const RefusedCase& c : cases) {
      const std::string path = std::string("refused_") + c.name + ".bmp";
      std::remove(path.c_str());
      write_screenshot_area(c.x, c.y, c.w, c.h, path.c_str());
      EXPECT_FALSE(file_exists(path)) << c.name << " at depth " << depth;
    }
  }
  close_canvas();
  // A closed canvas has nothing to read.
  std::remove("closed.bmp");
  write_screenshot_area(0, 0, 4, 4, "closed.bmp");
  EXPECT_FALSE(file_exists("closed.bmp"));
}

// Rectangles reaching past the int range read as outside the clip rectangle.
TEST_F(ExportTest, FarCoordinatesReadAsOutside) {
  const RefusedCase cases[] = {
      {"right_of_int_max", INT_MAX - 1, 0, 4, 2},
      {"above_int_min", 0, INT_MIN, 2, 3},
      {"rows_past_int_max", INT_MIN, INT_MAX - 1, 3, 3},
  };
  open(8, 8, 3);
  draw_pattern();
  for (const RefusedCase& c : cases) {
    const std::string path = std::string("far_") + c.name + ".bmp";
    write_screenshot_area(c.x, c.y, c.w, c.h, path.c_str());
    const std::vector<uint8_t> file = read_file(path);
    const size_t row_size = (size_t(c.w) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + c.h * row_size) << c.name;
    for (int row = 0; row < c.h; row++)
      for (size_t i = 0; i < size_t(c.w) * 3; i++)
        EXPECT_EQ(file[54 + row * row_size + i], 0xFF) << c.name << " row " << row;
    expect_zero_padding(file, 54, c.w, c.h, 3);
  }
}

TEST_F(ExportTest, TakeScreenshotNamesByTickCount) {
  SKIP_ON_WINDOWS("decodes the files with ImageMagick, a program of the host");
  struct NameCase {
    uint32_t ticks;
    const char* name;
  };
  const NameCase cases[] = {
      {123456789u, "screenshot11522.bmp"},  // 123456789 / 300 = 411522
      {299u, "screenshot00000.bmp"},
      {30000000u, "screenshot00000.bmp"},   // 100000 wraps to 0
      {0xFFFFFFFFu, "screenshot16557.bmp"},  // unsigned: 14316557
  };
  open(150, 20, 3);
  draw_pattern();
  platform_sim_install();
  for (const NameCase& c : cases) {
    std::remove(c.name);
    platform_sim_set_tick_count(c.ticks);
    take_screenshot();
    EXPECT_EQ(read_file(c.name).size(), 9094u) << c.name;
  }
  expect_decoded("screenshot11522.bmp", 0, 0, 150, 20);
}

// The palette the canvas opens with, computed from its definition.
std::string default_palette_text() {
  std::string text = "JASC-PAL\n0100\n256\n";
  char line[32];
  for (int i = 0; i < 256; i++) {
    int r, g, b;
    if (i < 16) {
      const int level = (i & 8) ? 255 : 128;
      r = (i & 4) ? level : 0;
      g = (i & 2) ? level : 0;
      b = (i & 1) ? level : 0;
    } else if (i < 40) {
      r = g = b = (i - 16) * 11;
    } else {
      r = 51 * ((i - 40) % 6);
      g = 51 * ((i - 40) / 6 % 6);
      b = 51 * ((i - 40) / 36);
    }
    std::snprintf(line, sizeof line, "%d %d %d\n", r, g, b);
    text += line;
  }
  return text;
}

TEST_F(ExportTest, JascPaletteText) {
  open(150, 20, 1);
  write_palette("fresh.pal");
  const std::vector<uint8_t> fresh = read_file("fresh.pal");
  const std::string written(fresh.begin(), fresh.end());
  EXPECT_EQ(written, as_written(default_palette_text()));
  const std::string text = as_read(written);
  // Three header lines, then one line per entry.
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 259u);
  EXPECT_EQ(lines[3 + 15], "255 255 255");
  EXPECT_EQ(lines[3 + 8], "0 0 0");

  set_palette_entry(3, 1, 22, 255);
  write_palette("changed.pal");
  const std::vector<uint8_t> changed = read_file("changed.pal");
  const std::string changed_text = as_read(std::string(changed.begin(), changed.end()));
  std::string want = default_palette_text();
  want.replace(want.find("0 128 128\n"), 10, "1 22 255\n");  // entry 3
  EXPECT_EQ(changed_text, want);
}

}  // namespace
