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

// Fills the rectangle of the screen with one grey, as a desktop under the box.
void paint_desktop(PlatformRect r, uint8_t grey) {
  const int bytes = PopupScreen::screen_bits / 8;
  for (int y = r.top; y < r.bottom; y++) {
    uint8_t* row = platform_sim_screen() + size_t(y) * platform_sim_screen_pitch();
    for (int x = r.left; x < r.right; x++) std::memset(row + x * bytes, grey, 3);
  }
  platform_sim_desktop_changed();
}

// Each style over a desktop of grey 0x80, text colour FF8000, background
// 204060, with white 2 x 3 glyphs and no letter spacing: "000000FF" covers
// columns 3 to 18 and rows 3 to 5 of the 150 x 9 box. The expected pixels are
// worked out by hand from the paint modes' per-channel formulas, ">> 8" for
// the division by 255 (a full glyph pixel g = 255):
//   Lighten  255 - ((255 - (c * g >> 8)) * (255 - d) >> 8)
//            c = FF, 80, 00 over d = 80: FF, C0, 81
//   Darken   d * (255 - ((255 - c) * g >> 8)) >> 8
//            c = FF, 80, 00 over d = 80: 7F, 40, 00
//   Solid    255 - (255 * (255 - (c * g >> 8)) >> 8), whatever d: FF, 80, 01
//   Bordered darkened by the background (c = 20, 40, 60: factors 33, 65, 97)
//            once beside the text: 80 -> 10, 20, 30; three times at the text's
//            top-left and bottom-right pixels: 00, 02, 06, which Lighten
//            turns into FF, 81, 07;
//            five times inside the text: 00, 00, 00, then Lighten: FF, 80, 01
//   Boxed    filled with 204060, framed in 204060 screened with 808080
//            (255 - ((255 - d) * 127 >> 8): 91, A1, B1), the text Solid.
TEST_F(PopupScreen, EachBlendStyleDrawsTheReadingOverTheDesktop) {
  struct Case {
    char style;
    int inside;    // (10, 4): inside the text
    int text_corner;  // (3, 3) and (18, 5): the text's top-left and bottom-right pixels
    int beside;    // (2, 4): left of the text
    int corner;    // (2, 2): diagonal to the text
    int free;      // (30, 4): away from the text
    int frame;     // (0, 0) and (149, 8)
  } cases[] = {
      {'L', 0xFFC081, 0xFFC081, 0x808080, 0x808080, 0x808080, 0x808080},
      {'D', 0x7F4000, 0x7F4000, 0x808080, 0x808080, 0x808080, 0x808080},
      {'S', 0xFF8001, 0xFF8001, 0x808080, 0x808080, 0x808080, 0x808080},
      {'B', 0xFF8001, 0xFF8107, 0x102030, 0x808080, 0x808080, 0x808080},
      {'X', 0xFF8001, 0xFF8001, 0x204060, 0x204060, 0x204060, 0x91A1B1},
  };
  for (int bits : {24, 32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("style ") + c.style + ", " + std::to_string(bits) + " bits");
      fresh_libraries();
      use_screen(bits, 0);
      write_uniform_font(2, 3, 15);
      write_prefs(std::string(BLEND_KEY) + ": " + c.style + "\nText colour (RRGGBB): FF8000\n" + BACKGROUND_KEY +
                  ": 204060\n");
      start();
      const PlatformRect box = box_for(3);
      ASSERT_EQ(box.bottom - box.top, 9);
      paint_desktop(box, 0x80);
      const std::vector<uint8_t> desktop = box_pixels(box);
      platform_sim_set_tick_count(255);
      // Band 2 of 4 (tick count): 75 to 112 columns in from the right edge.
      EXPECT_EQ(pass(box.right - 1 - 80, box.top + 2), POPUP_PASS_APPEARING);
      ASSERT_STREQ(loop.reading_text, "000000FF");
      const auto at = [&](int x, int y) { return pixel(box.left + x, box.top + y); };
      EXPECT_EQ(at(10, 4), c.inside);
      EXPECT_EQ(at(3, 3), c.text_corner);
      EXPECT_EQ(at(18, 5), c.text_corner);
      EXPECT_EQ(at(2, 4), c.beside);
      EXPECT_EQ(at(2, 2), c.corner);
      EXPECT_EQ(at(30, 4), c.free);
      EXPECT_EQ(at(0, 0), c.frame);
      EXPECT_EQ(at(149, 8), c.frame);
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
  EXPECT_EQ(loop.plan.display_mode, 5);
  EXPECT_EQ(text_monospace, 1);
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(text_monospace, 0);
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(text_monospace, 1);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  text_monospace = 0;
}

}  // namespace
