#include "popup/popup_draw.h"

#include <cstring>

#include "font/text.h"
#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/paint.h"
#include "raster/shapes.h"

static const int GREY = 0x808080;
static const int WHITE = 0xFFFFFF;

// The reading never wraps.
static void draw_reading_text(int x, int y, const char* text, uint32_t colour) {
  draw_text(x, y, 0, text, int(colour));
}

void popup_set_monospace(bool on) { text_monospace = on ? 1 : 0; }

void popup_draw_reading(const PopupSettings* settings, const char* text, int width, int height,
                        const PopupMetrics* metrics) {
  const int x = metrics->text_offset;
  const int y = metrics->text_offset;
  const int t = metrics->stroke;
  switch (settings->blend_style) {
    case BlendStyle::Plain:
      set_paint_mode(settings->paint_mode);
      draw_reading_text(x, y, text, settings->text_colour);
      break;
    case BlendStyle::Bordered:
      // Column by column, left to right, each from the top: at a stroke of 1
      // the left neighbour, the one above, the text's own place, the one
      // below, the right neighbour.
      set_paint_mode(PAINT_DARKEN);
      for (int dx = -t; dx <= t; dx++)
        for (int dy = -t; dy <= t; dy++)
          if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= t)
            draw_reading_text(x + dx, y + dy, text, settings->background_colour);
      set_paint_mode(PAINT_LIGHTEN);
      draw_reading_text(x, y, text, settings->text_colour);
      break;
    case BlendStyle::Boxed:
      fill_rect(0, 0, width, height, int(settings->background_colour));
      for (int i = 0; i < t; i++)
        frame_rect(i, i, width - 1 - 2 * i, height - 1 - 2 * i,
                   colour_screen(int(settings->background_colour), GREY));
      set_paint_mode(PAINT_SOLID);
      draw_reading_text(x, y, text, settings->text_colour);
      break;
  }
}

void popup_draw_close_box(int width, const PopupMetrics* metrics) {
  const int size = metrics->close_size;
  const int t = metrics->stroke;
  const int cx = width - size;
  fill_rect(cx, 0, size, size, 0);
  for (int i = 0; i < t; i++) frame_rect(cx + i, i, size - 1 - 2 * i, size - 1 - 2 * i, GREY);
  // The cross's two diagonals from a to b; a wider stroke adds lines beside
  // each, one step right, then one step down, two right, two down and so on,
  // each cut short so as to stay in the square between a and b.
  const float a = float(metrics->cross_inset);
  const float b = float(size - 1 - metrics->cross_inset);
  const float x = float(cx);
  for (int k = 0; k < t; k++) {
    const float s = float((k + 1) / 2);
    if (k % 2 == 1) {
      draw_line(x + a + s, a, x + b, b - s, WHITE);
      draw_line(x + a + s, b, x + b, a + s, WHITE);
    } else {
      draw_line(x + a, a + s, x + b - s, b, WHITE);
      draw_line(x + a, b - s, x + b - s, a, WHITE);
    }
  }
}

const uint8_t* popup_draw_box(const PopupSettings* settings, const PopupMetrics* metrics, const char* text,
                              bool monospace, bool close_box, const uint8_t* desktop, int width, int height) {
  // Every drawing starts from the clean desktop image; the paint modes blend
  // against it.
  std::memcpy(canvas.draw_plane, desktop, size_t(width) * height * 3);
  popup_set_monospace(monospace);
  popup_draw_reading(settings, text, width, height, metrics);
  if (close_box) popup_draw_close_box(width, metrics);
  return canvas.draw_plane;
}
