// A program built on the libraries alone (core, prefs, raster, font), as
// someone who wants only the canvas and the font engine would build one:
// it reads a settings table, fills a rectangle and draws a text on a
// canvas, and stamps the date. tests/libraries/no_display.sh checks that it
// needs no display library.
#include <cstdio>

#include "core/dynarray.h"
#include "font/font_store.h"
#include "font/text.h"
#include "prefs/prefs.h"
#include "raster/canvas.h"
#include "raster/error_log.h"

int main() {
  PrefsTable table = prefs_read("no-such-prefs.txt");
  const bool no_entries = table.count == 0;
  prefs_free(table);

  canvas_open(nullptr, 32, 16, "alone", 3, 0);
  char stamp[DATE_STAMP_SIZE];
  format_date_time(TIME_NOW, stamp);
  font_load("no-such-font.dat", "normal");
  draw_text(1, 1, 0, "ab", 0xFFFFFF);
  int lit = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) lit += get_pixel(x, y) != 0;
  fill_rect(2, 3, 4, 5, 0x102030);
  int lit_after = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) lit_after += get_pixel(x, y) == 0x102030;
  canvas_close(0);
  font_store_reset();

  if (!no_entries || lit_after != 4 * 5 || !stamp[0]) {
    std::fprintf(stderr, "alone: entries %d, lit %d then %d, stamp '%s'\n", no_entries ? 0 : 1, lit, lit_after, stamp);
    return 1;
  }
  std::printf("alone: text lit %d pixels, the rectangle %d, on %s\n", lit, lit_after, stamp);
  return 0;
}
