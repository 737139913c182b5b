// The font store: every bitmap font in memory, the font file, the current font.
//
// Vocabulary
//   Glyph      one character bitmap, a heap block laid out as a width byte, a
//              height byte, then height rows of width pixels (top row first,
//              each row left to right). A pixel is 1 byte (a palette index)
//              when the canvas depth is 1 at the moment the glyph is made, and
//              3 bytes at every other depth, depth 0 included, in canvas
//              byte order: blue, green, red (a canvas colour 0x00RRGGBB
//              stored low byte first). Transparent pixels are
//              GLYPH_CLEAR_INDEX or the bytes 86, 52, 18 (GLYPH_CLEAR_BYTES,
//              the colour GLYPH_CLEAR_COLOUR). `Glyph` is a byte, so a Glyph*
//              is directly a sprite bitmap for draw_sprite.
//   Font       512 owned glyphs, three metric bytes (set together only by
//              font_measure), an owned heap name compared without regard to
//              case, and a FontStyle.
//   FontStyle  seven plain fields, passed by value; `base` is the loaded font
//              the glyphs derive from (a loaded or blank font points at
//              itself). glyphs_done 512 means the font is complete.
//   current    the one font text drawing uses; its metrics are copied into
//              current_max_width / current_max_height / current_cell_width.
//
// Ownership: the store owns every Font in font_list, each Font owns its
// glyphs and its name. font_list elements are Font pointers in no particular
// order: a removal moves the last element into the hole. font_list_items is
// the list's watcher, kept equal to its storage by the array, null until the
// store is prepared; index fonts as font_list_items[0 .. font_list.count-1].
//
// The font file (font.dat) is 512 glyph records with no header: width byte W,
// height byte H, W*H palette indices of the standard palette (255 is
// transparent). Converted once at load time into the pixel form above: a
// 3-byte pixel takes the colour of its palette entry, each component 255.4
// times the reference palette's (raster/colour.h), truncated.
// Reading is bounded by the data's length:
//   - a record that does not begin inside the data, or whose height byte is
//     missing (the record starts at the very last byte), gives a placeholder
//     glyph, and so do all records after it;
//   - a record whose header is present but whose pixels run past the end keeps
//     its W x H size: the pixels present are loaded and the missing ones are
//     transparent; all later records are placeholders.
// A placeholder is 1 x 1: palette index 1 on a 1-byte canvas, otherwise
// that entry's colour, GLYPH_PLACEHOLDER_COLOUR (0x000080: the bytes 128, 0,
// 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dynarray.h"
#include "raster/canvas.h"

typedef uint8_t Glyph;

constexpr int FONT_GLYPH_COUNT = 512;
constexpr int GLYPH_HEADER_BYTES = 2;
// The most font_load reads from a file: 512 records of the largest size
// (2 + 255 * 255 bytes each), all a font can use: 33,293,824 bytes.
constexpr int32_t FONT_FILE_MAX_SIZE = FONT_GLYPH_COUNT * (GLYPH_HEADER_BYTES + 255 * 255);
constexpr uint8_t GLYPH_PLACEHOLDER_INDEX = 1;
constexpr int GLYPH_PLACEHOLDER_COLOUR = 0x000080;

// --- glyph layout helpers ---------------------------------------------------------
inline int glyph_width(const Glyph* glyph) { return glyph[0]; }
inline int glyph_height(const Glyph* glyph) { return glyph[1]; }
inline uint8_t* glyph_pixels(Glyph* glyph) { return glyph + GLYPH_HEADER_BYTES; }
inline const uint8_t* glyph_pixels(const Glyph* glyph) { return glyph + GLYPH_HEADER_BYTES; }

// Bytes per glyph pixel for the canvas depth in force now: 1 at depth 1, else 3.
int glyph_pixel_bytes();
// A glyph block does not record its pixel size: callers pass the pixel_bytes
// of the font the glyph belongs to (which stays fixed when the canvas depth
// changes), never the depth in force.
// Whole block size of a width x height glyph of pixel_bytes (1 or 3) per pixel.
size_t glyph_block_size(int width, int height, int pixel_bytes);
// A new glyph (width and height 0-255) with its pixels zero-filled.
Glyph* glyph_alloc(int width, int height, int pixel_bytes);
// A byte copy of a glyph of pixel_bytes per pixel.
Glyph* glyph_duplicate(const Glyph* glyph, int pixel_bytes);
// The 1 x 1 placeholder for a glyph a file does not provide, at the pixel
// size of the depth in force (fonts take that size when they are made).
Glyph* glyph_placeholder();
void glyph_free(Glyph* glyph);

// --- records ------------------------------------------------------------------------
struct Font;

struct FontStyle {
  Font* base;  // not owned
  float width;
  float height;
  float skew;
  float boldness;
  int32_t glyphs_done;
  int32_t stage;
};

struct Font {
  Glyph* glyphs[FONT_GLYPH_COUNT];  // each owned
  uint8_t max_width;
  uint8_t max_height;
  uint8_t cell_width;  // width of glyph 67 plus one, modulo 256
  char* name;          // owned heap string
  FontStyle style;
  // Bytes per pixel of this font's glyphs (1 or 3), fixed when the font is
  // made. The canvas depth may change after a font was loaded; whatever walks
  // the glyph blocks of a font uses this, not the depth in force, so a block
  // is never read past its end.
  uint8_t pixel_bytes;
};

// { none, 1.0, 1.0, 0.0, 0.0, 0, 0 }
extern const FontStyle default_style;
// 1 when all seven fields are bitwise equal.
int font_style_equal(FontStyle a, FontStyle b);

// --- store state ------------------------------------------------------------------------
extern DynArray font_list;
extern Font** font_list_items;
extern Font* current_font;
extern uint8_t current_max_width;
extern uint8_t current_max_height;
extern uint8_t current_cell_width;
extern FontStyle last_style_request;

// --- operations ---------------------------------------------------------------------------
// Prepares the mixing tables (once per run) and the font list. Harmless to
// repeat. (The glyph blends are bound by the canvas for its depth.)
void font_store_init();
// Reads a font file into a new font of that name. 1 when the file had data;
// otherwise a blank font is built under the name and 0 returned. Only a
// regular file counts (a FIFO or a device reads as missing, without
// waiting), and only its first FONT_FILE_MAX_SIZE bytes are read. Either way
// the new font becomes current when there is no current font.
int font_load(const char* path, const char* name);
// Builds a font from file bytes (see the bounds rules above) and adds it;
// current when there is no current font. A null or empty buffer gives a font
// of placeholders.
void font_parse(const uint8_t* data, int32_t length, const char* name);
// Releases every font of that name (with the fonts built on them, as
// font_free does), adds 512 placeholders under it. The new font is never
// made current.
Font* font_build_blank(const char* name);
void font_measure(Font* font);
void font_set_current(Font* font);
// Releases the font and drops it from the list, together with every font
// built on it (whose style.base is the font, or a font so released): freeing
// a loaded font takes its styled variants with it, so none is left to read
// the freed glyphs. When the current font is among them, a font chosen at
// random among those left becomes current, or none.
void font_free(Font* font);
// Releases every font whose style.base is the given font (the font itself
// when it is its own base), with the fonts built on them as font_free does.
void font_free_family(Font* base);
// Writes the last listed font of that name in the file format. 3-byte pixels
// become the cube index 40 + red/43 + 6*(green/43) + 36*(blue/43) (integer
// division) of their third, second and first bytes, so only colours on the
// cube survive a save and reload exactly; a pixel that would land on cube
// entry 255 (white) is written as 15, the palette's other white, because 255
// in the file means transparent. Returns 1 when written, 0 when the font is
// missing or the file cannot be created. Only a regular file is written: a
// FIFO, a device or a folder at the path gives 0 at once.
int font_save(const char* path, const char* name);
// 1 when a font is named exactly like the text's part before its first colon
// (the whole text without one), without regard to case.
int font_exists(const char* text);
void font_set_name(Font* font, const char* text);
// Bytes held by the store: the list record and its storage, and per font the
// record, its name (without terminator) and each glyph block.
size_t font_store_size();

// For tests, tools and a program loading its font afresh: frees every font
// and the list and returns the store to its start state (no list, no current
// font, metrics 0, last_style_request zeroed). The mixing tables are not touched (see mixing_tables_reset).
void font_store_reset();
