// Fuzz target for the raster library: the input is a program of canvas
// operations with arbitrary arguments, run under AddressSanitizer and
// UndefinedBehaviorSanitizer so that any read or write outside a plane, any
// overflow and any use of an unbound operation is reported.
//
// Each operation is one opcode byte followed by its arguments, taken from the
// input as it comes (4 bytes little-endian for an int or the bits of a float,
// so NaN, infinities and INT_MIN/INT_MAX all occur); missing bytes read as 0.
// At most MAX_OPERATIONS are run per input, then the canvas is closed.
//
// Sizes: an open, resize or screenshot whose size the library must refuse
// (non-positive, an unsupported depth, a plane past INT_MAX bytes, a BMP
// past 4 GiB) is passed on unchanged and the refusal is checked; any other
// size is folded to at most MAX_SIDE pixels each way, so that no input makes
// the harness allocate or write a huge image.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/export.h"
#include "raster/paint.h"
#include "raster/paint_rows.h"
#include "raster/pixels.h"
#include "raster/primitives.h"
#include "raster/shapes.h"

namespace {

constexpr int MAX_OPERATIONS = 64;
constexpr int MAX_SIDE = 300;
constexpr int MAX_SPRITE_SIDE = 40;
constexpr char SHOT_PATH[] = "fuzz_shot.bmp";
constexpr char PALETTE_PATH[] = "fuzz_palette.txt";

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at;

  bool done() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t u32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value |= uint32_t(byte()) << (8 * i);
    return value;
  }
  int i32() {
    uint32_t bits = u32();
    int value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  float real() {
    uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

// Depths worth trying: the three supported ones most of the time, then
// values the canvas must refuse.
int decode_depth(uint8_t b) {
  static const int depths[] = {1, 3, 4, 1, 3, 4, 1, 3, 4, 0, 2, 5, -1, INT_MIN, INT_MAX, 255};
  return depths[b % (sizeof depths / sizeof depths[0])];
}

bool depth_supported(int depth) { return depth == 1 || depth == 3 || depth == 4; }

// Whether planes of this shape may exist: positive sides, a supported depth,
// and width * depth * height within INT_MAX (worked in 128 bits, which
// cannot overflow for int operands).
bool plane_allowed(int width, int height, int depth) {
  if (width <= 0 || height <= 0 || !depth_supported(depth)) return false;
  return static_cast<unsigned __int128>(width) * unsigned(depth) * unsigned(height) <= INT_MAX;
}

int fold_side(int side) { return 1 + (side - 1) % MAX_SIDE; }

// The bytes of a BMP of w x h at this depth, 0 when the format cannot hold it.
uint64_t bmp_size(int w, int h, int depth) {
  if (w <= 0 || h <= 0) return 0;
  const uint64_t out_bytes = depth == 1 ? 1 : 3;
  const uint64_t row = (uint64_t(w) * out_bytes + 3) / 4 * 4;
  const unsigned __int128 size =
      static_cast<unsigned __int128>(row) * unsigned(h) + (depth == 1 ? 54 + 1024 : 54);
  return size > UINT32_MAX ? 0 : uint64_t(size);
}

long file_size(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fclose(file);
  return size;
}

void check_open_canvas(int width, int height, int depth) {
  FUZZ_CHECK(canvas.draw_plane && canvas.display_plane);
  FUZZ_CHECK(canvas.width == width && canvas.height == height && canvas.bytes_per_pixel == depth);
  FUZZ_CHECK(canvas.draw_pitch == width * depth && canvas.display_pitch == width * depth);
}

void op_open(Input& in) {
  int width = in.i32();
  int height = in.i32();
  int depth = decode_depth(in.byte());
  uint8_t flags = in.byte();
  int has_background = flags & 1;
  bool allowed = plane_allowed(width, height, depth);
  if (allowed) {
    width = fold_side(width);
    height = fold_side(height);
  }
  // Mostly on a closed canvas; now and then a second open, which is refused.
  if (!(flags & 2) && (canvas.draw_plane || canvas.bytes_per_pixel)) canvas_close(0);
  uint8_t* before = canvas.draw_plane;
  canvas_open(nullptr, width, height, "fuzz", depth, has_background);
  if (before) {
    FUZZ_CHECK(canvas.draw_plane == before);
  } else if (allowed) {
    check_open_canvas(width, height, depth);
    FUZZ_CHECK((canvas.background_plane != nullptr) == (has_background != 0));
    FUZZ_CHECK(put_pixel != nullptr && paint_glyph != nullptr);
  } else {
    FUZZ_CHECK(canvas.draw_plane == nullptr);
  }
}

void op_resize(Input& in) {
  int width = in.i32();
  int height = in.i32();
  int depth = decode_depth(in.byte());
  bool allowed = plane_allowed(width, height, depth);
  if (allowed) {
    width = fold_side(width);
    height = fold_side(height);
  }
  canvas_resize(width, height, depth);
  if (allowed) {
    check_open_canvas(width, height, depth);
  } else {
    FUZZ_CHECK(canvas.draw_plane == nullptr && canvas.width == 0 && canvas.height == 0);
  }
}

// A sprite in glyph layout for the depth in force (1-byte pixels at depth
// 1, else 3), or with 4-byte pixels for blend_sprite.
std::vector<uint8_t> decode_sprite(Input& in, int pixel_bytes) {
  int w = in.byte() % (MAX_SPRITE_SIDE + 1);
  int h = in.byte() % (MAX_SPRITE_SIDE + 1);
  std::vector<uint8_t> sprite(2 + size_t(w) * h * pixel_bytes);
  sprite[0] = uint8_t(w);
  sprite[1] = uint8_t(h);
  // Pixels repeat a short pattern from the input, with transparent pixels
  // among them, so that a large sprite costs few input bytes.
  uint8_t pattern[8];
  for (uint8_t& b : pattern) b = in.byte();
  for (size_t i = 2; i < sprite.size(); i++) sprite[i] = pattern[(i - 2) % 8];
  return sprite;
}

int glyph_pixel_bytes() { return canvas.bytes_per_pixel == 1 ? 1 : 3; }

void op_pixels(Input& in) {
  uint8_t which = in.byte();
  int x = in.i32(), y = in.i32(), colour = in.i32();
  switch (which % 8) {
    case 0:
      if (put_pixel) put_pixel(x, y, colour);
      break;
    case 1:
      if (get_pixel) {
        int value = get_pixel(x, y);
        bool inside = x >= canvas.clip_left && x < canvas.width && y >= canvas.clip_top && y < canvas.height;
        if (!inside) FUZZ_CHECK(value == -1);
      }
      break;
    case 2:
      if (put_display_pixel) put_display_pixel(x, y, colour);
      break;
    case 3:
      if (get_display_pixel) get_display_pixel(x, y);
      break;
    case 4:
      add_pixel(x, y, colour);
      break;
    case 5:
      max_pixel(x, y, colour);
      break;
    case 6:
      if (paint_pixel) paint_pixel(x, y, colour);
      break;
    default:
      if (which & 8)
        clipped_multiply_pixel(x, y, colour);
      else
        clipped_screen_pixel(x, y, colour);
      break;
  }
}

void op_rects(Input& in) {
  uint8_t which = in.byte();
  int x = in.i32(), y = in.i32(), w = in.i32(), h = in.i32(), colour = in.i32();
  switch (which % 5) {
    case 0:
      if (fill_rect) fill_rect(x, y, w, h, colour);
      break;
    case 1:
      if (frame_rect) frame_rect(x, y, w, h, colour);
      break;
    case 2:
      frame_rect_between(x, y, w, h, colour);
      break;
    case 3:
      draw_span(x, y, w, colour);
      break;
    default:
      draw_span_inclusive(x, y, w, colour);
      break;
  }
}

void op_shapes(Input& in) {
  uint8_t which = in.byte();
  switch (which % 5) {
    case 0:
    case 1: {
      float x0 = in.real(), y0 = in.real(), x1 = in.real(), y1 = in.real();
      int colour = in.i32();
      if (which % 5 == 0)
        draw_line(x0, y0, x1, y1, colour);
      else
        draw_display_line(x0, y0, x1, y1, colour);
      break;
    }
    case 2: {
      int x0 = in.i32(), y0 = in.i32(), x1 = in.i32(), y1 = in.i32(), x2 = in.i32(), y2 = in.i32();
      fill_triangle(x0, y0, x1, y1, x2, y2, in.i32());
      break;
    }
    default: {
      float cx = in.real(), cy = in.real(), r = in.real();
      int colour = in.i32();
      if (which % 5 == 3)
        draw_circle(cx, cy, r, colour);
      else
        fill_circle(cx, cy, r, colour);
      break;
    }
  }
}

void op_sprites(Input& in) {
  uint8_t which = in.byte();
  int x = in.i32(), y = in.i32();
  if (which % 5 == 4) {
    std::vector<uint8_t> sprite = decode_sprite(in, 4);
    blend_sprite(x, y, sprite.data());
    return;
  }
  std::vector<uint8_t> sprite = decode_sprite(in, glyph_pixel_bytes());
  switch (which % 5) {
    case 0:
      if (draw_sprite) draw_sprite(x, y, sprite.data());
      break;
    case 1:
      if (draw_sprite_clipped) draw_sprite_clipped(x, y, sprite.data());
      break;
    case 2:
      draw_display_sprite(x, y, sprite.data());
      break;
    default:
      // A sprite read back from a file of the same bytes.
      {
        FILE* file = std::fopen("fuzz_sprite.bin", "wb");
        if (!file) break;
        std::fwrite(sprite.data(), 1, sprite.size(), file);
        std::fclose(file);
        std::vector<uint8_t> buffer(2 + size_t(in.byte()) * 16);
        if (load_sprite(buffer.data(), buffer.size(), "fuzz_sprite.bin", long(in.byte() % 4)) &&
            draw_sprite_clipped && canvas.bytes_per_pixel == 1)
          draw_sprite_clipped(x, y, buffer.data());
      }
      break;
  }
}

// Glyph paints in every mode (and modes that do not exist, which bind
// nothing new). On 3- and 4-byte canvases the glyph is painted twice from
// the same plane, with the plain and with the vector row loops, which must
// leave the same bytes.
void op_paint(Input& in) {
  int mode = in.byte() % 6;
  set_paint_mode(mode);
  int x = in.i32(), y = in.i32(), colour = in.i32();
  std::vector<uint8_t> glyph = decode_sprite(in, glyph_pixel_bytes());
  if (!paint_glyph) return;
  if (!VANTELO_VECTOR_ROWS || canvas.bytes_per_pixel == 1) {
    paint_glyph(x, y, glyph.data(), colour);
    return;
  }
  PlaneExtent extent = canvas_plane_extent();
  uint8_t* first = canvas.draw_plane + extent.lo;
  size_t size = size_t(extent.hi - extent.lo);
  std::vector<uint8_t> before(first, first + size);
  select_glyph_rows(GLYPH_ROWS_PLAIN);
  paint_glyph(x, y, glyph.data(), colour);
  std::vector<uint8_t> plain(first, first + size);
  std::copy(before.begin(), before.end(), first);
  FUZZ_CHECK(select_glyph_rows(GLYPH_ROWS_VECTOR) == GLYPH_ROWS_VECTOR);
  paint_glyph(x, y, glyph.data(), colour);
  FUZZ_CHECK(std::equal(plain.begin(), plain.end(), first));
}

void op_viewport(Input& in) {
  if (in.byte() & 1) {
    viewport_pop();
    return;
  }
  int x0 = in.i32(), y0 = in.i32(), x1 = in.i32(), y1 = in.i32();
  viewport_push(x0, y0, x1, y1);
}

void op_planes(Input& in) {
  uint8_t which = in.byte();
  int fill = in.i32();
  switch (which % 12) {
    case 0: canvas_clear(fill); break;
    case 1: canvas_present(); break;
    case 2: canvas_present_and_clear(fill); break;
    case 3: canvas_clear_draw_and_display(fill); break;
    case 4: canvas_clear_display(fill); break;
    case 5: canvas_clear_background(fill); break;
    case 6: canvas_clear_all(fill); break;
    case 7: canvas_save_background(); break;
    case 8: canvas_swap_background(); break;
    case 9: canvas_present_and_restore(); break;
    case 10: canvas_bind_operations(); break;
    default: canvas_close(fill); break;
  }
}

void op_colours(Input& in) {
  uint8_t which = in.byte();
  switch (which % 4) {
    case 0: {
      uint8_t index = in.byte(), red = in.byte(), green = in.byte(), blue = in.byte();
      set_palette_entry(index, red, green, blue);
      break;
    }
    case 1:
      build_hue_palette(in.real());
      break;
    case 2: {
      float gamma = in.real();
      build_brightness_palette(gamma, in.byte() & 1);
      break;
    }
    default: {
      int a = in.i32(), b = in.i32();
      colour_multiply(a, b);
      colour_screen(a, b);
      colour_add(a, b);
      colour_gamma(a, double(in.real()));
      break;
    }
  }
}

void op_screenshot(Input& in) {
  uint8_t which = in.byte();
  int x = in.i32(), y = in.i32(), w = in.i32(), h = in.i32();
  if (which & 1) {
    std::remove(PALETTE_PATH);
    write_palette(PALETTE_PATH);
    FUZZ_CHECK(file_size(PALETTE_PATH) > 0);
    return;
  }
  const int depth = canvas.bytes_per_pixel;
  const bool writes = get_pixel && depth_supported(depth);
  uint64_t expected = writes ? bmp_size(w, h, depth) : 0;
  if (expected) {
    w = fold_side(w);
    h = fold_side(h);
    expected = bmp_size(w, h, depth);
  }
  std::remove(SHOT_PATH);
  write_screenshot_area(x, y, w, h, SHOT_PATH);
  FUZZ_CHECK(file_size(SHOT_PATH) == (expected ? long(expected) : -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in = {data, size, 0};
  for (int n = 0; n < MAX_OPERATIONS && !in.done(); n++) {
    switch (in.byte() % 13) {
      case 0: op_open(in); break;
      case 1: op_resize(in); break;
      case 2: op_pixels(in); break;
      case 3: op_rects(in); break;
      case 4: op_shapes(in); break;
      case 5: op_sprites(in); break;
      case 6: op_paint(in); break;
      case 7: op_viewport(in); break;
      case 8: op_planes(in); break;
      case 9: op_colours(in); break;
      case 10: op_screenshot(in); break;
      case 11: op_paint(in); break;
      default: op_pixels(in); break;
    }
  }
  // Back to the state at start: closed, unbound, Lighten, a blank palette.
  canvas_close(0);
  set_paint_mode(PAINT_LIGHTEN);
  std::memset(canvas.palette, 0, sizeof canvas.palette);
  return 0;
}
