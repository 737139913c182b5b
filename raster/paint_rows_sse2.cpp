// Vector row loops of the 3- and 4-byte glyph painters: SSE2, four pixels at
// a time (see raster/paint_rows.h for where they apply).
//
// Each vector holds four canvas pixels as they lie in the plane (12 bytes
// of a 3-byte canvas, 16 of a 4-byte one) and the four glyph pixels in the
// same byte places, so every channel meets its own glyph intensity and
// colour channel byte for byte. The blends are the plain loop's formulas,
// worked in 16-bit lanes: a product of two channels is at most 255 * 255,
// and "x * y >> 8" is one _mm_mulhi_epu16 (the high half of x * y * 256)
// when one operand is unpacked into the high byte of its lane. Complements
// (255 - v) are an exclusive or with 255. Bytes the plain loop leaves alone
// (transparent glyph pixels, the fourth byte of a 4-byte pixel) are put back
// from the canvas as it was loaded.
//
// Loads and stores touch exactly the row's pixels, nothing before or after:
// a row of count >= 4 pixels is painted as vectors at 0, 4, 8, ... and one
// last vector ending at the row's end, which may overlap the one before it.
// That last vector is worked out from the row as it is before anything is
// stored, so the pixels both cover get the same bytes from both. A row of
// one to three pixels is one vector, loaded and stored in part.
#include "raster/paint_rows.h"

#if VANTELO_VECTOR_ROWS

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "raster/canvas.h"

namespace {

// The colour's channels as 16-bit lanes, for the low (bytes 0-7) and high
// (bytes 8-15) half of a pixel vector.
struct ColourLanes {
  __m128i c[2];                // c
  __m128i c_high[2];           // c << 8
  __m128i complement_high[2];  // (255 - c) << 8
};

// From 16 bytes holding each pixel's colour channels where its canvas
// channels lie.
ColourLanes colour_lanes(__m128i pattern) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i complement = _mm_xor_si128(pattern, _mm_set1_epi8(-1));
  ColourLanes lanes;
  lanes.c[0] = _mm_unpacklo_epi8(pattern, zero);
  lanes.c[1] = _mm_unpackhi_epi8(pattern, zero);
  lanes.c_high[0] = _mm_unpacklo_epi8(zero, pattern);
  lanes.c_high[1] = _mm_unpackhi_epi8(zero, pattern);
  lanes.complement_high[0] = _mm_unpacklo_epi8(zero, complement);
  lanes.complement_high[1] = _mm_unpackhi_epi8(zero, complement);
  return lanes;
}

// Half h of a vector's bytes as 16-bit lanes, each byte in the low byte of
// its lane (v) or in the high byte (v << 8).
inline __m128i low_lanes(__m128i v, int half) {
  return half ? _mm_unpackhi_epi8(v, _mm_setzero_si128()) : _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline __m128i high_lanes(__m128i v, int half) {
  return half ? _mm_unpackhi_epi8(_mm_setzero_si128(), v) : _mm_unpacklo_epi8(_mm_setzero_si128(), v);
}

const __m128i* vec(const uint8_t* p) { return reinterpret_cast<const __m128i*>(p); }
__m128i* vec(uint8_t* p) { return reinterpret_cast<__m128i*>(p); }

// Loads and stores of exactly n bytes: the loads fill the vector from byte
// 0 and leave the rest 0.
inline uint32_t load_u16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t load_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store_u16(uint8_t* p, uint32_t v) {
  uint16_t w = uint16_t(v);
  std::memcpy(p, &w, 2);
}
inline void store_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t low_u32(__m128i v) { return uint32_t(_mm_cvtsi128_si32(v)); }

inline __m128i load_3(const uint8_t* p) { return _mm_cvtsi32_si128(int(load_u16(p) | uint32_t(p[2]) << 16)); }
inline __m128i load_6(const uint8_t* p) {
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(load_u32(p))), _mm_cvtsi32_si128(int(load_u16(p + 4))));
}
inline __m128i load_8(const uint8_t* p) { return _mm_loadl_epi64(vec(p)); }
inline __m128i load_9(const uint8_t* p) { return _mm_insert_epi16(load_8(p), p[8], 4); }
inline __m128i load_12(const uint8_t* p) {
  return _mm_unpacklo_epi64(load_8(p), _mm_cvtsi32_si128(int(load_u32(p + 8))));
}
inline void store_3(uint8_t* p, __m128i v) {
  uint32_t low = low_u32(v);
  store_u16(p, low);
  p[2] = uint8_t(low >> 16);
}
inline void store_6(uint8_t* p, __m128i v) {
  store_u32(p, low_u32(v));
  store_u16(p + 4, low_u32(_mm_srli_si128(v, 4)));
}
inline void store_8(uint8_t* p, __m128i v) { _mm_storel_epi64(vec(p), v); }
inline void store_9(uint8_t* p, __m128i v) {
  store_8(p, v);
  p[8] = uint8_t(_mm_extract_epi16(v, 4));
}
inline void store_12(uint8_t* p, __m128i v) {
  store_8(p, v);
  store_u32(p + 8, low_u32(_mm_srli_si128(v, 8)));
}

// A 3-byte canvas: the glyph's bytes lie as the canvas's do.
struct Canvas3 {
  static constexpr int STRIDE = 3;
  static constexpr int PIXEL_BYTES = 0x0FFF;  // the bytes of four pixels, as a movemask
  // A 3-byte value (0x00RRGGBB) repeated from byte 0: b g r b g r ...
  static __m128i pattern(int value) {
    uint32_t c = uint32_t(value) & 0xFFFFFF;
    return _mm_setr_epi32(int(c | c << 24), int(c >> 8 | c << 16), int(c >> 16 | c << 8), int(c | c << 24));
  }
  static __m128i load_canvas(const uint8_t* d) { return load_12(d); }
  static void store_canvas(uint8_t* d, __m128i v) { store_12(d, v); }
  static __m128i load_glyph(const uint8_t* g) { return load_12(g); }
  // n = 1-3 pixels: 3n bytes of canvas or glyph.
  static __m128i load_part(const uint8_t* p, int n) { return n == 1 ? load_3(p) : n == 2 ? load_6(p) : load_9(p); }
  static __m128i load_canvas_part(const uint8_t* d, int n) { return load_part(d, n); }
  static __m128i load_glyph_part(const uint8_t* g, int n) { return load_part(g, n); }
  static void store_canvas_part(uint8_t* d, __m128i v, int n) {
    if (n == 1) {
      store_3(d, v);
    } else if (n == 2) {
      store_6(d, v);
    } else {
      store_9(d, v);
    }
  }
  // 0xFF on the glyph bytes equal to the transparent pixel's.
  static __m128i clear_bytes(__m128i g) { return _mm_cmpeq_epi8(g, pattern(GLYPH_CLEAR_COLOUR)); }
  // 0xFF on the three bytes of each transparent pixel: the clear bytes
  // gathered per pixel at its first byte (the two shifts bring the second
  // and third bytes there), then spread back over three.
  static __m128i kept(__m128i same) {
    const __m128i all_three = _mm_and_si128(same, _mm_and_si128(_mm_srli_si128(same, 1), _mm_srli_si128(same, 2)));
    const __m128i first = _mm_and_si128(all_three, _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0));
    return _mm_or_si128(first, _mm_or_si128(_mm_slli_si128(first, 1), _mm_slli_si128(first, 2)));
  }
  // Without transparent pixels every byte is painted: the nine operations of
  // kept and the selection are saved, worth a branch.
  static constexpr bool UNMASKED_PATH = true;
};

// A 4-byte canvas: the glyph's 3-byte pixels are spread into 4-byte lanes.
struct Canvas4 {
  static constexpr int STRIDE = 4;
  static constexpr int PIXEL_BYTES = 0xFFFF;
  static __m128i pattern(int value) { return _mm_set1_epi32(value & 0xFFFFFF); }
  static __m128i load_canvas(const uint8_t* d) { return _mm_loadu_si128(vec(d)); }
  static void store_canvas(uint8_t* d, __m128i v) { _mm_storeu_si128(vec(d), v); }
  // Glyph bytes 0-11 as b g r 0 per lane: bytes 0-5 and 6-11 go to the two
  // 64-bit halves (pixels at bytes 0-2 and 3-5 of each), then each half's
  // second pixel moves up one byte.
  static __m128i load_glyph(const uint8_t* g) {
    return spread(_mm_unpacklo_epi64(load_8(g), _mm_srli_epi64(load_8(g + 4), 16)));
  }
  static __m128i spread(__m128i halves) {
    return _mm_or_si128(_mm_and_si128(halves, _mm_set1_epi64x(0x0000000000FFFFFF)),
                        _mm_and_si128(_mm_slli_epi64(halves, 8), _mm_set1_epi64x(0x00FFFFFF00000000)));
  }
  // n = 1-3 pixels: 4n canvas bytes, 3n glyph bytes (spread as above).
  static __m128i load_canvas_part(const uint8_t* d, int n) {
    return n == 1 ? _mm_cvtsi32_si128(int(load_u32(d))) : n == 2 ? load_8(d) : load_12(d);
  }
  static __m128i load_glyph_part(const uint8_t* g, int n) {
    if (n == 1) return load_3(g);
    if (n == 2) return spread(load_6(g));
    return spread(_mm_unpacklo_epi64(load_8(g), load_3(g + 6)));
  }
  static void store_canvas_part(uint8_t* d, __m128i v, int n) {
    if (n == 1) {
      store_u32(d, low_u32(v));
    } else if (n == 2) {
      store_8(d, v);
    } else {
      store_12(d, v);
    }
  }
  // 0xFF on transparent pixels.
  static __m128i clear_bytes(__m128i g) { return _mm_cmpeq_epi32(g, _mm_set1_epi32(GLYPH_CLEAR_COLOUR)); }
  // ... and on every fourth byte.
  static __m128i kept(__m128i clear) { return _mm_or_si128(clear, fourth_bytes()); }
  // The fourth bytes are kept anyway, so a vector without transparent
  // pixels saves one operation only: not worth a branch.
  static constexpr bool UNMASKED_PATH = false;
  static __m128i fourth_bytes() { return _mm_set1_epi32(int(0xFF000000u)); }
};

// The blends, on 16 canvas bytes d and the glyph intensities g lying in the
// same places; each gives what the plain loop's pixel would write there.

// c * g
struct TintLanes {
  static __m128i blend(__m128i, __m128i g, const ColourLanes& c) {
    __m128i r[2];
    for (int h = 0; h < 2; h++) r[h] = _mm_mulhi_epu16(c.c_high[h], low_lanes(g, h));
    return _mm_packus_epi16(r[0], r[1]);
  }
};

// d * (1 - g * (1 - c))
struct DarkenLanes {
  static __m128i blend(__m128i d, __m128i g, const ColourLanes& c) {
    const __m128i ff = _mm_set1_epi16(0xFF);
    __m128i r[2];
    for (int h = 0; h < 2; h++) {
      __m128i factor = _mm_xor_si128(_mm_mulhi_epu16(c.complement_high[h], low_lanes(g, h)), ff);
      r[h] = _mm_mulhi_epu16(high_lanes(d, h), factor);
    }
    return _mm_packus_epi16(r[0], r[1]);
  }
};

// 1 - (1 - c * g) * (1 - d)
struct LightenLanes {
  static __m128i blend(__m128i d, __m128i g, const ColourLanes& c) {
    const __m128i ff = _mm_set1_epi16(0xFF);
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i room = _mm_xor_si128(d, ones);
    __m128i r[2];
    for (int h = 0; h < 2; h++) {
      __m128i left = _mm_xor_si128(_mm_mulhi_epu16(c.c_high[h], low_lanes(g, h)), ff);
      r[h] = _mm_mulhi_epu16(left, high_lanes(room, h));
    }
    return _mm_xor_si128(_mm_packus_epi16(r[0], r[1]), ones);
  }
};

// 1 - (1 - d * (1 - g)) * (1 - c * g). The colour's part, (255 - (c * g >>
// 8)) << 8, is the high byte of c * g complemented: ~(c * g) & 0xFF00.
struct SolidLanes {
  static __m128i blend(__m128i d, __m128i g, const ColourLanes& c) {
    const __m128i ff = _mm_set1_epi16(0xFF);
    const __m128i ff00 = _mm_set1_epi16(short(0xFF00));
    __m128i r[2];
    for (int h = 0; h < 2; h++) {
      __m128i intensity = low_lanes(g, h);
      __m128i kept = _mm_mulhi_epu16(high_lanes(d, h), _mm_xor_si128(intensity, ff));
      __m128i left_high = _mm_andnot_si128(_mm_mullo_epi16(c.c[h], intensity), ff00);
      r[h] = _mm_mulhi_epu16(_mm_xor_si128(kept, ff), left_high);
    }
    return _mm_xor_si128(_mm_packus_epi16(r[0], r[1]), _mm_set1_epi8(-1));
  }
};

// The blend where the glyph is not transparent, the canvas bytes elsewhere.
inline __m128i select_painted(__m128i keep, __m128i canvas_bytes, __m128i painted) {
  return _mm_or_si128(_mm_and_si128(keep, canvas_bytes), _mm_andnot_si128(keep, painted));
}

// Four pixels from the canvas as it is at d into *out: the blend where the
// glyph is not transparent, the canvas bytes elsewhere. False, with nothing
// loaded from the canvas, when all four are transparent (the spaces of a
// text, the margins of most glyphs). A vector without transparent pixels,
// as most of a dense glyph is, needs no per-pixel mask.
template <typename Canvas, typename Blend>
inline bool paint_4(const uint8_t* d, const uint8_t* g, const ColourLanes& lanes, __m128i* out) {
  const __m128i glyph_bytes = Canvas::load_glyph(g);
  const __m128i clear = Canvas::clear_bytes(glyph_bytes);
  const int clear_bits = _mm_movemask_epi8(clear) & Canvas::PIXEL_BYTES;
  if (clear_bits == Canvas::PIXEL_BYTES) return false;
  const __m128i canvas_bytes = Canvas::load_canvas(d);
  const __m128i painted = Blend::blend(canvas_bytes, glyph_bytes, lanes);
  if constexpr (Canvas::UNMASKED_PATH) {
    if (clear_bits == 0) {
      *out = painted;
      return true;
    }
  }
  *out = select_painted(Canvas::kept(clear), canvas_bytes, painted);
  return true;
}

// Rows of n = 1-3 pixels, one part-filled vector each.
template <typename Canvas, typename Blend>
void narrow_rows(uint8_t* d, int pitch, const uint8_t* g, int n, int rows, const ColourLanes& lanes) {
  for (int j = 0; j < rows; j++, d += pitch, g += 3 * n) {
    const __m128i canvas_bytes = Canvas::load_canvas_part(d, n);
    const __m128i glyph_bytes = Canvas::load_glyph_part(g, n);
    const __m128i painted = Blend::blend(canvas_bytes, glyph_bytes, lanes);
    const __m128i keep = Canvas::kept(Canvas::clear_bytes(glyph_bytes));
    Canvas::store_canvas_part(d, select_painted(keep, canvas_bytes, painted), n);
  }
}

template <typename Canvas, typename Blend>
void vector_rows(uint8_t* d, int pitch, const uint8_t* g, int count, int rows, int colour) {
  if (count <= 0) return;
  const ColourLanes lanes = colour_lanes(Canvas::pattern(colour));
  if (count < 4) {
    narrow_rows<Canvas, Blend>(d, pitch, g, count, rows, lanes);
    return;
  }
  constexpr int STRIDE = Canvas::STRIDE;
  const int last = count - 4;
  if (count <= 8) {
    // Most glyphs: the row's last four pixels and, unless they are the
    // whole row, its first four, without the loop below.
    for (int j = 0; j < rows; j++, d += pitch, g += 3 * count) {
      __m128i tail, first;
      const bool tail_painted = paint_4<Canvas, Blend>(d + last * STRIDE, g + 3 * last, lanes, &tail);
      if (last > 0 && paint_4<Canvas, Blend>(d, g, lanes, &first)) Canvas::store_canvas(d, first);
      if (tail_painted) Canvas::store_canvas(d + last * STRIDE, tail);
    }
    return;
  }
  for (int j = 0; j < rows; j++, d += pitch, g += 3 * count) {
    __m128i tail;
    const bool tail_painted = paint_4<Canvas, Blend>(d + last * STRIDE, g + 3 * last, lanes, &tail);
    for (int i = 0; i < last; i += 4) {
      __m128i pixels;
      if (paint_4<Canvas, Blend>(d + i * STRIDE, g + 3 * i, lanes, &pixels))
        Canvas::store_canvas(d + i * STRIDE, pixels);
    }
    if (tail_painted) Canvas::store_canvas(d + last * STRIDE, tail);
  }
}

template <typename Canvas>
constexpr GlyphRowLoops vector_row_loops() {
  return {{nullptr, vector_rows<Canvas, TintLanes>, vector_rows<Canvas, DarkenLanes>, vector_rows<Canvas, LightenLanes>,
           vector_rows<Canvas, SolidLanes>}};
}

}  // namespace

const GlyphRowLoops vector_rows_3 = vector_row_loops<Canvas3>();
const GlyphRowLoops vector_rows_4 = vector_row_loops<Canvas4>();

#endif
