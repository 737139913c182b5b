// Text drawing and measuring with the current font.
//
// A text is a zero-terminated byte string. Each byte (taken unsigned) draws
// that glyph of the current font, except:
//   0                        the end of the text
//   10 (line feed)           back to the starting x, down current_max_height + 1
//   2, hi, lo                TEXT_ESC_GLYPH16: glyph hi * 256 + lo, then treated
//                            like a character code (10 is a line feed, 32 a
//                            space for wrapping); 512 or more names no glyph and
//                            is skipped without moving the pen
//   5, cmd, p0, p1, p2, p3   TEXT_ESC_COMMAND: a command with a little-endian
//                            payload; draws nothing
// Escape payloads are binary and may hold zero bytes: while drawing, a zero
// ends the text only where a character is expected. A text from outside (whose
// last escape may be cut short by the end of its buffer) goes through
// draw_text_bytes and text_width_bytes, which never read at or past the length
// they are given; plain draw_text and text_width trust a text's escapes to be
// whole.
//
// Commands: TEXT_CMD_COLOUR (32-bit colour for the rest of the text),
// TEXT_CMD_PEN_X (signed 32-bit pen column; the line-feed column stays the x
// given to draw_text), TEXT_CMD_SIZE (p0-p1 unsigned scale in 1/256 of the
// style at the start of the text, p2-p3 signed rise in 1/256 of the base font's
// max_height; a positive rise raises the text). Other commands do nothing.
//
// Advances: proportional, a glyph takes floor(w * width * (1 + boldness) + 0.5)
// plus the letter spacing, w being its width in the style's base font; with
// text_monospace set, every character takes current_cell_width and is centred
// in it. Letter spacing is 13 % of current_cell_width, rounded half up, taken
// once per call from the font current at its start.
//
// Painting: a glyph lying wholly inside the clip rectangle goes to paint_glyph
// in one call; one crossing an edge goes pixel by pixel to paint_pixel (tinted
// by the colour, transparent pixels skipped; on 1-byte canvases pixels 0 and
// 255 are skipped). A font whose glyph pixels are not of the size the canvas
// draws (1 byte at depth 1, 3 otherwise: a font made before the depth changed)
// lays its text out as usual but paints nothing.
//
// Measuring takes each byte c from 1 to 7 as an escape followed by c payload
// bytes, which are skipped and add no width: the glyph escape and every
// command (2 and 5, walked as drawing walks them, so a zero inside their
// payload is payload: text_width of "A", a colour command and "BC" is the
// advance of all three glyphs), and bytes 1, 3, 4, 6 and 7 too, although
// drawing paints those as glyphs. Their payload ends early at a zero, the
// end of the text as drawing sees it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "font/font_store.h"

constexpr uint8_t TEXT_ESC_GLYPH16 = 2;
constexpr uint8_t TEXT_ESC_COMMAND = 5;
constexpr int TEXT_ESC_GLYPH16_BYTES = 3;
constexpr int TEXT_ESC_COMMAND_BYTES = 6;

// The bytes an escape starting with byte c takes (its first byte included),
// or 0 when c starts no escape.
constexpr int text_escape_bytes(uint8_t c) {
  return c == TEXT_ESC_GLYPH16 ? TEXT_ESC_GLYPH16_BYTES : c == TEXT_ESC_COMMAND ? TEXT_ESC_COMMAND_BYTES : 0;
}

constexpr uint8_t TEXT_CMD_COLOUR = 0;
constexpr uint8_t TEXT_CMD_PEN_X = 1;
constexpr uint8_t TEXT_CMD_SIZE = 2;

// Program-wide monospace switch, 0 at start; kept between calls.
extern uint8_t text_monospace;

// Draws the text with its pen starting at (x, y), the top left of the first
// glyph. wrap_right 0 means no wrapping; otherwise a word that would pass that
// column starts a new line at x, and spaces are not painted. colour is
// 0xRRGGBB on 3- and 4-byte canvases, a palette index (low byte) on 1-byte
// ones. A null text draws "NULL?". Without a current font nothing is drawn.
// The font current before the call is current again after it, also after size
// commands.
void draw_text(int x, int y, int wrap_right, const char* text, int colour);
// draw_text of at most `length` bytes: no byte at or past text[length] is
// read. The text ends at its first zero where a character is expected, or at
// `length`, or at an escape whose payload would reach `length` (which then
// draws nothing).
void draw_text_bytes(int x, int y, int wrap_right, const char* text, size_t length, int colour);

// The advance of the text's first line in pixels, including the spacing after
// its last glyph: the advances of its characters up to the first line feed;
// escapes (bytes 1 to 7 and their payloads, see the top) add nothing.
// Monospace: the bytes of the drawing walk over the whole text (escapes and
// line feeds included) times current_cell_width, minus 1.
// Without a current font: 10 (monospace needs none). A null text measures as
// "NULL?", which draw_text draws for it. Like draw_text, it trusts the
// text's escapes to be whole.
int text_width(const char* text);
// text_width of at most `length` bytes, for texts from outside: no byte at or
// past text[length] is read. The text ends as for draw_text_bytes: at its
// first zero where a character is expected, at `length`, or at an escape
// whose payload would reach `length`.
int text_width_bytes(const char* text, size_t length);
// text_width_bytes of the text's first n bytes (text_width of the whole text
// when n is negative). The text is only read, never written.
int text_width_prefix(const char* text, int n);

// Fills the rectangle at (x, y) of text_width(text) by current_max_height with
// box_colour through fill_rect, then draws the text there without wrapping.
void draw_text_boxed(int x, int y, const char* text, int colour, int box_colour);

// Makes current the font best matching the style (font_variant), unless the
// request equals last_style_request bitwise; then remembers the request.
void select_style(FontStyle request);
