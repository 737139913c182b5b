// What the popup draws: the reading in each blend style, on the real screen
// pixels under the box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/text.h"
#include "loop_fixture.h"
#include "raster/colour.h"
#include "raster/paint.h"

namespace {

// The box's pixels on screen, 3 bytes each, rows packed.
std::vector<uint8_t> box_pixels(PlatformRect box) {
  std::vector<uint8_t> out;
  const int bytes = PopupScreen::screen_bits / 8;
  for (int y = box.top; y < box.bottom; y++) {
    const uint8_t* row = platform_sim_screen() + size_t(y) * platform_sim_screen_pitch();
    for (int x = box.left; x < box.right; x++) out.insert(out.end(), row + x * bytes, row + x * bytes + 3);
  }
  return out;
}

// The box drawn step by step as each style is defined, on the canvas, from
// the desktop pixels.
std::vector<uint8_t> reference_box(const std::vector<uint8_t>& desktop, char style, const char* text,
                                   int text_colour, int background) {
  std::memcpy(canvas.draw_plane, desktop.data(), desktop.size());
  switch (style) {
    case 'L':
    case 'D':
    case 'S':
      set_paint_mode(style == 'L' ? PAINT_LIGHTEN : style == 'D' ? PAINT_DARKEN : PAINT_SOLID);
      draw_text(3, 3, 0, text, text_colour);
      break;
    case 'B':
      set_paint_mode(PAINT_DARKEN);
      draw_text(2, 3, 0, text, background);
      draw_text(3, 2, 0, text, background);
      draw_text(3, 3, 0, text, background);
      draw_text(3, 4, 0, text, background);
      draw_text(4, 3, 0, text, background);
      set_paint_mode(PAINT_LIGHTEN);
      draw_text(3, 3, 0, text, text_colour);
      break;
    case 'X':
      fill_rect(0, 0, canvas.width, canvas.height, background);
      frame_rect(0, 0, canvas.width - 1, canvas.height - 1, colour_screen(background, 0x808080));
      set_paint_mode(PAINT_SOLID);
      draw_text(3, 3, 0, text, text_colour);
      break;
  }
  return std::vector<uint8_t>(canvas.draw_plane, canvas.draw_plane + desktop.size());
}

TEST_F(PopupScreen, EachBlendStyleDrawsTheReadingOverTheDesktop) {
  // A font of grey 2 x 3 glyphs (palette index 7), so that every mode's blend
  // differs from a plain copy of the colour.
  for (int bits : {24, 32}) {
    for (char style : {'L', 'D', 'S', 'B', 'X'}) {
      SCOPED_TRACE(std::string("style ") + style + ", " + std::to_string(bits) + " bits");
      fresh_libraries();
      use_screen(bits, 0);
      write_uniform_font(2, 3, 7);
      write_prefs(std::string(BLEND_KEY) + ": " + style + "\nText colour (RRGGBB): 40C0F0\n" + BACKGROUND_KEY +
                  ": 306090\n");
      start();
      const PlatformRect box = box_for(3);
      const std::vector<uint8_t> desktop = box_pixels(box);
      platform_sim_set_tick_count(255);
      // Band 2 of 4 (tick count): 75 to 112 columns in from the right edge.
      EXPECT_EQ(pass(box.right - 1 - 80, box.top + 2), POPUP_PASS_APPEARING);
      ASSERT_STREQ(loop.reading_text, "000000FF");
      const std::vector<uint8_t> drawn = box_pixels(box);
      EXPECT_NE(drawn, desktop);
      EXPECT_EQ(drawn, reference_box(desktop, style, "000000FF", 0x40C0F0, 0x306090));
      EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
      EXPECT_EQ(box_pixels(box), desktop);
      popup_shutdown(&loop);
      started = false;
    }
  }
}

TEST_F(PopupScreen, BorderedStyleRingsTheTextInTheBackgroundColour) {
  // White 2 x 3 glyphs with no letter spacing: "000000FF" covers columns 3 to
  // 18 and rows 3 to 5 of the box. Darkening by black blacks out the text and
  // the ring of pixels next to it, but not the ring's corners.
  write_uniform_font(2, 3, 15);
  write_prefs(std::string(BLEND_KEY) + ": B\n" + BACKGROUND_KEY + ": 000000\n");
  start();
  const PlatformRect box = box_for(3);
  const std::vector<int> desktop = pixels_of(box);
  const auto desk = [&](int x, int y) { return desktop[size_t(y) * 150 + x]; };
  platform_sim_set_tick_count(255);
  EXPECT_EQ(pass(box.right - 1 - 80, box.top + 2), POPUP_PASS_APPEARING);
  const auto at = [&](int x, int y) { return pixel(box.left + x, box.top + y); };
  for (int x = 3; x <= 18; x++) {
    EXPECT_EQ(at(x, 2), 0) << x;
    EXPECT_EQ(at(x, 6), 0) << x;
  }
  for (int y = 3; y <= 5; y++) {
    EXPECT_EQ(at(2, y), 0) << y;
    EXPECT_EQ(at(19, y), 0) << y;
    for (int x = 3; x <= 18; x++) EXPECT_NE(at(x, y), 0) << x << "," << y;  // the text, lightened on black
  }
  for (const auto& corner : {std::pair<int, int>{2, 2}, {19, 2}, {2, 6}, {19, 6}, {20, 4}, {3, 7}})
    EXPECT_EQ(at(corner.first, corner.second), desk(corner.first, corner.second))
        << corner.first << "," << corner.second;
}

TEST_F(PopupScreen, MonospaceOnlyWhileThePhtReadingIsShown) {
  write_prefs("PHT:\n");
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.display_mode, 5);
  EXPECT_EQ(text_monospace, 1);
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(text_monospace, 0);
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(text_monospace, 1);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  text_monospace = 0;
}

}  // namespace
