// Per-depth pixel functions and the helpers they share (internal to raster/).
//
// canvas_bind_operations points the eight canvas operations at one column of
// functions below: *_1 for palette-index canvases, *_3 and *_4 for 24-bit
// colour at a pixel stride of 3 and 4 bytes. The 3- and 4-byte functions
// differ only in that stride, so their bodies are the rgb_* loops, which take
// the stride as an argument; nothing in an inner loop tests the depth.
//
// Clipping is the same at every depth and is done once, here, before any
// per-depth loop runs: the clip_* helpers turn arguments (any ints, however
// far off the canvas) into areas that lie inside the clip rectangle.
//
// Plane extent: inside a viewport the plane pointers are moved to the
// viewport's origin, so a plane's own bytes are not simply [0, height *
// pitch) of the moved pointer. canvas_plane_extent gives the range that
// belongs to the allocation; operations that are not clipped to the clip
// rectangle (draw_sprite, the plane-wide copies and clears) stay inside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/canvas.h"

// Bytes [lo, hi) relative to the current (possibly moved) plane pointers that
// belong to the planes' allocations. All planes share the same pitch and
// size, so one extent serves each of them. Empty while no plane exists.
struct PlaneExtent {
  ptrdiff_t lo;
  ptrdiff_t hi;
};
PlaneExtent canvas_plane_extent();

// An area of whole pixels inside the clip rectangle: columns x .. x + w - 1,
// rows y .. y + h - 1, with w and h positive.
struct PixelArea {
  int x;
  int y;
  int w;
  int h;
};

// The clipped area of fill_rect (x, y, w, h); 0 when nothing is drawn.
int clip_fill_rect(int x, int y, int w, int h, PixelArea* area);
// The clipped edges of frame_rect (x, y, w, h) as up to four areas (left,
// right, top, bottom edge, in that order; edges may overlap at corners and
// coincide when w or h is 0). Returns how many areas were written. Takes
// 64-bit values so that callers with corners further apart than an int
// reaches (frame_rect_between) get the same outline.
int clip_frame_rect(long long x, long long y, long long w, long long h, PixelArea edges[4]);
// The sprite columns and rows of a w x h bitmap at (x, y) that are inside the
// clip rectangle, as bitmap coordinates [col0, col1) x [row0, row1); 0 when
// none are.
int clip_sprite(int x, int y, int w, int h, int* col0, int* col1, int* row0, int* row1);

// The unclipped sprite placement: a negative position counts back once from
// the right or bottom edge, and a row that would start beyond the byte
// position of pixel (width - w, height - 1) moves up by height - 1 rows. A row
// starting exactly there is the last row of a sprite flush with the bottom
// right corner: it fits, and stays (as in the glyph painters).
// Rows may run past the right edge onto the next plane row; any pixel that
// would fall outside the plane's allocation is skipped (first and end).
struct SpriteWalk {
  ptrdiff_t pos;    // byte offset of the next row's start, relative to the plane pointer
  ptrdiff_t limit;  // a row starting beyond this moves up
  ptrdiff_t wrap;   // (height - 1) * pitch
  PlaneExtent extent;
  int pitch;
  int stride;  // canvas bytes per pixel
  int w;
};
void sprite_walk_start(SpriteWalk* walk, int x, int y, int w, int pitch, int stride);
// The next bitmap row: its start offset, and the pixels [first, end) of the
// row that lie inside the plane (first == end when none do).
ptrdiff_t sprite_walk_row(SpriteWalk* walk, int* first, int* end);

// Shared 3- and 4-byte loops. The stride is 3 or 4; a pixel's first three
// bytes are blue, green, red and the fourth byte is never written.
void rgb_put_pixel(uint8_t* plane, int pitch, int stride, int x, int y, int colour);
int rgb_get_pixel(const uint8_t* plane, int pitch, int stride, int x, int y);
void rgb_fill_area(int stride, const PixelArea& area, int colour);
void rgb_draw_sprite(uint8_t* plane, int pitch, int stride, int x, int y, const uint8_t* bitmap);
void rgb_draw_sprite_clipped(int stride, int x, int y, const uint8_t* bitmap);

void put_pixel_1(int x, int y, int colour);
int get_pixel_1(int x, int y);
void draw_sprite_1(int x, int y, const uint8_t* bitmap);
void draw_sprite_clipped_1(int x, int y, const uint8_t* bitmap);
void fill_rect_1(int x, int y, int w, int h, int colour);
void frame_rect_1(int x, int y, int w, int h, int colour);
void put_display_pixel_1(int x, int y, int colour);
int get_display_pixel_1(int x, int y);
// draw_sprite for a 1-byte bitmap onto any plane with a 1-byte pixel stride.
void index_draw_sprite(uint8_t* plane, int pitch, int x, int y, const uint8_t* bitmap);

void put_pixel_3(int x, int y, int colour);
int get_pixel_3(int x, int y);
void draw_sprite_3(int x, int y, const uint8_t* bitmap);
void draw_sprite_clipped_3(int x, int y, const uint8_t* bitmap);
void fill_rect_3(int x, int y, int w, int h, int colour);
void frame_rect_3(int x, int y, int w, int h, int colour);
void put_display_pixel_3(int x, int y, int colour);
int get_display_pixel_3(int x, int y);

void put_pixel_4(int x, int y, int colour);
int get_pixel_4(int x, int y);
void draw_sprite_4(int x, int y, const uint8_t* bitmap);
void draw_sprite_clipped_4(int x, int y, const uint8_t* bitmap);
void fill_rect_4(int x, int y, int w, int h, int colour);
void frame_rect_4(int x, int y, int w, int h, int colour);
void put_display_pixel_4(int x, int y, int colour);
int get_display_pixel_4(int x, int y);

// Whether (x, y) lies in the clip rectangle.
inline bool in_clip(int x, int y) {
  return x >= canvas.clip_left && x < canvas.width && y >= canvas.clip_top && y < canvas.height;
}

// Byte offset of pixel (x, y) from a plane pointer. Computed in ptrdiff_t:
// inside a viewport far from the plane's origin, x * stride alone can pass
// the range of int.
inline ptrdiff_t pixel_offset(int x, int y, int pitch, int stride) {
  return static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * stride;
}
