// Row loops of the 3- and 4-byte glyph painters (internal to raster/).
//
// The painters of raster/paint_rgb.cpp place a glyph and hand its pixels, a
// block of whole rows or one clipped row at a time, to a row loop of the
// mode: `rows` rows of `count` glyph pixels each (3 bytes, canvas order,
// rows following each other in the glyph) onto `rows` canvas rows `pitch`
// bytes apart, blended with the colour. Rows are painted in order, each
// after the one before is written, as the plain loop paints them.
//
// Two sets of row loops compute the same bytes:
//   plain   one pixel at a time through the colour's factor rows; built
//           everywhere, and the reference the vector loops are tested
//           against (raster/paint_rgb.cpp).
//   vector  SSE2, four pixels a vector, the blends worked out in 16-bit
//           lanes (raster/paint_rows_sse2.cpp); built on x86-64, where
//           every processor has SSE2, and used there by default.
// select_glyph_rows binds one set for both depths; tests run each.
#pragma once

#include <cstdint>

#include "raster/paint.h"

typedef void (*GlyphRowsFunc)(uint8_t* d, int pitch, const uint8_t* g, int count, int rows, int colour);

struct GlyphRowLoops {
  GlyphRowsFunc modes[5];  // by PaintMode; index 0 unused
};

extern const GlyphRowLoops plain_rows_3;
extern const GlyphRowLoops plain_rows_4;

#if defined(__SSE2__)
#define VANTELO_VECTOR_ROWS 1
extern const GlyphRowLoops vector_rows_3;
extern const GlyphRowLoops vector_rows_4;
#else
#define VANTELO_VECTOR_ROWS 0
#endif

enum GlyphRowKind {
  GLYPH_ROWS_PLAIN = 0,
  GLYPH_ROWS_VECTOR = 1,  // the default where built
};

// Binds the row loops of that kind for the 3- and 4-byte painters (the plain
// ones for GLYPH_ROWS_VECTOR where no vector loops are built) and returns
// the kind bound.
int select_glyph_rows(int kind);
