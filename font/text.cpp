// Text drawing and measuring: the walk over the text encoding, advances and
// spacing, word wrapping, the whole-glyph and pixel-by-pixel paths.
#include "font/text.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/helpers.h"
#include "font/variants.h"
#include "raster/canvas.h"
#include "raster/mix_tables.h"
#include "raster/paint.h"

uint8_t text_monospace = 0;

namespace {

const char null_text[] = "NULL?";
constexpr uint8_t LINE_FEED = 10;
constexpr int SPACE = 32;

// Pen positions and widths are carried in 64 bits: pen commands, rises and
// line feeds can move the pen anywhere an int reaches, and an advance can be
// as large as a style's width makes it, without an overflow on the way.
typedef int64_t Pixels;

// A real number of pixels, already rounded, as a whole number. Styles can
// carry any float (a huge width, or not a number), so the value is held to a
// range that no text can add up past int64 and that converts without fault.
Pixels whole_pixels(double value) {
  constexpr double limit = 1e12;
  if (!(value > -limit)) return value != value ? 0 : Pixels(-limit);
  if (value > limit) return Pixels(limit);
  return Pixels(value);
}

int clamp_to_int(Pixels value) {
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return int(value);
}

// 13 % of the cell width, rounded half up. 0.13f lies just below 0.13 and the
// product is kept in double, so a cell of 50 gives 6, not 7 (in single
// precision the product would round up to 6.5).
int letter_spacing() {
  return int(std::floor(double(float(current_cell_width)) * double(0.13f) + 0.5));
}

// advance(c): the glyph's width in the style's base font, scaled by the
// style's width and boldness and rounded half up, plus the spacing. The
// product is kept in double, like the spacing's, before it is rounded.
Pixels glyph_advance(const FontStyle& style, int glyph, int spacing) {
  const Font* base = style.base ? style.base : current_font;
  int width = glyph_width(base->glyphs[glyph]);
  // The unscaled style, nearly every text's: the rounded product is the
  // width itself, without a call to floor.
  if (style.width == 1.0f && style.boldness == 0.0f) return width + spacing;
  double scaled = width * double(style.width) * (1.0 + double(style.boldness));
  return whole_pixels(std::floor(scaled + 0.5)) + spacing;
}

// One step of the walk over a text, shared by drawing and measuring: a
// character (one byte), a glyph escape (TEXT_ESC_GLYPH16_BYTES) or a command
// (TEXT_ESC_COMMAND_BYTES). The text ends at a zero where a character is
// expected, at `length`, or at an escape whose payload would reach `length`;
// a zero inside a payload is payload.
struct TextStep {
  size_t size;  // bytes taken; 0 at the end of the text
  int code;     // the character code: the byte, or the escape's glyph number
  bool command;
};

TextStep text_step(const uint8_t* text, size_t i, size_t length) {
  const TextStep end = {0, 0, false};
  if (i >= length || text[i] == 0) return end;
  size_t escape = size_t(text_escape_bytes(text[i]));
  if (escape == 0) return {1, text[i], false};
  if (length - i < escape) return end;
  if (text[i] == TEXT_ESC_COMMAND) return {escape, 0, true};
  return {escape, text[i + 1] * 256 + text[i + 2], false};
}

// The end of the word starting at text[start]: the first step that is a
// whitespace character (a glyph escape's number counts as its character) or
// the end of the text. Escapes inside the word, their payloads whatever they
// hold, belong to it.
size_t word_end(const uint8_t* text, size_t start, size_t length) {
  size_t i = start;
  for (;;) {
    TextStep step = text_step(text, i, length);
    if (step.size == 0 || (!step.command && ascii_space(step.code))) return i;
    i += step.size;
  }
}

// Measuring takes every byte from 1 to MEASURE_ESCAPE_LAST as an escape: the
// byte and as many payload bytes as its value, adding nothing. For the glyph
// escape and the command (2 and 5) that is exactly the escape drawing takes;
// bytes 1, 3, 4, 6 and 7 draw glyphs, but measure as escapes all the same.
constexpr uint8_t MEASURE_ESCAPE_LAST = 7;

// The first line's advance of text[0 .. length): characters add their
// advance, escapes (see MEASURE_ESCAPE_LAST) add nothing, and a line feed
// ends the line. The text ends at a zero where a character is expected or at
// `length`. The payload of a glyph escape or a command may hold zeros, as in
// drawing, and one cut short by `length` ends the text; the other escapes are
// glyphs to drawing, so their payload stops at a zero (the text's end there)
// as well as at `length`. Monospace counts the bytes of the drawing walk over
// the whole text, line feeds and escapes included.
Pixels measure(const uint8_t* text, size_t length) {
  if (text_monospace) {
    size_t bytes = 0;
    for (TextStep step; (step = text_step(text, bytes, length)).size != 0;) bytes += step.size;
    return Pixels(bytes) * current_cell_width - 1;
  }
  if (!current_font) return 10;
  FontStyle style = current_font->style;
  int spacing = letter_spacing();
  Pixels width = 0;
  size_t i = 0;
  while (i < length && text[i] != 0 && text[i] != LINE_FEED) {
    const uint8_t c = text[i++];
    if (c > MEASURE_ESCAPE_LAST) {
      width += glyph_advance(style, c, spacing);
    } else if (text_escape_bytes(c) != 0) {
      if (length - i < c) break;
      i += c;
    } else {
      for (size_t skipped = 0; skipped < c && i < length && text[i] != 0; skipped++) i++;
    }
  }
  return width;
}

// Whether the current font's glyph blocks have the pixel size the bound
// painters read: glyphs made at another depth would be walked at the wrong
// step and past their ends.
bool current_font_paintable() {
  return current_font && current_font->pixel_bytes == glyph_pixel_bytes() && paint_glyph && paint_pixel;
}

// The mixing tables have no row for index 255, white like index 15; the glyph
// painters read it as 15 too.
int mix_row(int colour) {
  int index = colour & 0xFF;
  return index == 255 ? 15 : index;
}

// A glyph crossing the clip rectangle's edge: each pixel inside the rectangle
// goes to paint_pixel, tinted by the colour.
void paint_glyph_pixels(Pixels pen_x, Pixels pen_y, const Glyph* glyph, int colour) {
  int w = glyph_width(glyph);
  int h = glyph_height(glyph);
  const uint8_t* g = glyph_pixels(glyph);
  Pixels left = canvas.clip_left, top = canvas.clip_top, right = canvas.width, bottom = canvas.height;
  if (canvas.bytes_per_pixel == 1) {
    const uint8_t* tinted = multiply_table + MIX_TABLE_ROW * mix_row(colour);
    for (int r = 0; r < h; r++, g += w) {
      Pixels py = pen_y + r;
      if (py < top || py >= bottom) continue;
      for (int k = 0; k < w; k++) {
        Pixels px = pen_x + k;
        int v = g[k];
        if (px < left || px >= right || v == 0 || v == GLYPH_CLEAR_INDEX) continue;
        paint_pixel(int(px), int(py), tinted[v]);
      }
    }
    return;
  }
  unsigned red = (unsigned(colour) >> 16) & 0xFF;
  unsigned green = (unsigned(colour) >> 8) & 0xFF;
  unsigned blue = unsigned(colour) & 0xFF;
  for (int r = 0; r < h; r++, g += 3 * w) {
    Pixels py = pen_y + r;
    if (py < top || py >= bottom) continue;
    for (int k = 0; k < w; k++) {
      Pixels px = pen_x + k;
      const uint8_t* p = g + 3 * k;
      if (px < left || px >= right) continue;
      if (p[0] == (GLYPH_CLEAR_COLOUR & 0xFF) && p[1] == ((GLYPH_CLEAR_COLOUR >> 8) & 0xFF) &&
          p[2] == ((GLYPH_CLEAR_COLOUR >> 16) & 0xFF))
        continue;
      unsigned tinted = ((red * p[2]) >> 8) << 16 | ((green * p[1]) >> 8) << 8 | ((blue * p[0]) >> 8);
      paint_pixel(int(px), int(py), int(tinted));
    }
  }
}

// One glyph at the pen; next_x is the pen after it. Besides the cell, the
// glyph itself must fit for the one-call path: a glyph wider than its advance
// would otherwise run off the right edge into the next plane row.
void paint_text_glyph(Pixels pen_x, Pixels pen_y, Pixels next_x, const Glyph* glyph, int colour) {
  Pixels line_bottom = pen_y + current_max_height;
  if (pen_x >= canvas.clip_left && pen_y >= canvas.clip_top && next_x <= canvas.width &&
      line_bottom <= canvas.height && pen_x + glyph_width(glyph) <= canvas.width &&
      pen_y + glyph_height(glyph) <= canvas.height) {
    paint_glyph(int(pen_x), int(pen_y), glyph, colour);
  } else if (pen_x < canvas.width && pen_y < canvas.height && next_x > 0 && line_bottom > 0) {
    paint_glyph_pixels(pen_x, pen_y, glyph, colour);
  }
}

uint32_t payload_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The state of one draw_text call.
struct TextPen {
  Pixels x;  // line-feed column
  Pixels pen_x;
  Pixels pen_y;
  Pixels rise;
  FontStyle entry;    // the current font's style at the start
  FontStyle working;  // entry, scaled by size commands
  int colour;
  bool paintable;
};

void run_command(TextPen* pen, int command, const uint8_t* payload) {
  switch (command) {
    case TEXT_CMD_COLOUR:
      pen->colour = int(payload_u32(payload));
      break;
    case TEXT_CMD_PEN_X:
      pen->pen_x = int32_t(payload_u32(payload));
      break;
    case TEXT_CMD_SIZE: {
      // Scales apply to the style at the start of the text, not cumulatively;
      // the previous rise is undone before the new one is taken.
      float scale = float(uint32_t(payload[0]) | uint32_t(payload[1]) << 8) / 256.0f;
      int32_t rise = int16_t(uint16_t(payload[2] | payload[3] << 8));
      pen->working.width = scale * pen->entry.width;
      pen->working.height = scale * pen->entry.height;
      int base_height = pen->entry.base ? pen->entry.base->max_height : current_max_height;
      pen->pen_y += pen->rise;
      pen->rise = (rise * base_height + 128) / 256;
      pen->pen_y -= pen->rise;
      select_style(pen->working);
      pen->paintable = current_font_paintable();
      break;
    }
    default:
      break;
  }
}

void draw_walk(int x, int y, int wrap_right, const uint8_t* text, size_t length, int colour) {
  if (!current_font) return;
  TextPen pen;
  pen.x = x;
  pen.pen_x = x;
  pen.pen_y = y;
  pen.rise = 0;
  pen.entry = current_font->style;
  pen.working = pen.entry;
  pen.colour = colour;
  pen.paintable = current_font_paintable();
  int spacing = letter_spacing();

  size_t i = 0;
  for (TextStep step; (step = text_step(text, i, length)).size != 0; i += step.size) {
    if (step.command) {
      run_command(&pen, text[i + 1], text + i + 2);
      continue;
    }
    int c = step.code;
    if (c == LINE_FEED) {
      pen.pen_x = pen.x;
      pen.pen_y += current_max_height + 1;
      continue;
    }
    if (c >= FONT_GLYPH_COUNT) continue;  // names no glyph
    const Glyph* glyph = current_font->glyphs[c];
    Pixels next_x;
    if (text_monospace) {
      next_x = pen.pen_x + current_cell_width;
      // Centred in the cell; a glyph wider than the cell starts left of it.
      pen.pen_x += (int(current_cell_width) - glyph_width(glyph)) / 2;
    } else {
      next_x = pen.pen_x + glyph_advance(pen.working, c, spacing);
    }
    if (wrap_right != 0 && c == SPACE) {
      // The next word, measured from the space's own pen position, decides
      // whether it starts a new line. The space is never painted.
      size_t start = i + step.size;
      if (pen.pen_x + measure(text + start, word_end(text, start, length) - start) > wrap_right) {
        next_x = pen.x;
        pen.pen_y += current_max_height + 1;
      }
    } else if (pen.paintable) {
      paint_text_glyph(pen.pen_x, pen.pen_y, next_x, glyph, pen.colour);
    }
    pen.pen_x = next_x;
  }
  select_style(pen.entry);
}

const uint8_t* text_bytes(const char* text) {
  return reinterpret_cast<const uint8_t*>(text ? text : null_text);
}

}  // namespace

void draw_text(int x, int y, int wrap_right, const char* text, int colour) {
  draw_walk(x, y, wrap_right, text_bytes(text), SIZE_MAX, colour);
}

void draw_text_bytes(int x, int y, int wrap_right, const char* text, size_t length, int colour) {
  if (!text) length = sizeof null_text;
  draw_walk(x, y, wrap_right, text_bytes(text), length, colour);
}

int text_width(const char* text) { return clamp_to_int(measure(text_bytes(text), SIZE_MAX)); }

int text_width_prefix(const char* text, int n) {
  return clamp_to_int(measure(text_bytes(text), n < 0 ? SIZE_MAX : size_t(n)));
}

int text_width_bytes(const char* text, size_t length) {
  return clamp_to_int(measure(text_bytes(text), text ? length : sizeof null_text));
}

void draw_text_boxed(int x, int y, const char* text, int colour, int box_colour) {
  if (fill_rect) fill_rect(x, y, text_width(text), current_max_height, box_colour);
  draw_text(x, y, 0, text, colour);
}

void select_style(FontStyle request) {
  if (font_style_equal(request, last_style_request)) return;
  // With no font in the store there is nothing to choose or build from.
  Font* font = font_variant(request);
  if (!font) return;
  font_set_current(font);
  last_style_request = request;
}
