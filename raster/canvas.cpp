// Canvas state, planes, operation binding and the viewport stack.
#include "raster/canvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "raster/paint.h"
#include "raster/paint_depths.h"
#include "raster/pixels.h"

Canvas canvas;

PutPixelFunc put_pixel;
GetPixelFunc get_pixel;
DrawSpriteFunc draw_sprite;
DrawSpriteFunc draw_sprite_clipped;
RectFunc fill_rect;
RectFunc frame_rect;
PutPixelFunc put_display_pixel;
GetPixelFunc get_display_pixel;

namespace {

constexpr int VIEWPORT_STACK_SIZE = 200;

struct ViewportEntry {
  int clip_left;
  int clip_top;
  int width;
  int height;
  int origin_x;  // how far the planes were moved, undone by the pop
  int origin_y;
};

ViewportEntry viewport_stack[VIEWPORT_STACK_SIZE];
int viewport_count;  // may exceed VIEWPORT_STACK_SIZE: deeper pushes are only counted

// Size of each plane allocation, and how far the plane pointers currently
// stand from the start of their allocations (the sum of the pushed viewport
// origins, in bytes).
ptrdiff_t plane_size;
ptrdiff_t viewport_offset;

// What each depth binds: the eight canvas operations and the glyph blends,
// indexed by bytes per pixel; depths without an entry bind nothing.
struct DepthBinding {
  const CanvasOperations* operations;
  const GlyphBlends* blends;
};

const DepthBinding bindings_by_depth[] = {{nullptr, nullptr},
                                          {&operations_1, &blends_1},
                                          {nullptr, nullptr},
                                          {&operations_3, &blends_3},
                                          {&operations_4, &blends_4}};
constexpr int DEPTH_COUNT = sizeof bindings_by_depth / sizeof bindings_by_depth[0];

bool depth_supported(int bytes_per_pixel) {
  return bytes_per_pixel >= 0 && bytes_per_pixel < DEPTH_COUNT &&
         bindings_by_depth[bytes_per_pixel].operations != nullptr;
}

// A size the planes can hold: positive, a supported depth, and a plane small
// enough that every byte offset into it is an int. Checked by division: the
// product of three ints near INT_MAX passes even 64 bits and would wrap.
bool plane_shape_valid(int width, int height, int bytes_per_pixel) {
  if (width <= 0 || height <= 0 || !depth_supported(bytes_per_pixel)) return false;
  if (width > INT_MAX / bytes_per_pixel) return false;  // the row length is an int too
  return width * bytes_per_pixel <= INT_MAX / height;
}

// Moves a plane pointer by a byte count that may lead outside its
// allocation (a viewport whose origin lies left of or above the plane). The
// arithmetic is done on the address so that no out-of-object pointer is ever
// formed by pointer arithmetic; only clipped offsets are dereferenced.
uint8_t* moved(uint8_t* plane, ptrdiff_t by) {
  if (!plane) return nullptr;
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(plane) +
                                    static_cast<uintptr_t>(by));
}

void move_planes(int x, int y, int sign) {
  ptrdiff_t column = static_cast<ptrdiff_t>(x) * canvas.bytes_per_pixel;
  ptrdiff_t draw_by = sign * (column + static_cast<ptrdiff_t>(y) * canvas.draw_pitch);
  canvas.draw_plane = moved(canvas.draw_plane, draw_by);
  canvas.display_plane =
      moved(canvas.display_plane, sign * (column + static_cast<ptrdiff_t>(y) * canvas.display_pitch));
  canvas.background_plane = moved(canvas.background_plane,
                                  sign * (column + static_cast<ptrdiff_t>(y) * canvas.background_pitch));
  viewport_offset += draw_by;
}

void allocate_planes() {
  int pitch = canvas.width * canvas.bytes_per_pixel;
  canvas.draw_pitch = pitch;
  canvas.display_pitch = pitch;
  canvas.background_pitch = pitch;
  size_t size = static_cast<size_t>(pitch) * canvas.height;
  canvas.display_plane = static_cast<uint8_t*>(std::malloc(size));
  canvas.draw_plane = static_cast<uint8_t*>(std::malloc(size));
  canvas.background_plane =
      canvas.has_background ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  if (!canvas.display_plane || !canvas.draw_plane ||
      (canvas.has_background && !canvas.background_plane)) {
    // Out of memory: the canvas stays without planes and with a zero size,
    // so every clipped operation draws nothing.
    canvas_free_planes();
    return;
  }
  plane_size = static_cast<ptrdiff_t>(size);
}

// Palette of a 1-byte canvas: the standard colours.
void set_index_palette() {
  for (int i = 0; i < 256; ++i) {
    PaletteEntry& entry = canvas.palette[i];
    standard_palette_colour(i, &entry.red, &entry.green, &entry.blue);
    entry.flags = 4;
  }
}

// Plane-wide fills and copies cover bytes [begin, end) from the plane
// pointers. Inside a viewport that range can reach past the allocation; the
// part outside it is skipped.
bool clamp_to_planes(ptrdiff_t* begin, ptrdiff_t* end) {
  PlaneExtent extent = canvas_plane_extent();
  if (*begin < extent.lo) *begin = extent.lo;
  if (*end > extent.hi) *end = extent.hi;
  return *end > *begin;
}

void plane_fill(uint8_t* plane, ptrdiff_t begin, ptrdiff_t end, int fill) {
  if (plane && clamp_to_planes(&begin, &end))
    std::memset(plane + begin, fill & 0xFF, static_cast<size_t>(end - begin));
}

void plane_copy(uint8_t* to, const uint8_t* from, ptrdiff_t begin, ptrdiff_t end) {
  if (to && from && clamp_to_planes(&begin, &end))
    std::memcpy(to + begin, from + begin, static_cast<size_t>(end - begin));
}

ptrdiff_t whole_plane(int pitch) { return static_cast<ptrdiff_t>(canvas.height) * pitch; }

ptrdiff_t row_bytes() { return static_cast<ptrdiff_t>(canvas.width) * canvas.bytes_per_pixel; }

// The rows [*first, *end) of 0 .. height - 1 whose bytes can meet the planes
// at this pitch. A viewport with its origin far above or left of the planes
// has up to INT_MAX rows, nearly all outside; walking only these keeps a
// row-by-row operation from spending billions of empty steps.
void rows_on_planes(int pitch, int* first, int* end) {
  *first = 0;
  *end = 0;
  if (pitch <= 0 || canvas.height <= 0) return;
  PlaneExtent extent = canvas_plane_extent();
  // Row y covers [y * pitch, y * pitch + row_bytes()). Division truncates
  // toward zero, so a negative bound gives a first row of at most 0.
  long long from = (static_cast<long long>(extent.lo) - row_bytes()) / pitch;
  long long to = static_cast<long long>(extent.hi) / pitch + 1;
  *first = static_cast<int>(std::max(from, 0LL));
  *end = static_cast<int>(std::min(to, static_cast<long long>(canvas.height)));
}

}  // namespace

void standard_palette_colour(int index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (index < 16) {
    // Index 8 has no colour bits and so is black like index 0.
    const uint8_t level = (index & 8) ? 255 : 128;
    *red = (index & 4) ? level : 0;
    *green = (index & 2) ? level : 0;
    *blue = (index & 1) ? level : 0;
  } else if (index < 40) {
    // Steps of 11 from 0 end at 253, one step short of white.
    *red = *green = *blue = static_cast<uint8_t>((index - 16) * 11);
  } else {
    const int k = index - 40;
    *red = static_cast<uint8_t>(51 * (k % 6));
    *green = static_cast<uint8_t>(51 * (k / 6 % 6));
    *blue = static_cast<uint8_t>(51 * (k / 36));
  }
}

PlaneExtent canvas_plane_extent() {
  if (!canvas.draw_plane) return {0, 0};
  return {-viewport_offset, plane_size - viewport_offset};
}

void canvas_open(void* instance, int width, int height, const char* title, int bytes_per_pixel,
                 int has_background) {
  platform_open_window(instance, width, height, title);
  // A second open of an open canvas is refused: close it first.
  if (canvas.draw_plane) return;
  if (width != 0) {
    canvas.width = width;
    canvas.height = height;
  } else {
    platform_query_screen_size(&canvas.width, &canvas.height, bytes_per_pixel);
  }
  if (canvas.width == 0 || canvas.height == 0) return;
  if (!plane_shape_valid(canvas.width, canvas.height, bytes_per_pixel)) {
    // Unsupported depth, negative size or a plane too large to address:
    // the canvas stays closed.
    canvas.width = 0;
    canvas.height = 0;
    return;
  }
  canvas.clip_left = 0;
  canvas.clip_top = 0;
  canvas.bytes_per_pixel = bytes_per_pixel;
  canvas.has_background = has_background != 0;
  if (bytes_per_pixel == 1) set_index_palette();
  allocate_planes();
  if (!canvas.draw_plane) return;
  canvas_bind_operations();
  canvas_clear_draw_and_display(0);
}

void canvas_close(int code) {
  int old_depth = canvas.bytes_per_pixel;
  canvas.has_background = 0;
  canvas.bytes_per_pixel = 0;
  canvas.height = 0;
  canvas.width = 0;
  platform_close_window(code);
  if (old_depth == 1) {
    for (PaletteEntry& entry : canvas.palette) {
      entry.red = 0;
      entry.green = 0;
      entry.blue = 0;
    }
  }
  canvas_free_planes();
  canvas_unbind_operations();
}

void canvas_free_planes() {
  // Pushed viewports lose their meaning with the planes: the pointers go
  // back to the allocations before they are freed, and the stack empties.
  std::free(moved(canvas.display_plane, -viewport_offset));
  std::free(moved(canvas.draw_plane, -viewport_offset));
  std::free(moved(canvas.background_plane, -viewport_offset));
  canvas.display_plane = nullptr;
  canvas.draw_plane = nullptr;
  canvas.background_plane = nullptr;
  canvas.draw_pitch = 0;
  canvas.display_pitch = 0;
  canvas.background_pitch = 0;
  canvas.clip_left = 0;
  canvas.clip_top = 0;
  canvas.width = 0;
  canvas.height = 0;
  plane_size = 0;
  viewport_offset = 0;
  viewport_count = 0;
}

void canvas_resize(int width, int height, int bytes_per_pixel) {
  int old_depth = canvas.bytes_per_pixel;
  canvas_free_planes();
  // A size or depth the planes cannot take leaves the canvas without planes
  // and with a zero size: every operation then draws nothing.
  if (!plane_shape_valid(width, height, bytes_per_pixel)) return;
  canvas.width = width;
  canvas.height = height;
  canvas.bytes_per_pixel = bytes_per_pixel;
  allocate_planes();
  // Functions bound for another depth would step through the new planes
  // with the wrong pixel size and run past their ends.
  if (bytes_per_pixel != old_depth) canvas_bind_operations();
}

void canvas_exit() {
  canvas_free_planes();
  std::exit(0);
}

// The eight public pointers take their values from one record; an all-null
// record unbinds them.
static void set_operations(const CanvasOperations& ops) {
  put_pixel = ops.put_pixel;
  get_pixel = ops.get_pixel;
  draw_sprite = ops.draw_sprite;
  draw_sprite_clipped = ops.draw_sprite_clipped;
  fill_rect = ops.fill_rect;
  frame_rect = ops.frame_rect;
  put_display_pixel = ops.put_display_pixel;
  get_display_pixel = ops.get_display_pixel;
}

void canvas_bind_operations() {
  if (!depth_supported(canvas.bytes_per_pixel)) {
    canvas_unbind_operations();
    return;
  }
  const DepthBinding& binding = bindings_by_depth[canvas.bytes_per_pixel];
  set_operations(*binding.operations);
  paint_bind_blends(binding.blends, binding.operations->put_pixel);
}

void canvas_unbind_operations() {
  set_operations(CanvasOperations{});
  paint_bind_blends(nullptr, nullptr);
}

void canvas_clear(int fill) { plane_fill(canvas.draw_plane, 0, whole_plane(canvas.draw_pitch), fill); }

void canvas_present() {
  plane_copy(canvas.display_plane, canvas.draw_plane, 0, whole_plane(canvas.draw_pitch));
}

void canvas_present_and_clear(int fill) {
  canvas_present();
  canvas_clear(fill);
}

void canvas_clear_draw_and_display(int fill) {
  canvas_clear(fill);
  canvas_present_and_clear(fill);
}

void canvas_clear_display(int fill) {
  int first, end;
  rows_on_planes(canvas.display_pitch, &first, &end);
  for (int y = first; y < end; ++y) {
    ptrdiff_t row = static_cast<ptrdiff_t>(y) * canvas.display_pitch;
    plane_fill(canvas.display_plane, row, row + row_bytes(), fill);
  }
}

void canvas_clear_background(int fill) {
  plane_fill(canvas.background_plane, 0, whole_plane(canvas.background_pitch), fill);
}

void canvas_clear_all(int fill) {
  canvas_clear_draw_and_display(fill);
  canvas_clear_background(fill);
}

void canvas_save_background() {
  if (!canvas.background_plane) return;
  int first, end;
  rows_on_planes(canvas.draw_pitch, &first, &end);
  for (int y = end - 1; y >= first; --y) {
    // The planes share one pitch, so a row sits at the same offset in both.
    ptrdiff_t row = static_cast<ptrdiff_t>(y) * canvas.draw_pitch;
    plane_copy(canvas.background_plane, canvas.draw_plane, row, row + row_bytes());
  }
}

void canvas_swap_background() {
  // Without a background plane there is nothing to swap with, and drawing
  // into a missing plane would fault.
  if (!canvas.background_plane) return;
  uint8_t* draw = canvas.draw_plane;
  canvas.draw_plane = canvas.background_plane;
  canvas.background_plane = draw;
}

void canvas_present_and_restore() {
  canvas_present();
  plane_copy(canvas.draw_plane, canvas.background_plane, 0, whole_plane(canvas.draw_pitch));
}

void viewport_push(int x0, int y0, int x1, int y1) {
  if (viewport_count >= VIEWPORT_STACK_SIZE) {
    ++viewport_count;
    return;
  }
  ViewportEntry& entry = viewport_stack[viewport_count++];
  entry = {canvas.clip_left, canvas.clip_top, canvas.width, canvas.height, 0, 0};
  long long cx0 = std::min(std::max(x0, canvas.clip_left), canvas.width);
  long long cy0 = std::min(std::max(y0, canvas.clip_top), canvas.height);
  long long cx1 = std::min(std::max(x1, canvas.clip_left), canvas.width);
  long long cy1 = std::min(std::max(y1, canvas.clip_top), canvas.height);
  // An origin so far left of or above the clip rectangle that the
  // sub-window's coordinates would pass the range of int counts as empty.
  bool addressable = cx1 - x0 <= INT_MAX && cy1 - y0 <= INT_MAX;
  if (cx0 >= cx1 || cy0 >= cy1 || !addressable) {
    canvas.clip_left = 0;
    canvas.clip_top = 0;
    canvas.width = 0;
    canvas.height = 0;
    return;
  }
  move_planes(x0, y0, 1);
  canvas.clip_left = static_cast<int>(cx0 - x0);
  canvas.clip_top = static_cast<int>(cy0 - y0);
  canvas.width = static_cast<int>(cx1 - x0);
  canvas.height = static_cast<int>(cy1 - y0);
  entry.origin_x = x0;
  entry.origin_y = y0;
}

void viewport_pop() {
  if (viewport_count == 0) return;
  --viewport_count;
  if (viewport_count >= VIEWPORT_STACK_SIZE) return;
  const ViewportEntry& entry = viewport_stack[viewport_count];
  move_planes(entry.origin_x, entry.origin_y, -1);
  canvas.clip_left = entry.clip_left;
  canvas.clip_top = entry.clip_top;
  canvas.width = entry.width;
  canvas.height = entry.height;
}

int viewport_depth() { return viewport_count; }

// The program creates no window and shows its pixels itself, so the
// platform hooks have nothing to do.
void platform_open_window(void*, int, int, const char*) {}
void platform_close_window(int) {}
void platform_query_screen_size(int*, int*, int) {}
void platform_palette_changed(int, int) {}
