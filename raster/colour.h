// Colour and palette helpers.
//
// A colour is 0x00RRGGBB (red = colour >> 16, so the top byte must be zero).
// Float palettes are three arrays of 256 floats (red, green, blue), each
// component in 0.0 .. 1.0. Float components become bytes as
// trunc(255.4 * component^(1 / gamma)), so 1.0 maps to 255.
#pragma once

#include <cstdint>

int colour_multiply(int a, int b);
int colour_screen(int a, int b);
int colour_add(int a, int b);
int colour_gamma(int colour, double gamma);

// The colours the standard 1-byte palette stands for.
void reference_palette(float* red, float* green, float* blue);
// 1 when the canvas palette holds the standard colours (standard_palette_colour
// of raster/canvas.h) in all 256 entries (flags are not compared), else 0.
int palette_is_standard();
// Canvas palette entries as fractions: byte / 256.0 (so 255 reads 0.99609375).
void palette_to_floats(float* red, float* green, float* blue);
void palette_entry_to_floats(uint8_t index, float* red, float* green, float* blue);
int set_palette_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void build_hue_palette(float gamma);
void build_brightness_palette(float gamma, int invert);
