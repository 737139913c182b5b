// vantelo-fontconv: renders a font that FreeType reads into a font.dat.
//
// The output is the plain font file of the font store: 512 records, each a
// width byte, a height byte and width x height palette indices (255 is
// transparent). Every record is one line tall, the line running from the
// font's ascender down to its descender at the chosen pixel size, so glyphs
// drawn at the same y share a baseline. A record's width is the glyph's
// advance less the letter spacing that text drawing adds back, so text keeps
// the source font's advances.
//
// Coverage becomes a grey of the standard palette. --depth names the glyph
// form the font is meant for, which decides the greys:
//   1  the 24 greys of the grey ramp, indices 16-39 ((i - 16) / 23);
//   3  a 3-byte font keeps, through a save and reload, only the greys of the
//      6 x 6 x 6 colour cube (three equal bytes 0, 51, ... 255): indices
//      40 + 43 k, white written as 15 because 255 means transparent.
// Coverage that comes out as the darkest grey is written as transparent.
//
// The file is first written beside the target under a temporary name and
// then moved over it, so a failure never leaves a cut font.dat behind.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/replace_file.h"

namespace {

const char* const TOOL = "vantelo-fontconv";
constexpr int GLYPHS = 512;
constexpr int MIN_PIXEL_SIZE = 2;
constexpr int MAX_PIXEL_SIZE = 200;
constexpr uint8_t CLEAR = 255;
constexpr uint8_t PLACEHOLDER_INDEX = 1;  // the font store's placeholder pixel

const char* const HELP =
    "Usage: vantelo-fontconv [--depth 1|3] FONT-FILE PIXEL-SIZE OUT.dat\n"
    "       vantelo-fontconv --help\n"
    "\n"
    "Renders FONT-FILE, any font FreeType reads (TrueType, OpenType, PCF, BDF),\n"
    "at PIXEL-SIZE pixels to the em (a whole number from 2 to 200; a bitmap\n"
    "font must have a strike of that size) into OUT.dat, a Vantelo font file\n"
    "of 512 glyphs.\n"
    "\n"
    "Every glyph is one line tall, from the font's ascender to its descender,\n"
    "so glyphs drawn at the same y share a baseline. A glyph's width is its\n"
    "advance less the letter spacing that text drawing adds (13% of the width\n"
    "of 'C' plus one); its ink is placed by its bearing, moved in where it\n"
    "would hang over a side. Where the ink is wider, a faint edge column (no\n"
    "pixel at half coverage) is dropped; ink still wider widens the glyph.\n"
    "Ink above the ascender or below the descender is cut (the glyphs are\n"
    "listed).\n"
    "\n"
    "  --depth 1   coverage as the 24 greys of the standard palette's grey\n"
    "              ramp (indices 16-39)\n"
    "  --depth 3   coverage as the greys a font held at 3 bytes per pixel keeps\n"
    "              through a save and reload: the six greys of the colour cube\n"
    "              (three equal bytes 0, 51 .. 255; file indices 40, 83, 126,\n"
    "              169, 212 and 15). The default: the popup holds its font at\n"
    "              3 bytes per pixel.\n"
    "  No coverage is transparent (index 255).\n"
    "\n"
    "Glyph numbers and the characters drawn for them:\n"
    "  0-255    the characters of the Windows-1252 code page; control\n"
    "           characters (0-31, 127 and the unassigned 129, 141, 143, 144,\n"
    "           157) get an empty glyph\n"
    "  256-279  Greek small letters alpha .. omega: U+03B1-U+03C1, U+03C3-U+03C9\n"
    "           (final sigma U+03C2 is skipped)\n"
    "  280-303  Greek capital letters Alpha .. Omega: U+0391-U+03A1,\n"
    "           U+03A3-U+03A9\n"
    "  304      vardelta  U+1E9F LATIN SMALL LETTER DELTA\n"
    "  305      varzeta   U+03DB GREEK SMALL LETTER STIGMA\n"
    "  306      vartheta  U+03D1 GREEK THETA SYMBOL\n"
    "  307      varphi    U+03D5 GREEK PHI SYMBOL (the straight-stroke phi;\n"
    "                     glyph 276 is the looped U+03C6)\n"
    "  308      varomega  U+03D6 GREEK PI SYMBOL (omega pi)\n"
    "  309-511  empty glyphs\n"
    "Characters the font lacks are listed on standard error and written as\n"
    "placeholders (1 x 1, palette index 1), as the font store makes them.\n"
    "\n"
    "Exit status: 0 when OUT.dat was written, 1 on any error (nothing is\n"
    "written then, and an existing OUT.dat is left as it was), 2 for a bad\n"
    "command line.\n";

// Windows-1252 bytes 128-159; 0 marks the five unassigned bytes, which
// Windows maps to C1 control characters.
const uint16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The variant letters, glyphs 304-308.
const uint32_t VARIANT_CODES[5] = {0x1E9F, 0x03DB, 0x03D1, 0x03D5, 0x03D6};

// The character drawn for a glyph number; 0 for an empty glyph.
uint32_t glyph_character(int glyph) {
  if (glyph < 32 || glyph == 127) return 0;
  if (glyph < 128 || (glyph >= 160 && glyph < 256)) return static_cast<uint32_t>(glyph);
  if (glyph < 160) return CP1252_HIGH[glyph - 128];
  if (glyph < 304) {
    int i = (glyph - 256) % 24;
    uint32_t first = glyph < 280 ? 0x03B1 : 0x0391;
    // Sigma follows rho after one code point: final sigma in the small
    // letters, an unassigned point in the capitals.
    return first + static_cast<uint32_t>(i) + (i >= 17 ? 1 : 0);
  }
  if (glyph < 309) return VARIANT_CODES[glyph - 304];
  return 0;
}

// Letter spacing that text drawing adds after every glyph for a given
// monospace cell (the width of glyph 67 plus one): 13% of the cell, rounded
// half up in single precision as the drawing code does.
int spacing_for_cell(int cell) {
  return static_cast<int>(std::floor(static_cast<float>(cell) * 0.13f + 0.5f));
}

// The spacing s for a font whose 'C' advances `advance` pixels: the record
// width of 'C' is advance - s, so s must equal spacing_for_cell(advance - s
// + 1). Taking the smallest s whose spacing does not exceed it keeps every
// advance exact where such an s solves the equation, and at most one pixel
// short where none does.
int spacing_for_c_advance(int advance) {
  for (int s = 0; s < advance; s++)
    if (spacing_for_cell(advance - s + 1) <= s) return s;
  return 0;
}

struct Record {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

struct Options {
  int depth = 3;
  const char* font_path = nullptr;
  int pixel_size = 0;
  const char* out_path = nullptr;
};

// Coverage 0-255 to a palette index of the chosen grey scale.
uint8_t coverage_index(int coverage, int depth) {
  if (depth == 1) {
    int level = (coverage * 23 + 127) / 255;
    return level == 0 ? CLEAR : static_cast<uint8_t>(16 + level);
  }
  int level = (coverage * 5 + 127) / 255;
  if (level == 0) return CLEAR;
  return level == 5 ? 15 : static_cast<uint8_t>(40 + 43 * level);
}

int usage_error(const char* message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", TOOL, message, TOOL);
  return 2;
}

// A whole decimal number and nothing else.
bool parse_int(const char* text, long* value) {
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// FreeType's words for an error where it was built with them, else its code.
std::string freetype_reason(FT_Error error) {
  const char* text = FT_Error_String(error);
  if (text) return text;
  char code[32];
  std::snprintf(code, sizeof code, "FreeType error 0x%02X", static_cast<unsigned>(error));
  return code;
}

// Coverage 0-255 of the rendered bitmap's pixel (x, y).
struct Coverage {
  FT_Bitmap bitmap;
  int scale_to_255 = 1;
  int at(int x, int y) const {
    const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
    return std::min(255, row[x] * scale_to_255);
  }
};

class FreeTypeFont {
 public:
  ~FreeTypeFont() {
    if (have_converted_) FT_Bitmap_Done(library_, &converted_);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  FT_Bitmap converted_;
  bool have_converted_ = false;
};

// Sets the face to the pixel size; for a bitmap-only font the size must be
// one of its strikes.
bool set_size(FT_Face face, const Options& options) {
  FT_Error error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(options.pixel_size));
  if (!error) return true;
  if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) {
    std::string sizes;
    for (int i = 0; i < face->num_fixed_sizes; i++) {
      if (i) sizes += ", ";
      sizes += std::to_string((face->available_sizes[i].y_ppem + 32) >> 6);
    }
    std::fprintf(stderr, "%s: %s has no bitmaps of %d pixels; its sizes: %s\n", TOOL,
                 options.font_path, options.pixel_size, sizes.c_str());
  } else {
    std::fprintf(stderr, "%s: %s cannot be set to %d pixels: %s\n", TOOL, options.font_path,
                 options.pixel_size, freetype_reason(error).c_str());
  }
  return false;
}

// Renders one character into a record of the line's height. Returns false
// when the font has no glyph for it; sets *cut when ink above or below the
// line was left out.
bool render_character(FreeTypeFont& font, uint32_t code, int ascender, int line_height,
                      int spacing, int depth, Record* record, bool* cut, std::string* problem) {
  FT_Face face = font.face_;
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  if (FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_RENDER)) {
    *problem = freetype_reason(error);
    return false;
  }
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    *problem = "FreeType cannot render it";
    return false;
  }
  Coverage coverage;
  coverage.bitmap = slot->bitmap;
  if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO && slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
    if (!font.have_converted_) {
      FT_Bitmap_Init(&font.converted_);
      font.have_converted_ = true;
    }
    if (FT_Bitmap_Convert(font.library_, &slot->bitmap, &font.converted_, 1) != 0) {
      *problem = "its bitmap has a pixel form that cannot be read";
      return false;
    }
    coverage.bitmap = font.converted_;
  }
  if (coverage.bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && coverage.bitmap.num_grays > 1 &&
      coverage.bitmap.num_grays < 256)
    coverage.scale_to_255 = 255 / (coverage.bitmap.num_grays - 1);

  int ink_width = static_cast<int>(coverage.bitmap.width);
  int ink_height = static_cast<int>(coverage.bitmap.rows);
  int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  int bearing = slot->bitmap_left;
  // A record is as wide as the advance less the spacing. Hinted outlines
  // often fill the whole advance, so the ink can be wider than that: an edge
  // column of ink is then dropped when it is only a faint fringe (no pixel
  // reaches half coverage), the fainter edge first; ink that is still wider
  // widens the record, which keeps it whole at the price of a wider advance.
  int first = 0;
  int last = ink_width - 1;
  record->width = std::max(0, advance - spacing);
  while (last - first + 1 > record->width) {
    int first_peak = 0, last_peak = 0;
    for (int y = 0; y < ink_height; y++) {
      first_peak = std::max(first_peak, coverage.at(first, y));
      last_peak = std::max(last_peak, coverage.at(last, y));
    }
    if (std::min(first_peak, last_peak) >= 128) {
      record->width = last - first + 1;
      break;
    }
    if (first_peak < last_peak) {
      first++;
      bearing++;
    } else {
      last--;
    }
  }
  record->height = line_height;
  record->pixels.assign(static_cast<size_t>(record->width) * line_height, CLEAR);

  // The kept ink is placed by its bearing, moved in by as little as needed
  // where it would hang over a side of the record.
  int kept_width = last - first + 1;
  int left = bearing;
  if (left + kept_width > record->width) left = record->width - kept_width;
  if (left < 0) left = 0;
  // Rows above the ascender line or below the descender line are cut.
  int top = ascender - slot->bitmap_top;
  for (int y = 0; y < ink_height; y++) {
    int row = top + y;
    if (row < 0 || row >= line_height) {
      for (int x = 0; x < ink_width; x++) *cut |= coverage_index(coverage.at(x, y), depth) != CLEAR;
      continue;
    }
    for (int x = first; x <= last; x++)
      record->pixels[static_cast<size_t>(row) * record->width + left + x - first] =
          coverage_index(coverage.at(x, y), depth);
  }
  return true;
}

// Puts the records into the file as glyph records: a width byte, a height
// byte and the pixels row by row.
int write_records(FILE* out, const void* context) {
  const std::vector<Record>& records = *static_cast<const std::vector<Record>*>(context);
  for (const Record& record : records) {
    uint8_t header[2] = {static_cast<uint8_t>(record.width), static_cast<uint8_t>(record.height)};
    if (std::fwrite(header, 1, 2, out) != 2) return 0;
    if (!record.pixels.empty() &&
        std::fwrite(record.pixels.data(), 1, record.pixels.size(), out) != record.pixels.size())
      return 0;
  }
  return 1;
}

// The font replaces the file in one step (a temporary file of its own
// beside it, synced, then moved over it), so an old font.dat is never cut.
bool write_font(const char* path, const std::vector<Record>& records) {
  if (replace_file_with_writer(path, write_records, &records, REPLACE_FILE_SYNC | REPLACE_FILE_BINARY)) return true;
  std::fprintf(stderr, "%s: cannot write %s: not a writable file in a writable folder, or the write failed\n", TOOL,
               path);
  return false;
}

int convert(const Options& options) {
  FreeTypeFont font;
  if (FT_Init_FreeType(&font.library_) != 0) {
    std::fprintf(stderr, "%s: FreeType cannot start\n", TOOL);
    return 1;
  }
  if (FILE* probe = std::fopen(options.font_path, "rb")) {
    std::fclose(probe);
  } else {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", TOOL, options.font_path, std::strerror(errno));
    return 1;
  }
  if (FT_Error error = FT_New_Face(font.library_, options.font_path, 0, &font.face_)) {
    font.face_ = nullptr;
    std::fprintf(stderr, "%s: %s is not a font FreeType can read (%s)\n", TOOL, options.font_path,
                 freetype_reason(error).c_str());
    return 1;
  }
  FT_Face face = font.face_;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    if (face->num_charmaps == 0) {
      std::fprintf(stderr, "%s: %s has no character map\n", TOOL, options.font_path);
      return 1;
    }
    FT_Set_Charmap(face, face->charmaps[0]);
    std::fprintf(stderr,
                 "%s: note: %s has no Unicode character map; characters are looked up by their "
                 "Unicode numbers in its own map\n",
                 TOOL, options.font_path);
  }
  if (!set_size(face, options)) return 1;

  int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descender = static_cast<int>(face->size->metrics.descender >> 6);  // negative below
  int line_height = ascender - descender;
  if (line_height < 1 || line_height > 255) {
    std::fprintf(stderr, "%s: at %d pixels the line of %s is %d pixels tall; a glyph holds 1 to 255\n",
                 TOOL, options.pixel_size, options.font_path, line_height);
    return 1;
  }

  // The spacing follows from the advance of 'C', whose record sets the
  // monospace cell.
  int spacing = 0;
  if (FT_UInt c_index = FT_Get_Char_Index(face, 'C')) {
    if (FT_Load_Glyph(face, c_index, FT_LOAD_DEFAULT) == 0)
      spacing = spacing_for_c_advance(static_cast<int>((face->glyph->advance.x + 32) >> 6));
  }

  std::vector<Record> records(GLYPHS);
  std::vector<std::string> missing;
  std::string cut_glyphs;
  int cut_count = 0;
  for (int glyph = 0; glyph < GLYPHS; glyph++) {
    Record& record = records[glyph];
    uint32_t code = glyph_character(glyph);
    if (code == 0) {
      record.height = line_height;  // empty: no columns
      continue;
    }
    std::string problem;
    bool cut = false;
    if (!render_character(font, code, ascender, line_height, spacing, options.depth, &record, &cut,
                          &problem)) {
      char line[96];
      std::snprintf(line, sizeof line, "  glyph %d (U+%04X)%s%s", glyph, static_cast<unsigned>(code),
                    problem.empty() ? "" : ": ", problem.c_str());
      missing.push_back(line);
      record.width = record.height = 1;
      record.pixels.assign(1, PLACEHOLDER_INDEX);
      continue;
    }
    if (cut) {
      cut_count++;
      cut_glyphs += " " + std::to_string(glyph);
    }
    if (record.width > 255) {
      std::fprintf(stderr, "%s: at %d pixels glyph %d (U+%04X) is %d pixels wide; a glyph holds at most 255\n",
                   TOOL, options.pixel_size, glyph, static_cast<unsigned>(code), record.width);
      return 1;
    }
  }
  if (!missing.empty()) {
    std::fprintf(stderr, "%s: %s lacks %zu characters, written as placeholders:\n", TOOL,
                 options.font_path, missing.size());
    for (const std::string& line : missing) std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (cut_count)
    std::fprintf(stderr, "%s: note: %d glyphs have ink beyond the line's top or bottom, cut there:%s\n",
                 TOOL, cut_count, cut_glyphs.c_str());
  return write_font(options.out_path, records) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<const char*> operands;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(HELP, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--depth") == 0 || std::strncmp(arg, "--depth=", 8) == 0) {
      const char* value = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : "");
      if (std::strcmp(value, "1") == 0) options.depth = 1;
      else if (std::strcmp(value, "3") == 0) options.depth = 3;
      else return usage_error("--depth takes 1 or 3");
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      for (i++; i < argc; i++) operands.push_back(argv[i]);
      break;
    }
    if (arg[0] == '-' && arg[1] != '\0') {
      std::string message = std::string("unknown option ") + arg;
      return usage_error(message.c_str());
    }
    operands.push_back(arg);
  }
  if (operands.size() != 3) return usage_error("needs FONT-FILE PIXEL-SIZE OUT.dat");
  options.font_path = operands[0];
  long size = 0;
  if (!parse_int(operands[1], &size) || size < MIN_PIXEL_SIZE || size > MAX_PIXEL_SIZE) {
    std::fprintf(stderr, "%s: PIXEL-SIZE must be a whole number from %d to %d, not '%s'\n", TOOL,
                 MIN_PIXEL_SIZE, MAX_PIXEL_SIZE, operands[1]);
    return 1;
  }
  options.pixel_size = static_cast<int>(size);
  options.out_path = operands[2];
  return convert(options);
}
