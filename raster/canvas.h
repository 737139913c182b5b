// The canvas: the one offscreen raster image everything draws on.
//
// There is exactly one canvas, held in the program-wide record `canvas`;
// drawing operations take coordinates and colours, never a canvas object.
//
// Depth: 1 byte per pixel (a palette index), 3 or 4 bytes per pixel (a 24-bit
// colour). Colour arguments are ints: on 1-byte canvases the low byte is the
// index; otherwise 0x00RRGGBB, stored low byte first (blue, green, red in
// memory). The fourth byte of a 4-byte pixel is never written by drawing; only
// the plane-wide clears touch it.
//
// Planes: draw (all drawing), display (receives a copy on present) and an
// optional background. Rows run top to bottom with no gaps: each pitch is
// exactly width * bytes_per_pixel and a plane is height * pitch bytes.
//
// Clip rectangle: clip_left <= x < width, clip_top <= y < height. Outside it
// drawing does nothing and reads give -1. viewport_push moves the plane bases
// to a sub-window's origin and narrows the clip fields; viewport_pop undoes it.
//
// Operations: eight function pointers (put_pixel, get_pixel, draw_sprite,
// draw_sprite_clipped, fill_rect, frame_rect, put_display_pixel,
// get_display_pixel), so callers and inner loops never test the depth.
// canvas_bind_operations binds them together with the glyph blends of
// raster/paint.h for the depth in force; canvas_open, canvas_resize and
// canvas_close call it (or canvas_unbind_operations) whenever the depth
// changes. At a depth other than 1, 3 or 4 nothing is bound: every pointer
// is null.
//
// Sprites use the glyph layout: a width byte, a height byte, then height rows
// of width pixels, 1 byte each on 1-byte canvases and 3 bytes (canvas order)
// otherwise. GLYPH_CLEAR_INDEX / GLYPH_CLEAR_COLOUR mark transparent pixels.
#pragma once

#include <cstdint>

// Transparent glyph / sprite pixels: index 255 on 1-byte canvases, the
// bytes 0x56, 0x34, 0x12 (the colour 0x123456 in canvas byte order)
// otherwise.
constexpr uint8_t GLYPH_CLEAR_INDEX = 255;
constexpr int GLYPH_CLEAR_COLOUR = 0x123456;
constexpr uint8_t GLYPH_CLEAR_BYTES[3] = {GLYPH_CLEAR_COLOUR & 0xFF, (GLYPH_CLEAR_COLOUR >> 8) & 0xFF,
                                          (GLYPH_CLEAR_COLOUR >> 16) & 0xFF};

// Whether a 3-byte glyph or sprite pixel is the transparent one.
inline bool glyph_pixel_clear(const uint8_t* pixel) {
  return pixel[0] == GLYPH_CLEAR_BYTES[0] && pixel[1] == GLYPH_CLEAR_BYTES[1] &&
         pixel[2] == GLYPH_CLEAR_BYTES[2];
}

struct PaletteEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t flags;  // 4 for every entry of a 1-byte canvas
};

struct Canvas {
  int clip_left;
  int clip_top;
  int width;   // also the exclusive right clip bound
  int height;  // also the exclusive bottom clip bound
  uint8_t* draw_plane;
  uint8_t* background_plane;  // null unless has_background
  uint8_t* display_plane;
  int bytes_per_pixel;  // 1, 3 or 4; 0 while closed
  uint8_t has_background;
  int draw_pitch;
  int display_pitch;
  int background_pitch;
  PaletteEntry palette[256];
};

extern Canvas canvas;

typedef void (*PutPixelFunc)(int x, int y, int colour);
typedef int (*GetPixelFunc)(int x, int y);
typedef void (*DrawSpriteFunc)(int x, int y, const uint8_t* bitmap);
typedef void (*RectFunc)(int x, int y, int w, int h, int colour);

// The eight operations, bound for the current depth (null while unbound).
extern PutPixelFunc put_pixel;
extern GetPixelFunc get_pixel;
extern DrawSpriteFunc draw_sprite;
extern DrawSpriteFunc draw_sprite_clipped;
extern RectFunc fill_rect;
extern RectFunc frame_rect;
extern PutPixelFunc put_display_pixel;
extern GetPixelFunc get_display_pixel;

// Opens the canvas: planes of width x height at 1, 3 or 4 bytes per pixel
// (a background plane too when has_background), the operations and glyph
// blends bound for the depth (canvas_bind_operations), draw and display
// planes all zero. A width of
// 0 keeps the size the canvas had. Refused, leaving the canvas closed: a
// zero or negative size, another depth, a plane larger than an int can
// index, or a canvas that is already open (close it first).
void canvas_open(void* instance, int width, int height, const char* title, int bytes_per_pixel,
                 int has_background);
// Frees the planes, unbinds the operations and glyph blends, forgets pushed
// viewports and, for a 1-byte canvas, blanks the palette colours.
void canvas_close(int code);
// New planes (contents undefined until cleared) with the background plane
// kept or not as before, and the operations and glyph blends bound for the
// new depth, so that nothing steps through the new planes at another pixel
// size. A shape canvas_open would refuse leaves no planes and a zero size
// (and the depth and bindings as they were: with no planes nothing draws).
void canvas_resize(int width, int height, int bytes_per_pixel);
// Frees the planes and ends the process normally (status 0).
void canvas_exit();
// Frees the planes without ending the process (what canvas_exit and the
// fatal-error path do before they end it).
void canvas_free_planes();
// Binds the eight operations, multiply_pixel and screen_pixel for
// canvas.bytes_per_pixel and re-applies the current paint mode
// (raster/paint.h); at an unsupported depth it unbinds them all instead.
void canvas_bind_operations();
// Sets all of them to null; the paint mode stays recorded.
void canvas_unbind_operations();

// Plane operations. Only the low byte of a fill value is used. Inside a
// viewport they work from the moved plane pointers over height rows; any
// part of that range outside the planes is skipped. Without a background
// plane the background operations do nothing to it (and swapping does
// nothing at all).
void canvas_clear(int fill);
void canvas_present();
void canvas_present_and_clear(int fill);
void canvas_clear_draw_and_display(int fill);
void canvas_clear_display(int fill);
void canvas_clear_background(int fill);
void canvas_clear_all(int fill);
void canvas_save_background();
void canvas_swap_background();
void canvas_present_and_restore();

// Sub-window with its own origin; up to 200 stored levels (deeper pushes are
// only counted, and their pops restore nothing). A sub-window whose corners
// clamp to an empty area, or whose origin lies so far off that its
// coordinates would pass the range of int, clips everything away until
// popped. viewport_depth counts the pushes not yet popped.
void viewport_push(int x0, int y0, int x1, int y1);
void viewport_pop();
int viewport_depth();

// The colour bytes of entry index (0-255) of the standard palette, the one
// canvas_open gives a 1-byte canvas: 16 basic colours (bit 2 red, bit 1
// green, bit 0 blue, at 255 with bit 3 set, else 128; index 8 is black), 24
// greys in steps of 11 (0 to 253), then a 6 x 6 x 6 cube in steps of 51 with
// red the fastest.
void standard_palette_colour(int index, uint8_t* red, uint8_t* green, uint8_t* blue);

// Platform hooks: empty in this program.
void platform_open_window(void* instance, int width, int height, const char* title);
void platform_close_window(int code);
void platform_query_screen_size(int* width, int* height, int bytes_per_pixel);
void platform_palette_changed(int first, int last);
