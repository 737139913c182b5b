// Styled font variants: fonts whose glyphs are computed from a loaded base
// font by a horizontal and a vertical scale, a boldness and a skew.
//
// font_variant answers a style request with a font: an existing font whose
// style scores above 0 against the request, or else a new variant. A new
// variant is a clone of the loaded font behind the best complete match, named
// after it with one suffix per parameter that is not neutral
// (":width=%g", ":height=%g", ":boldness=%g", ":skew=%g", in that order), put
// into font_list, and built by variants_synthesise before it is returned.
//
// Synthesis works in steps of one stage of one glyph, taken in turn from
// every incomplete font of the list, and reads synth_clock before each step:
// it stops when every font is complete or the clock reaches
// VARIANTS_DEADLINE. Stages per glyph: 0 copy from the base and scale,
// 1 embolden, 2 skew, 3 clean and crop. The n-th glyph built is
// (n * 81) mod 512; a font is re-measured each time its finished count
// reaches a multiple of 32.
//
// Intensity maps: every transform works on a map of width * height floats in
// [0, 1] (0 is no ink) made by glyph_intensity, and writes its results back as
// grey: palette index 16 + floor(23.9 * v) for 1-byte glyphs, three equal
// bytes floor(255.9 * v) for 3-byte glyphs. Values are held to [0, 1] on the
// way out so that rounding can never wrap a byte.
//
// Pixel size: a glyph block does not record its own pixel size, so every
// operation here reads and writes a font's glyphs at that font's
// pixel_bytes, never at the canvas depth in force; a font made at one depth
// and transformed after the canvas changed depth keeps blocks of one size.
// Copying a glyph from a base of the other pixel size converts it through its
// intensity (transparent pixels stay transparent).
//
// Every glyph operation allocates the new glyph, stores it in the font's slot
// and releases the old one. Sizes are held to the glyph format's 255 columns
// and rows; a scale, boldness or skew that is not a number leaves the glyph
// unchanged, as does a negative scale factor.
#pragma once

#include <cstdint>

#include "font/font_store.h"

// Score units: a scale ratio of 1.05, half a pixel, a boldness of 0.02 and a
// skew of 0.05 each count as one unit of difference.
constexpr float STYLE_SCORE_FOREIGN = -1000.0f;  // styles of different bases
constexpr int VARIANT_NAME_CAPACITY = 1000;      // bytes of the name buffer, terminator included
constexpr int SYNTH_ORDER_MULTIPLIER = 81;
constexpr int SYNTH_MEASURE_EVERY = 32;
// No real clock reaches it (variants finish in the call that asks); kept as the scheduler's designed cut-off.
constexpr long double VARIANTS_DEADLINE = 9e99L;  // seconds of synth_clock
constexpr float VARIANT_CLEAN_THRESHOLD = 0.25f;

// The clock synthesis reads before every step, in seconds. The program binds
// its SecondsClock here at start-up; until then it reads the platform's
// millisecond tick count. Tests bind their own.
typedef long double (*SynthClockFunc)();
extern SynthClockFunc synth_clock;
long double synth_clock_ticks();

// Index into font_list of the font synthesis visits next; survives between
// calls and starts at 0.
extern int synth_cursor;

// Similarity of a candidate style to a request: 1 for identical styles,
// STYLE_SCORE_FOREIGN when the bases differ, lower as styles grow apart.
// glyphs_done and stage play no part.
float style_score(FontStyle request, FontStyle candidate);

// Finds or makes the font for the request (see the top of this file).
// A request without a base takes the base of the font its variant is built
// from; with an empty store there is nothing to find or copy, and the result
// is none.
Font* font_variant(FontStyle request);

// Deep copy of a font (glyphs at its pixel size, metrics, name, style),
// appended to font_list.
Font* font_clone(const Font* font);

// Builds glyphs of incomplete fonts until none is left or the deadline passes.
void variants_synthesise();

// The intensity map of width * height pixels of pixel_bytes (1 or 3) bytes
// each; a malloc'd block the caller frees (never null, at least one float).
float* glyph_intensity(const uint8_t* pixels, int width, int height, int pixel_bytes);

// Replaces variant's glyph g by a copy of base's glyph g (nothing when they
// are the same font or base is none).
void glyph_copy_from_base(const Font* base, int g, Font* variant);
// Scales glyph g by sx, sy: reduction by area accumulation and normalisation
// when both are at most 1, enlargement by threshold and edge supersampling
// when both are at least 1, mixed directions as two passes (enlargement
// first). New size floor(W * sx) + 1 by floor(H * sy) + 1.
void glyph_scale(Font* font, int g, float sx, float sy);
// Widens glyph g by ceil(max_width * amount) columns, or thins it for a
// negative amount; the height is unchanged.
void glyph_embolden(Font* font, int g, float amount);
// Shears glyph g by amount columns per row (positive leans right).
void glyph_skew(Font* font, int g, float amount);
// Makes pixels of intensity at most threshold transparent, then crops empty
// right and left columns and bottom rows; the top row always stays.
void glyph_clean(Font* font, int g, float threshold);
// glyph_clean on all 512 glyphs (of the current font when font is none), then
// font_measure.
void font_clean(Font* font, float threshold);
// Re-frames glyph g to new_width x new_height around its centre; pixels from
// outside the old glyph are transparent.
void glyph_recentre(Font* font, int g, int new_width, int new_height);
// Gives glyphs 48 to 57 the width of the widest of them (at least 1).
void font_equalise_digits(Font* font);

// Forgets the scheduler position (for tests); the clock is left as bound.
void variants_reset();
