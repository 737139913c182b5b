#include "popup/popup_draw.h"

#include "font/text.h"
#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/paint.h"
#include "popup/plan.h"
#include "raster/shapes.h"

static const int TEXT_X = 3;
static const int TEXT_Y = 3;
static const int GREY = 0x808080;
static const int WHITE = 0xFFFFFF;

// The border of the Bordered style: the text darkened at these offsets, in
// this order, before the text itself goes on top.
static const int BORDER_OFFSETS[5][2] = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};

// The reading never wraps.
static void draw_reading_text(int x, int y, const char* text, uint32_t colour) {
  draw_text(x, y, 0, text, int(colour));
}

void popup_set_monospace(bool on) { text_monospace = on ? 1 : 0; }

void popup_draw_reading(const PopupSettings* settings, const char* text, int width, int height) {
  switch (settings->blend_style) {
    case BlendStyle::Plain:
      set_paint_mode(settings->paint_mode);
      draw_reading_text(TEXT_X, TEXT_Y, text, settings->text_colour);
      break;
    case BlendStyle::Bordered:
      set_paint_mode(PAINT_DARKEN);
      for (const auto& offset : BORDER_OFFSETS)
        draw_reading_text(TEXT_X + offset[0], TEXT_Y + offset[1], text, settings->background_colour);
      set_paint_mode(PAINT_LIGHTEN);
      draw_reading_text(TEXT_X, TEXT_Y, text, settings->text_colour);
      break;
    case BlendStyle::Boxed:
      fill_rect(0, 0, width, height, int(settings->background_colour));
      frame_rect(0, 0, width - 1, height - 1, colour_screen(int(settings->background_colour), GREY));
      set_paint_mode(PAINT_SOLID);
      draw_reading_text(TEXT_X, TEXT_Y, text, settings->text_colour);
      break;
  }
}

void popup_draw_close_box(int width) {
  const int cx = width - CLOSE_BOX_SIZE;
  fill_rect(cx, 0, CLOSE_BOX_SIZE, CLOSE_BOX_SIZE, 0);
  frame_rect(cx, 0, CLOSE_BOX_SIZE - 1, CLOSE_BOX_SIZE - 1, GREY);
  draw_line(float(cx + 2), 2.0f, float(cx + 6), 6.0f, WHITE);
  draw_line(float(cx + 2), 6.0f, float(cx + 6), 2.0f, WHITE);
}
