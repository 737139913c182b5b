// Depth-independent drawing extras beside the eight canvas operations.
//
// These test canvas.bytes_per_pixel themselves instead of being bound per
// depth; none of them is on a hot path. Pixel extras clip to the clip
// rectangle; the sprite extras place bitmaps as draw_sprite does (a negative
// position counts back once from the far edge, rows may continue on the next
// plane row) and skip whatever would fall outside the clip rectangle's span
// of the plane (raster/pixels.h, PlacementWalk).
//
// Sprite files hold a glyph-layout bitmap at some byte offset: a width byte,
// a height byte, then width * height pixel bytes. The caller owns the buffer
// it is read into and says how large it is; SPRITE_BUFFER_SIZE always holds
// the largest such bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t SPRITE_BUFFER_SIZE = 2 + 255 * 255;

// Saturating add of the colour to the draw-plane pixel (per byte on 3- and
// 4-byte canvases; on 1-byte canvases min(index + colour, 255), the low
// byte of which is stored).
void add_pixel(int x, int y, int colour);
// Per-byte maximum of the pixel and the colour; on 1-byte canvases the
// index becomes the colour when the colour is larger as an unsigned number.
void max_pixel(int x, int y, int colour);
// frame_rect between two corners given in any order, with only the
// colour's low byte (meant for 1-byte canvases).
void frame_rect_between(int x0, int y0, int x1, int y1, int colour);
// A bitmap of 4 bytes per pixel (blue, green, red, alpha; no transparent
// marker) blended onto the draw plane: d = ((255 - a) * d + a * s) >> 8 per
// colour byte. 3- and 4-byte canvases only; does nothing on 1-byte ones.
void blend_sprite(int x, int y, const uint8_t* bitmap);
// draw_sprite of a 1-byte bitmap onto the display plane; 1-byte canvases
// only, does nothing on others.
void draw_display_sprite(int x, int y, const uint8_t* bitmap);
// Seeks the open file to offset and reads a sprite into buffer, which holds
// capacity bytes. Returns 1 when the whole sprite was read; otherwise 0, and
// the buffer (when it has room for the two size bytes) holds an empty 0 x 0
// sprite, so that drawing it draws nothing.
int read_sprite(uint8_t* buffer, size_t capacity, std::FILE* file, long offset);
// Opens the file at path in binary mode and reads a sprite as read_sprite
// does. Returns 0 when the file cannot be opened, is not a regular file (a
// FIFO or a device; checked without waiting) or the sprite is not all
// there, else 1.
int load_sprite(uint8_t* buffer, size_t capacity, const char* path, long offset);
