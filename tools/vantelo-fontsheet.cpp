// vantelo-fontsheet: a preview picture of a font.dat, drawn by the library.
//
// The font is loaded by the font store and every line is drawn through
// draw_text (the glyph grid through the glyph painter, so that glyph 10,
// which text treats as a line feed, shows too) onto a 3-byte canvas, which
// export writes as a BMP file.
//
// Layout, with L = the font's max_height + 6 (the popup's height) and
// C = its max_width + 6, all from an 8-pixel margin:
//   1 line      title: file name and metrics
//   17 lines    the grid: a header of column numbers 0-31, then 16 rows of 32
//               cells C wide, each row headed by its first glyph number in a
//               column 3 C wide; each glyph sits on a lighter box of its own
//               width and height
//   1 line      gap
//   12 lines    six looks (Tint, Darken, Lighten, Solid, Bordered, Boxed),
//               each a label line and a row of six popup boxes (150 x L, 4
//               apart) over a coloured gradient, one per reading; the PHT
//               reading in monospace cells
//   1 line      gap
//   4 lines     synthesised styles: bold, italic, and twice the size (2 lines)
//   1 line      gap
//   1 line      markup: Greek names, a superscript, a subscript, a colour
// The picture is 16 + max(35 C, 6 * 150 + 5 * 4) pixels wide and 16 + 38 L
// high; text that runs past the right edge is cut there.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "font/font_store.h"
#include "font/markup.h"
#include "font/text.h"
#include "font/variants.h"
#include "platform/replace_file.h"
#include "popup/plan.h"
#include "popup/popup_draw.h"
#include "popup/readings.h"
#include "popup/settings.h"
#include "raster/canvas.h"
#include "raster/export.h"
#include "raster/paint.h"


namespace {

const char* const TOOL = "vantelo-fontsheet";
constexpr int MARGIN = 8;
constexpr int POPUP_GAP = 4;
constexpr int GRID_COLUMNS = 32;
constexpr int GRID_ROWS = 16;
constexpr int READINGS = 6;
constexpr int LINES = 38;

constexpr int SHEET_COLOUR = 0x1C2026;
constexpr int GRID_LINE_COLOUR = 0x2A3038;
constexpr int GLYPH_BOX_COLOUR = 0x343C48;
constexpr int LABEL_COLOUR = 0x8C98A8;
constexpr int TEXT_COLOUR = 0xF0F0F0;

const char* const HELP =
    "Usage: vantelo-fontsheet FONT.dat OUT.bmp\n"
    "       vantelo-fontsheet --help\n"
    "\n"
    "Draws a preview of FONT.dat with the library itself into OUT.bmp (24-bit):\n"
    "all 512 glyphs in a numbered grid (rows of 32, headed by their first glyph\n"
    "number), then the popup's readings in every paint mode (Tint, Darken,\n"
    "Lighten, Solid) and in the bordered and boxed looks over a coloured\n"
    "gradient, then the same text in synthesised styles (bold, italic, twice\n"
    "the size) and a line of markup (Greek names, scripts, a colour command).\n"
    "\n"
    "With L = the font's tallest glyph + 6 and C = its widest glyph + 6, the\n"
    "picture is 16 + max(35 C, 920) pixels wide and 16 + 38 L pixels high.\n"
    "\n"
    "Exit status: 0 when OUT.bmp was written, 1 when FONT.dat is missing or\n"
    "not a whole font file or OUT.bmp cannot be written, 2 for a bad command\n"
    "line.\n";

// The popup's readings, one per display mode, in their widest plausible form.
const char* const READING_TEXTS[READINGS] = {
    "999 days 23:59:59.999", "8765.43 hours", "0FA3B2C1", "0000123A:5F3C19B2", "Day 15234.508812",
    "A3-5F-0C-7E PHT"};

// The popup's looks: its blend styles, Plain in each paint mode.
struct Look {
  const char* label;
  BlendStyle style;
  int mode;  // paint mode of Plain
};
const Look LOOKS[] = {
    {"Tint", BlendStyle::Plain, PAINT_TINT},
    {"Darken", BlendStyle::Plain, PAINT_DARKEN},
    {"Lighten (the popup's default)", BlendStyle::Plain, PAINT_LIGHTEN},
    {"Solid", BlendStyle::Plain, PAINT_SOLID},
    {"Bordered: Darken in the background colour around Lighten", BlendStyle::Bordered, PAINT_LIGHTEN},
    {"Boxed: Solid in a filled, framed box", BlendStyle::Boxed, PAINT_LIGHTEN},
};

int usage_error(const char* message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", TOOL, message, TOOL);
  return 2;
}

// Checks that the bytes are a whole font file: 512 records, each complete,
// and nothing after them. The store itself would load a cut file with
// placeholders; a preview should say that the file is damaged instead.
bool check_font_file(const char* path, const uint8_t* data, int32_t length) {
  int64_t position = 0;
  for (int glyph = 0; glyph < FONT_GLYPH_COUNT; glyph++) {
    if (position + 2 > length) {
      std::fprintf(stderr, "%s: %s is not a font file: it ends before glyph %d of 512\n", TOOL, path,
                   glyph);
      return false;
    }
    int64_t size = int64_t{data[position]} * data[position + 1];
    if (position + 2 + size > length) {
      std::fprintf(stderr, "%s: %s is not a font file: glyph %d (%d x %d) runs past its end\n", TOOL,
                   path, glyph, data[position], data[position + 1]);
      return false;
    }
    position += 2 + size;
  }
  if (position != length) {
    std::fprintf(stderr, "%s: %s is not a font file: %lld bytes follow its 512 glyphs\n", TOOL, path,
                 static_cast<long long>(length - position));
    return false;
  }
  return true;
}

// A colour from hue (0-1 around the wheel) and brightness (0-1).
int hue_colour(float hue, float value) {
  float channel[3];
  for (int k = 0; k < 3; k++) {
    float t = std::fabs(std::fmod(hue * 6.0f + 4.0f - 2.0f * k, 6.0f) - 3.0f) - 1.0f;  // 0..1 ramp
    channel[k] = value * (0.35f + 0.65f * std::clamp(t, 0.0f, 1.0f));
  }
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(channel[0]) << 16 | byte(channel[1]) << 8 | byte(channel[2]);
}

void draw_label(int x, int y, const char* text, int colour) {
  set_paint_mode(PAINT_LIGHTEN);
  draw_text(x, y, 0, text, colour);
}

void draw_grid(int top, int cell_width, int line) {
  const int label_width = 3 * cell_width;
  const int left = MARGIN + label_width;
  char number[16];
  for (int column = 0; column < GRID_COLUMNS; column++) {
    std::snprintf(number, sizeof number, "%d", column);
    draw_label(left + column * cell_width + (cell_width - text_width(number)) / 2, top + 3, number,
               LABEL_COLOUR);
  }
  for (int row = 0; row < GRID_ROWS; row++) {
    int y = top + (row + 1) * line;
    std::snprintf(number, sizeof number, "%d", row * GRID_COLUMNS);
    draw_label(left - 6 - text_width(number), y + 3, number, LABEL_COLOUR);
    fill_rect(left, y, GRID_COLUMNS * cell_width + 1, 1, GRID_LINE_COLOUR);
    for (int column = 0; column < GRID_COLUMNS; column++) {
      int x = left + column * cell_width;
      fill_rect(x, y, 1, line, GRID_LINE_COLOUR);
      const Glyph* glyph = current_font->glyphs[row * GRID_COLUMNS + column];
      int gx = x + (cell_width - glyph_width(glyph)) / 2;
      int gy = y + 3;
      if (glyph_width(glyph) > 0 && glyph_height(glyph) > 0)
        fill_rect(gx, gy, glyph_width(glyph), glyph_height(glyph), GLYPH_BOX_COLOUR);
      set_paint_mode(PAINT_LIGHTEN);
      paint_glyph(gx, gy, glyph, TEXT_COLOUR);
    }
    fill_rect(left + GRID_COLUMNS * cell_width, y, 1, line, GRID_LINE_COLOUR);
  }
  fill_rect(left, top + (GRID_ROWS + 1) * line, GRID_COLUMNS * cell_width + 1, 1, GRID_LINE_COLOUR);
}

// One popup box at (x, y): the reading drawn by the popup's own drawing in
// the given look, with the popup's default colours, clipped to the box.
void draw_popup(int x, int y, int line, const Look& look, int reading) {
  PopupSettings settings = settings_start();
  settings.blend_style = look.style;
  settings.paint_mode = look.mode;
  viewport_push(x, y, x + POPUP_WIDTH, y + line);
  popup_set_monospace(reading == DISPLAY_PHT);
  const PopupMetrics metrics = popup_metrics(100);
  popup_draw_reading(&settings, READING_TEXTS[reading], POPUP_WIDTH, line, &metrics);
  popup_set_monospace(false);
  viewport_pop();
}

void draw_readings(int top, int line) {
  const int rows_width = READINGS * POPUP_WIDTH + (READINGS - 1) * POPUP_GAP;
  const int section_height = 2 * line * static_cast<int>(sizeof LOOKS / sizeof LOOKS[0]);
  int row = 0;
  for (const Look& look : LOOKS) {
    int label_y = top + row * 2 * line;
    draw_label(MARGIN, label_y + 3, look.label, LABEL_COLOUR);
    int box_y = label_y + line;
    // The gradient runs round the colour wheel from left to right and from
    // light to dark from the first row to the last.
    for (int y = box_y; y < box_y + line; y++) {
      float value = 1.0f - 0.8f * static_cast<float>(y - top) / static_cast<float>(section_height);
      for (int x = 0; x < rows_width; x++)
        put_pixel(MARGIN + x, y, hue_colour(static_cast<float>(x) / rows_width, value));
    }
    for (int reading = 0; reading < READINGS; reading++)
      draw_popup(MARGIN + reading * (POPUP_WIDTH + POPUP_GAP), box_y, line, look, reading);
    row++;
  }
}

// A style of the loaded font: its base with the given changes.
FontStyle styled(Font* base, float width, float height, float skew, float boldness) {
  FontStyle style = default_style;
  style.base = base;
  style.width = width;
  style.height = height;
  style.skew = skew;
  style.boldness = boldness;
  return style;
}

void draw_styles(int top, int line) {
  Font* base = current_font;
  const FontStyle plain = base->style;
  struct Sample {
    const char* text;
    FontStyle style;
    int lines;
  };
  // The factors are those the style names "bold" and "italic" give.
  const Sample samples[] = {
      {"Bold: 999 days 23:59:59.999  Day 15234.508812", styled(base, 1.1f, 1.0f, 0.0f, 0.05f), 1},
      {"Italic: 999 days 23:59:59.999  Day 15234.508812", styled(base, 1.0f, 1.0f, 0.4f, 0.0f), 1},
      {"Twice the size: 23:59:59.999", styled(base, 2.0f, 2.0f, 0.0f, 0.0f), 2},
  };
  int y = top;
  set_paint_mode(PAINT_LIGHTEN);
  for (const Sample& sample : samples) {
    select_style(sample.style);
    draw_text(MARGIN, y + 3, 0, sample.text, TEXT_COLOUR);
    select_style(plain);
    y += sample.lines * line;
  }
}

void draw_markup_line(int y) {
  // Room for the converters to grow the text in place.
  char text[512] = "Markup: alpha + beta = gamma, Omega^2, x_{i+1}, e^{i pi}, #col=16744576#in colour";
  markup_commands(text, sizeof text);
  markup_text(text, sizeof text, 2);
  set_paint_mode(PAINT_LIGHTEN);
  draw_text(MARGIN, y + 3, 0, text, TEXT_COLOUR);
}

bool write_sheet(const char* font_path, const char* out_path) {
  int32_t length = 0;
  uint8_t* data = read_whole_file(font_path, &length);
  if (!data) {
    int open_error = errno;
    FILE* probe = std::fopen(font_path, "rb");
    if (probe) {
      std::fclose(probe);
      std::fprintf(stderr, "%s: %s is empty or unreadable, not a font file\n", TOOL, font_path);
    } else {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", TOOL, font_path, std::strerror(open_error));
    }
    return false;
  }
  bool whole = check_font_file(font_path, data, length);
  if (!whole) {
    std::free(data);
    return false;
  }
  // The font is loaded before the canvas opens, as the program does, so its
  // glyphs are held at 3 bytes per pixel.
  font_parse(data, length, "sheet");
  std::free(data);

  const int line = current_max_height + POPUP_HEIGHT_MARGIN;
  const int cell_width = current_max_width + 6;
  const int width = 2 * MARGIN + std::max(35 * cell_width, READINGS * POPUP_WIDTH + (READINGS - 1) * POPUP_GAP);
  const int height = 2 * MARGIN + LINES * line;
  canvas_open(nullptr, width, height, TOOL, 3, 0);
  if (canvas.bytes_per_pixel != 3) {
    std::fprintf(stderr, "%s: cannot make a %d x %d picture\n", TOOL, width, height);
    return false;
  }
  fill_rect(0, 0, width, height, SHEET_COLOUR);

  char title[600];
  std::snprintf(title, sizeof title, "%s \x97 512 glyphs, tallest %d, widest %d, cell %d", font_path,
                current_max_height, current_max_width, current_cell_width);
  draw_label(MARGIN, MARGIN + 3, title, TEXT_COLOUR);
  int y = MARGIN + line;
  draw_grid(y, cell_width, line);
  y += (GRID_ROWS + 1 + 1) * line;
  draw_readings(y, line);
  y += (2 * static_cast<int>(sizeof LOOKS / sizeof LOOKS[0]) + 1) * line;
  draw_styles(y, line);
  y += 5 * line;
  draw_markup_line(y);

  // Export writes nothing when the file cannot be created; a temporary name
  // and a rename keep a half-written picture from replacing an old one.
  // The temporary file is made beside the picture under a name of its own,
  // so that nothing already there is touched.
  char* temp_name = nullptr;
  FILE* temp = replace_file_create_unique_temp(out_path, &temp_name, REPLACE_FILE_BINARY);
  if (!temp) {
    canvas_close(0);
    std::fprintf(stderr, "%s: cannot write %s\n", TOOL, out_path);
    return false;
  }
  std::fclose(temp);
  std::string temp_path = temp_name;
  std::free(temp_name);
  write_screenshot(temp_path.c_str());
  canvas_close(0);
  int32_t written = 0;
  uint8_t* check = read_whole_file(temp_path.c_str(), &written);
  std::free(check);
  const int64_t row_bytes = (int64_t{width} * 3 + 3) / 4 * 4;
  if (!check || written != 54 + row_bytes * height || std::rename(temp_path.c_str(), out_path) != 0) {
    std::remove(temp_path.c_str());
    std::fprintf(stderr, "%s: cannot write %s\n", TOOL, out_path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> operands;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(HELP, stdout);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::string message = std::string("unknown option ") + argv[i];
      return usage_error(message.c_str());
    }
    operands.push_back(argv[i]);
  }
  if (operands.size() != 2) return usage_error("needs FONT.dat OUT.bmp");
  int result = write_sheet(operands[0], operands[1]) ? 0 : 1;
  font_store_reset();
  return result;
}
