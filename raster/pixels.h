// Per-depth pixel functions and the helpers every drawing path shares
// (internal to raster/).
//
// Operations: the eight canvas operations of one depth form a
// CanvasOperations record. operations_1 holds the palette-index functions
// (raster/pixels_1.cpp); operations_3 and operations_4 hold the 24-bit ones,
// one template on the pixel stride (raster/pixels_rgb.cpp), so the stride is
// a constant in every inner loop and nothing there tests the depth.
// canvas_bind_operations copies one record into the public pointers.
//
// Clipping is the same at every depth and is done once, here, before any
// per-depth loop runs: the clip_* helpers turn arguments (any ints, however
// far off the canvas) into areas that lie inside the clip rectangle, and
// in_clip is the one test of a single point.
//
// Placement: draw_sprite, its relatives and the glyph painters of
// raster/paint.h do not clip; they place a bitmap with one walk
// (PlacementWalk, below), which wraps positions once, moves rows back up at
// the bottom right and keeps every byte it hands out inside the clip
// rectangle's span of the plane. placement_rows_whole tells a caller when
// all of a bitmap's rows come whole and one pitch apart, so that it can
// paint them as one block.
//
// Plane extent: inside a viewport the plane pointers are moved to the
// viewport's origin, so a plane's own bytes are not simply [0, height *
// pitch) of the moved pointer. canvas_plane_extent gives the range that
// belongs to the allocation; the plane-wide copies and clears stay inside it.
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

// The unclipped placement of a w-pixel-wide bitmap whose top-left pixel goes
// to (x, y), row by row:
//   wrap   a position left of or above the clip rectangle counts back once
//          from the far edge: x + (width - clip_left), y + (height -
//          clip_top) (PLACE_WRAP_AT_CLIP); some glyph painters test x < 0
//          and y < 0 instead and add width and height (PLACE_WRAP_AT_ZERO).
//   guard  a row that would start beyond `limit` moves up height - 1 rows.
//          PLACE_GUARD_EVERY_ROW checks every row against the start of pixel
//          (width - w, height - 1): a row starting exactly there is the last
//          row of a bitmap flush with the bottom right corner, fits, and
//          stays. PLACE_GUARD_AFTER_ADVANCE (three 1-byte glyph painters)
//          leaves the first row alone and checks the later ones against
//          height * pitch - w bytes.
//   rows   run on past the right edge onto the next plane row.
//   window whatever the position, only whole pixels inside the bytes from
//          the clip rectangle's first pixel to the end of its last one are
//          handed out (PlacedRow: the part of each row that may be
//          written). Without a
//          viewport that is the whole plane; inside one it keeps stray calls
//          (far-off positions, bitmaps larger than the canvas) within the
//          viewport's span, and an empty clip rectangle gives no pixels.
// A bitmap lying inside the clip rectangle is placed as it is, whole.
constexpr int PLACE_WRAP_AT_CLIP = 0;
constexpr int PLACE_WRAP_AT_ZERO = 1;
constexpr int PLACE_GUARD_EVERY_ROW = 0;
constexpr int PLACE_GUARD_AFTER_ADVANCE = 1;

struct PlacementWalk {
  ptrdiff_t next;       // byte offset of the next row's start from the plane pointer
  ptrdiff_t limit;      // after an advance, a row starting beyond this...
  ptrdiff_t back;       // ...moves up by this many bytes
  ptrdiff_t lo;         // the window: bytes [lo, hi)
  ptrdiff_t hi;
  ptrdiff_t row_bytes;  // w * stride
  int pitch;
  int stride;
  int w;
};

// A row handed out by the walk: the byte offset from the plane pointer of
// its first pixel that may be written, which bitmap pixel that is, and how
// many pixels may be written from there (count 0 when none may; the offset
// then still lies inside the window, or is 0 when the window is empty, so
// adding it to the plane pointer is always sound).
struct PlacedRow {
  ptrdiff_t offset;
  int first;
  int count;
};

// Walks and rows are passed by value so that nothing the inner loops write
// through a byte pointer can be taken to change them.
PlacementWalk placement_start(int x, int y, int w, int pitch, int stride, int wrap, int guard);
// The slow side of placement_row: the pixels of a w-pixel row starting at
// `start` that lie wholly inside [lo, hi).
PlacedRow placement_part(ptrdiff_t start, ptrdiff_t lo, ptrdiff_t hi, int stride, int w);

// The next bitmap row.
inline PlacedRow placement_row(PlacementWalk* walk) {
  ptrdiff_t start = walk->next;
  walk->next += walk->pitch;
  if (walk->next > walk->limit) walk->next -= walk->back;
  if (start >= walk->lo && start + walk->row_bytes <= walk->hi) return {start, 0, walk->w};
  return placement_part(start, walk->lo, walk->hi, walk->stride, walk->w);
}

// Whether the next `rows` rows of the walk are all handed out whole (first
// 0, count w) and one pitch apart, starting at walk.next: no row is moved up
// by the guard and none reaches outside the window. A caller may then take
// them as one block (row j at walk.next + j * pitch) and keep the per-row
// tests of placement_row out of its loops; the walk itself is not advanced.
// Glyphs lying inside the clip rectangle always pass.
inline bool placement_rows_whole(const PlacementWalk& walk, int rows) {
  ptrdiff_t first = walk.next;
  // Tested first so that the sums below stay within the plane's offsets.
  if (first < walk.lo || first > walk.hi || walk.pitch <= 0) return false;
  if (rows <= 1) return rows <= 0 || first + walk.row_bytes <= walk.hi;
  ptrdiff_t last = first + static_cast<ptrdiff_t>(rows - 1) * walk.pitch;
  return last <= walk.limit && last + walk.row_bytes <= walk.hi;
}

// The eight operations of one depth, in the order of raster/canvas.h.
struct CanvasOperations {
  PutPixelFunc put_pixel;
  GetPixelFunc get_pixel;
  DrawSpriteFunc draw_sprite;
  DrawSpriteFunc draw_sprite_clipped;
  RectFunc fill_rect;
  RectFunc frame_rect;
  PutPixelFunc put_display_pixel;
  GetPixelFunc get_display_pixel;
};

extern const CanvasOperations operations_1;
extern const CanvasOperations operations_3;
extern const CanvasOperations operations_4;

// draw_sprite for a 1-byte bitmap onto any plane with a 1-byte pixel stride
// (the draw plane, or the display plane for draw_display_sprite).
void index_draw_sprite(uint8_t* plane, int pitch, int x, int y, const uint8_t* bitmap);
