// Colour arithmetic on 0x00RRGGBB values and the palette builders.
#include "raster/colour.h"

#include <cmath>

#include "raster/canvas.h"

// Each channel is masked to a byte before the arithmetic: the callers' colours
// have a zero top byte, and the mask keeps a stray top byte from spilling
// into the shifts below.
static int channel(int colour, int shift) { return (colour >> shift) & 0xFF; }

static int pack(int red, int green, int blue) { return red << 16 | green << 8 | blue; }

// ">> 8" stands for the division by 255, so 255 * 255 gives 254.
int colour_multiply(int a, int b) {
  return pack(channel(a, 16) * channel(b, 16) >> 8, channel(a, 8) * channel(b, 8) >> 8,
              channel(a, 0) * channel(b, 0) >> 8);
}

int colour_screen(int a, int b) { return colour_multiply(a ^ 0xFFFFFF, b ^ 0xFFFFFF) ^ 0xFFFFFF; }

static int add_channel(int a, int b) { return a + b > 255 ? 255 : a + b; }

int colour_add(int a, int b) {
  return pack(add_channel(channel(a, 16), channel(b, 16)), add_channel(channel(a, 8), channel(b, 8)),
              add_channel(channel(a, 0), channel(b, 0)));
}

// trunc(255.4 * fraction^(1 / gamma)): the factor 255.4 lets 1.0 reach 255.
// A gamma of zero, below zero or NaN can push the power to infinity or NaN;
// the result is held to 0 .. 255 so the conversion to int stays defined.
static int gamma_byte(double fraction, double gamma) {
  const double value = 255.4 * std::pow(fraction, 1.0 / gamma);
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return int(value);
}

int colour_gamma(int colour, double gamma) {
  return pack(gamma_byte(channel(colour, 16) / 255.0, gamma), gamma_byte(channel(colour, 8) / 255.0, gamma),
              gamma_byte(channel(colour, 0) / 255.0, gamma));
}

// Entries 0-15 of both float palettes: bit 2 red, bit 1 green, bit 0 blue, at
// full strength when bit 3 is set, else half. Entry 8 is a dark grey here,
// unlike the byte palette, where it is black.
static void basic_colours(float* red, float* green, float* blue) {
  for (int i = 0; i < 16; i++) {
    const float level = (i & 8) ? 1.0f : 0.5f;
    red[i] = (i & 4) ? level : 0.0f;
    green[i] = (i & 2) ? level : 0.0f;
    blue[i] = (i & 1) ? level : 0.0f;
  }
  red[8] = green[8] = blue[8] = 0.25f;
}

void reference_palette(float* red, float* green, float* blue) {
  basic_colours(red, green, blue);
  // Greys reach 1.0 at 39, where the byte palette's (i - 16) * 11 stops at 253.
  for (int i = 16; i < 40; i++) red[i] = green[i] = blue[i] = float((i - 16) / 23.0);
  for (int i = 40; i < 256; i++) {
    const int k = i - 40;
    red[i] = float(0.2 * (k % 6));
    green[i] = float(0.2 * (k / 6 % 6));
    blue[i] = float(0.2 * (k / 36));
  }
}

// Divides by 256, not 255: byte 255 reads as 0.99609375, and * 256 gives the
// byte back exactly.
void palette_entry_to_floats(uint8_t index, float* red, float* green, float* blue) {
  const PaletteEntry& entry = canvas.palette[index];
  *red = float(entry.red / 256.0);
  *green = float(entry.green / 256.0);
  *blue = float(entry.blue / 256.0);
}

void palette_to_floats(float* red, float* green, float* blue) {
  for (int i = 0; i < 256; i++) palette_entry_to_floats(uint8_t(i), &red[i], &green[i], &blue[i]);
}

int palette_is_standard() {
  for (int i = 0; i < 256; i++) {
    uint8_t red, green, blue;
    standard_palette_colour(i, &red, &green, &blue);
    const PaletteEntry& entry = canvas.palette[i];
    if (entry.red != red || entry.green != green || entry.blue != blue) return 0;
  }
  return 1;
}

int set_palette_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PaletteEntry& entry = canvas.palette[index];
  entry.red = red;
  entry.green = green;
  entry.blue = blue;
  entry.flags = 4;
  platform_palette_changed(index, index);
  return index;
}

// Stores a whole float palette in the canvas palette through the gamma.
static void store_palette(const float* red, const float* green, const float* blue, float gamma) {
  for (int i = 0; i < 256; i++) {
    PaletteEntry& entry = canvas.palette[i];
    entry.red = uint8_t(gamma_byte(red[i], gamma));
    entry.green = uint8_t(gamma_byte(green[i], gamma));
    entry.blue = uint8_t(gamma_byte(blue[i], gamma));
    entry.flags = 4;
  }
  platform_palette_changed(0, 255);
}

void build_hue_palette(float gamma) {
  float red[256], green[256], blue[256];
  basic_colours(red, green, blue);
  for (int i = 16; i < 32; i++) red[i] = green[i] = blue[i] = float((i - 16) / 15.0);
  // Four rings of 24 hues: full colours, pastels (raised floor), then two
  // darker rings. Each sector of four entries moves one channel between lo
  // and hi while the other two stay put.
  for (int i = 32; i < 128; i++) {
    const int j = i - 32;
    const int level = j / 24;
    const double lo = level == 1 ? 0.5 : 0.0;
    const double hi = level <= 1 ? 1.0 : level == 2 ? 0.25 : 0.5;
    int t = j % 8;
    if (t > 4) t = 8 - t;
    const double mid = (1.0 - t / 4.0) * lo + (t / 4.0) * hi;
    double r = 0, g = 0, b = 0;
    switch (j / 4 % 6) {
      case 0: r = mid, g = lo, b = hi; break;
      case 1: r = hi, g = lo, b = mid; break;
      case 2: r = hi, g = mid, b = lo; break;
      case 3: r = mid, g = hi, b = lo; break;
      case 4: r = lo, g = hi, b = mid; break;
      default: r = lo, g = mid, b = hi; break;
    }
    red[i] = float(r);
    green[i] = float(g);
    blue[i] = float(b);
  }
  for (int i = 128; i < 253; i++) {
    const int k = i - 128;
    red[i] = float(0.25 * (k % 5));
    green[i] = float(0.25 * (k / 5 % 5));
    blue[i] = float(0.25 * (k / 25));
  }
  for (int i = 253; i < 256; i++) red[i] = green[i] = blue[i] = 0.0f;
  store_palette(red, green, blue, gamma);
}

static float clamp_unit(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

void build_brightness_palette(float gamma, int invert) {
  float red[256], green[256], blue[256];
  reference_palette(red, green, blue);
  if (invert) {
    // Moves the mean brightness m to about 1 - m, keeping the hue. The shift
    // is worked in double: in float, a component the shift should cancel
    // (0.2 in a colour of mean 0.6) keeps a residue that a gamma of 3 or
    // more lifts to a visible byte.
    for (int i = 0; i < 256; i++) {
      const double shift = 2.0 * (0.5 - (red[i] + green[i] + blue[i]) / 3.0);
      red[i] = clamp_unit(float(red[i] + shift));
      green[i] = clamp_unit(float(green[i] + shift));
      blue[i] = clamp_unit(float(blue[i] + shift));
    }
  }
  store_palette(red, green, blue, gamma);
}
