// Text markup: in-place converters from a small plain-text markup to the
// escapes that draw_text understands (font/text.h).
//
//   Greek names    "alpha" .. "omega" (24 letters, matched anywhere, ASCII
//                  case ignored) become a glyph escape 2, hi, lo naming glyph
//                  256 + i, or 280 + i when the name's first letter is a
//                  capital; "vardelta", "varzeta", "vartheta", "varphi",
//                  "varomega" name glyphs 304 to 308 whatever their case.
//   Commands       "#col=" NUMBER and "#tab=" NUMBER, each ended by a "#"
//                  (consumed), the end of the text or an escape (kept),
//                  become a colour or pen-column command 5, cmd, four
//                  little-endian bytes. The number is read in decimal without
//                  checking for digits (each byte adds its code minus 48,
//                  32-bit wrap-around), so red is "#col=16711680#".
//   Scripts        "^" (superscript) and "_" (subscript) with an argument (a
//                  run of ASCII letters, a run of ASCII digits, a run of glyph
//                  escapes, a "{...}" group whose braces are consumed, or else
//                  the next character, a whole escape for a command escape)
//                  become a size command before the argument and one after it
//                  that restores the enclosing scale and rise. Groups are
//                  converted again inside, one level less deep. For an
//                  enclosing scale S and rise R (in the units of
//                  TEXT_CMD_SIZE) a script gets the scale s = max(0.7 S, 128)
//                  and the rise R + 0.3 S - (S - s) / 2 ("^") or
//                  R - 0.3 S - (S - s) / 2 ("_"), worked in single precision
//                  and truncated toward zero to 16 bits: s 179 with rise 38 or
//                  -115 at the top level, s 128 with rise 66 or -41 inside a
//                  top-level superscript.
//
// Texts and their buffers
//   A text is a zero-terminated byte string in a buffer of `capacity` bytes
//   that the caller owns. It is walked character by character, an escape
//   (byte 2: 3 bytes, byte 5: 6 bytes) taken whole, so zero bytes inside an
//   escape's payload do not end the text. The converters step over escapes
//   that are already in the text: the bytes inside an escape are never read
//   as markup and never moved apart.
//
//   Nothing is read or written at or past text + capacity. An escape that
//   does not fit in the buffer with at least one byte after it is cut: the
//   text ends where it begins (draw_text_bytes likewise draws nothing for an
//   escape cut by its length). The converters
//   write the terminator there, so the cut escape's bytes are dropped and the
//   converted text is well formed. A buffer with neither a terminator nor a
//   cut escape within its capacity holds no text: the converters leave it as
//   it is and return 0.
//
// When the result does not fit
//   The converters work from the left in whole steps (one name, one marker,
//   one script with its argument and group). A step that would make the text
//   longer than capacity - 1 bytes is not made, and nor is anything after it:
//   the converter returns 0 and leaves a valid text whose front is converted
//   and whose rest is as it was. A script's group is converted in full or not
//   at all. The exact fit (converted length + terminator == capacity) is
//   converted whole and returns 1.
#pragma once

#include <cstddef>
#include <cstdint>

// The end of the text, escapes stepped over whole: the address of its
// terminating zero, or of the first byte of an escape cut by the buffer's end
// (see above); null when the buffer holds no text.
char* text_end(char* text, size_t capacity);
const char* text_end(const char* text, size_t capacity);

// Greek names to glyph escapes. 1 when the whole text was converted, 0 when
// it stopped for lack of room or the buffer holds no text. Two-letter names
// ("mu", "nu", "xi", "pi") lengthen the text by one byte; longer ones shorten it.
int markup_greek(char* text, size_t capacity);

// "#col=" and "#tab=" markers to colour and pen-column commands. 1 when the
// whole text was converted, 0 otherwise (as markup_greek). A marker lengthens
// the text by one byte only when nothing follows it before the end of the
// text or an escape; otherwise the text keeps its length or shortens.
int markup_commands(char* text, size_t capacity);

// "^" and "_" to size commands, with groups converted down to `depth` levels
// (0 or less changes nothing). scale is in 1/256 of the size at the start of
// the text, rise in 1/256 of the base font's max_height; the top level is
// scale 256, rise 0. Each script adds 11 bytes (10 for a group, plus what its
// content grows by). A "^" or "_" at the very end of the text stays a plain
// character; an opening brace without its closing brace is no group, so the
// "{" alone is the argument. 1 when the whole text was converted, 0
// otherwise (as markup_greek).
int markup_scripts(char* text, size_t capacity, int depth, int16_t rise, int16_t scale);

// markup_greek, then, when that converted the whole text,
// markup_scripts(text, capacity, depth, 0, 256). 1 when both converted the
// whole text, 0 otherwise.
int markup_text(char* text, size_t capacity, int depth);
