// The colour rows of the 24-bit glyph painters (raster/paint_rgb.h).
#include "raster/paint_rgb.h"

// One cache per kind of row: the Bordered text style alternates Darken in
// one colour with Lighten in another, and each keeps its rows.
static ChannelRows tint_cache = {-1, {}};
static ChannelRows tint_complement_cache = {-1, {}};
static ChannelRows darken_cache = {-1, {}};

static int channel(int colour, int k) { return (colour >> (8 * k)) & 0xFF; }

const ChannelRows* tint_rows(int colour) {
  colour &= 0xFFFFFF;  // the top byte plays no part; -1 marks no rows
  if (tint_cache.colour != colour) {
    for (int k = 0; k < 3; k++) {
      int c = channel(colour, k);
      for (int g = 0; g < 256; g++) tint_cache.row[k][g] = uint8_t((c * g) >> 8);
    }
    tint_cache.colour = colour;
  }
  return &tint_cache;
}

const ChannelRows* tint_complement_rows(int colour) {
  colour &= 0xFFFFFF;  // the top byte plays no part; -1 marks no rows
  if (tint_complement_cache.colour != colour) {
    for (int k = 0; k < 3; k++) {
      int c = channel(colour, k);
      for (int g = 0; g < 256; g++) tint_complement_cache.row[k][g] = uint8_t(255 - ((c * g) >> 8));
    }
    tint_complement_cache.colour = colour;
  }
  return &tint_complement_cache;
}

const ChannelRows* darken_rows(int colour) {
  colour &= 0xFFFFFF;  // the top byte plays no part; -1 marks no rows
  if (darken_cache.colour != colour) {
    for (int k = 0; k < 3; k++) {
      int c = channel(colour, k);
      for (int g = 0; g < 256; g++) darken_cache.row[k][g] = uint8_t(255 - (((255 - c) * g) >> 8));
    }
    darken_cache.colour = colour;
  }
  return &darken_cache;
}
