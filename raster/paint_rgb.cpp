// Glyph painters and blend pixels of 3- and 4-byte canvases, and the plain
// row loops of the painters (see raster/paint_rows.h).
//
// The two depths differ only in the canvas step, so every function here is
// a template on it, STRIDE; blends_3 and blends_4 are its two instances, with
// the stride a constant in every loop. The fourth byte of a 4-byte pixel is
// never changed.
//
// Channels are 0-255 and ">> 8" stands for the division by 255: it is a
// shift instead of a division, at the price of 255 * 255 >> 8 being 254, so
// full intensity in full colour falls one step short of the colour.
// Glyph pixels are three bytes in canvas order (blue, green, red) acting as
// per-channel intensities; GLYPH_CLEAR_BYTES marks a transparent pixel.
#include <cstddef>
#include <cstdint>

#include "raster/canvas.h"
#include "raster/paint_depths.h"
#include "raster/paint_rows.h"
#include "raster/pixels.h"

namespace {

// Per-channel rows of a colour's blend factor by glyph intensity (g, 0-255),
// kept until the colour changes. Text comes in long runs of one colour, so a
// glyph usually finds its rows ready, and the inner loops do one look-up
// where the formula would take a multiply, a shift and a subtraction.
struct ChannelRows {
  int colour;  // the colour (0x00RRGGBB) the rows were made for; -1 while empty
  uint8_t row[3][256];
};

// One cache per kind of row: the Bordered text style alternates Darken in
// one colour with Lighten in another, and each keeps its rows.
ChannelRows tint_cache = {-1, {}};
ChannelRows tint_complement_cache = {-1, {}};
ChannelRows darken_cache = {-1, {}};

// Fills the cache for the colour (the top byte plays no part; -1 marks no
// rows) with factor(ck, g) for each channel k.
template <typename Factor>
const ChannelRows* channel_rows(ChannelRows* cache, int colour, Factor factor) {
  colour &= 0xFFFFFF;
  if (cache->colour != colour) {
    for (int k = 0; k < 3; k++) {
      int c = (colour >> (8 * k)) & 0xFF;
      for (int g = 0; g < 256; g++) cache->row[k][g] = uint8_t(factor(c, g));
    }
    cache->colour = colour;
  }
  return cache;
}

// (ck * g) >> 8: the glyph tinted with the colour.
const ChannelRows* tint_rows(int colour) {
  return channel_rows(&tint_cache, colour, [](int c, int g) { return (c * g) >> 8; });
}

// 255 - ((ck * g) >> 8): what the tinted glyph leaves of white.
const ChannelRows* tint_complement_rows(int colour) {
  return channel_rows(&tint_complement_cache, colour, [](int c, int g) { return 255 - ((c * g) >> 8); });
}

// 255 - (((255 - ck) * g) >> 8): the factor darkening a canvas byte.
const ChannelRows* darken_rows(int colour) {
  return channel_rows(&darken_cache, colour, [](int c, int g) { return 255 - (((255 - c) * g) >> 8); });
}

// c * g, from tint_rows.
struct TintRow {
  static const ChannelRows* rows(int colour) { return tint_rows(colour); }
  static void pixel(uint8_t* d, const uint8_t* g, const ChannelRows* r) {
    d[0] = r->row[0][g[0]];
    d[1] = r->row[1][g[1]];
    d[2] = r->row[2][g[2]];
  }
};

// d * (1 - g * (1 - c)), from darken_rows.
struct DarkenRow {
  static const ChannelRows* rows(int colour) { return darken_rows(colour); }
  static void pixel(uint8_t* d, const uint8_t* g, const ChannelRows* r) {
    d[0] = uint8_t((d[0] * r->row[0][g[0]]) >> 8);
    d[1] = uint8_t((d[1] * r->row[1][g[1]]) >> 8);
    d[2] = uint8_t((d[2] * r->row[2][g[2]]) >> 8);
  }
};

// 1 - (1 - c * g) * (1 - d), from tint_complement_rows.
struct LightenRow {
  static const ChannelRows* rows(int colour) { return tint_complement_rows(colour); }
  static void pixel(uint8_t* d, const uint8_t* g, const ChannelRows* r) {
    d[0] = uint8_t(255 - ((r->row[0][g[0]] * (255 - d[0])) >> 8));
    d[1] = uint8_t(255 - ((r->row[1][g[1]] * (255 - d[1])) >> 8));
    d[2] = uint8_t(255 - ((r->row[2][g[2]] * (255 - d[2])) >> 8));
  }
};

// 1 - (1 - d * (1 - g)) * (1 - c * g), from tint_complement_rows.
struct SolidRow {
  static int channel(int d, int g, int tint_complement) {
    int kept = (d * (255 - g)) >> 8;
    return 255 - (((255 - kept) * tint_complement) >> 8);
  }
  static const ChannelRows* rows(int colour) { return tint_complement_rows(colour); }
  static void pixel(uint8_t* d, const uint8_t* g, const ChannelRows* r) {
    d[0] = uint8_t(channel(d[0], g[0], r->row[0][g[0]]));
    d[1] = uint8_t(channel(d[1], g[1], r->row[1][g[1]]));
    d[2] = uint8_t(channel(d[2], g[2], r->row[2][g[2]]));
  }
};

// Blends count glyph pixels s onto canvas pixels d, skipping transparent
// ones.
template <int STRIDE, typename Blend>
void paint_row_rgb(uint8_t* d, const uint8_t* s, int count, const ChannelRows* rows) {
  for (int i = 0; i < count; i++, d += STRIDE, s += 3) {
    if (!glyph_pixel_clear(s)) Blend::pixel(d, s, rows);
  }
}

// The plain row loop of a blend (a GlyphRowsFunc).
template <int STRIDE, typename Blend>
void plain_rows(uint8_t* d, int pitch, const uint8_t* g, int count, int rows, int colour) {
  const ChannelRows* factors = Blend::rows(colour);
  for (int j = 0; j < rows; j++, d += pitch, g += 3 * count) paint_row_rgb<STRIDE, Blend>(d, g, count, factors);
}

// The row loops the painters call, bound by select_glyph_rows.
#if VANTELO_VECTOR_ROWS
const GlyphRowLoops* row_loops_3 = &vector_rows_3;
const GlyphRowLoops* row_loops_4 = &vector_rows_4;
#else
const GlyphRowLoops* row_loops_3 = &plain_rows_3;
const GlyphRowLoops* row_loops_4 = &plain_rows_4;
#endif

// Paints a glyph in one mode: the placement walk of raster/pixels.h
// (wrapping at the clip rectangle or at 0, guarding every row), then each
// row's part that may be painted. A glyph whose rows are all whole (any
// glyph inside the clip rectangle) goes to the row loop as one block, with
// the glyph width as every row's count and no per-row tests.
template <int STRIDE, int WRAP, int MODE>
void paint_glyph_rgb(int x, int y, const uint8_t* glyph, int colour) {
  const GlyphRowsFunc paint_rows = (STRIDE == 3 ? row_loops_3 : row_loops_4)->modes[MODE];
  int w = glyph[0];
  int h = glyph[1];
  const uint8_t* g = glyph + 2;
  int pitch = canvas.draw_pitch;
  uint8_t* plane = canvas.draw_plane;
  PlacementWalk walk = placement_start(x, y, w, pitch, STRIDE, WRAP, PLACE_GUARD_EVERY_ROW);
  if (placement_rows_whole(walk, h)) {
    paint_rows(plane + walk.next, pitch, g, w, h, colour);
    return;
  }
  for (int j = 0; j < h; j++, g += 3 * w) {
    PlacedRow part = placement_row(&walk);
    paint_rows(plane + part.offset, pitch, g + 3 * part.first, part.count, 1, colour);
  }
}

template <int STRIDE>
void multiply_pixel_rgb(int x, int y, int colour) {
  uint8_t* d = canvas.draw_plane + pixel_offset(x, y, canvas.draw_pitch, STRIDE);
  d[0] = uint8_t((d[0] * (colour & 0xFF)) >> 8);
  d[1] = uint8_t((d[1] * ((colour >> 8) & 0xFF)) >> 8);
  d[2] = uint8_t((d[2] * ((colour >> 16) & 0xFF)) >> 8);
}

template <int STRIDE>
void screen_pixel_rgb(int x, int y, int colour) {
  uint8_t* d = canvas.draw_plane + pixel_offset(x, y, canvas.draw_pitch, STRIDE);
  d[0] = uint8_t(255 - (((255 - d[0]) * (255 - (colour & 0xFF))) >> 8));
  d[1] = uint8_t(255 - (((255 - d[1]) * (255 - ((colour >> 8) & 0xFF))) >> 8));
  d[2] = uint8_t(255 - (((255 - d[2]) * (255 - ((colour >> 16) & 0xFF))) >> 8));
}

template <int STRIDE>
constexpr GlyphBlends rgb_blends() {
  return {multiply_pixel_rgb<STRIDE>,
          screen_pixel_rgb<STRIDE>,
          {nullptr, paint_glyph_rgb<STRIDE, PLACE_WRAP_AT_ZERO, PAINT_TINT>,
           paint_glyph_rgb<STRIDE, PLACE_WRAP_AT_CLIP, PAINT_DARKEN>,
           paint_glyph_rgb<STRIDE, PLACE_WRAP_AT_CLIP, PAINT_LIGHTEN>,
           paint_glyph_rgb<STRIDE, PLACE_WRAP_AT_CLIP, PAINT_SOLID>}};
}

template <int STRIDE>
constexpr GlyphRowLoops plain_row_loops() {
  return {{nullptr, plain_rows<STRIDE, TintRow>, plain_rows<STRIDE, DarkenRow>, plain_rows<STRIDE, LightenRow>,
           plain_rows<STRIDE, SolidRow>}};
}

}  // namespace

const GlyphBlends blends_3 = rgb_blends<3>();
const GlyphBlends blends_4 = rgb_blends<4>();
const GlyphRowLoops plain_rows_3 = plain_row_loops<3>();
const GlyphRowLoops plain_rows_4 = plain_row_loops<4>();

int select_glyph_rows(int kind) {
  bool vector = VANTELO_VECTOR_ROWS && kind == GLYPH_ROWS_VECTOR;
#if VANTELO_VECTOR_ROWS
  row_loops_3 = vector ? &vector_rows_3 : &plain_rows_3;
  row_loops_4 = vector ? &vector_rows_4 : &plain_rows_4;
#endif
  return vector ? GLYPH_ROWS_VECTOR : GLYPH_ROWS_PLAIN;
}
