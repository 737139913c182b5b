// The popup on a high-density screen: the scale setting, the desktop's
// scale, the font chosen for it and the box drawn at it, on the simulated
// screen (400 x 300, a 40-pixel taskbar, corner 3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popup/scale.h"
#include "tests/popup/loop_fixture.h"

namespace {

constexpr char SCALE_KEY[] = "Scale (percent, or auto)";

TEST(Scale, SettingTakesWholePercentsFrom50To400AndElseMeansAuto) {
  struct Case {
    const char* value;
    int percent;
  } cases[] = {
      {"auto", 0},  {"200", 200}, {" 150 % ", 150}, {"150%", 150}, {"50", 50},     {"400", 400},
      {"49", 0},    {"401", 0},   {"0", 0},         {"-200", 0},  {"1.5", 0},     {"200 dpi", 0},
      {"", 0},      {"%", 0},     {"0200", 200},    {"99999999999999999999", 0},
  };
  fresh_libraries();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    PopupSettings settings = settings_start();
    settings.scale_percent = 175;  // a bad value does not keep what was there
    write_text_file(PREFS_FILE_NAME, std::string(SCALE_KEY) + ": " + c.value + "\n");
    PrefsTable table;
    ASSERT_EQ(settings_read(&settings, &table), 1);
    prefs_free(table);
    EXPECT_EQ(settings.scale_percent, c.percent);
  }
  // The default is auto, and a refresh does not write it into the file.
  EXPECT_EQ(settings_start().scale_percent, 0);
  write_text_file(PREFS_FILE_NAME, "Corner number (hint- look at NumPad): 3\n");
  PopupSettings settings = settings_start();
  settings_refresh(&settings);
  const std::string written = read_text_file(PREFS_FILE_NAME);
  EXPECT_NE(written.find("Text colour (RRGGBB): 80FFC0"), std::string::npos) << written;
  EXPECT_EQ(written.find("Scale"), std::string::npos) << written;
  fresh_libraries();
}

TEST(Scale, WantedScaleAndNearestFont) {
  // The setting when it is one, else the desktop's, else 100.
  EXPECT_EQ(scale_wanted_percent(0, 0), 100);
  EXPECT_EQ(scale_wanted_percent(0, 192), 192);
  EXPECT_EQ(scale_wanted_percent(125, 200), 125);
  EXPECT_EQ(scale_wanted_percent(0, -5), 100);

  struct Case {
    int wanted;
    std::vector<int> available;
    int nearest;
  } cases[] = {
      {100, {100, 125, 150, 175, 200, 250, 300}, 100}, {112, {100, 125, 150, 175, 200, 250, 300}, 100},
      {113, {100, 125, 150, 175, 200, 250, 300}, 125}, {190, {100, 125, 150, 175, 200, 250, 300}, 200},
      {225, {100, 125, 150, 175, 200, 250, 300}, 200},  // a tie goes to the smaller
      {400, {100, 125, 150, 175, 200, 250, 300}, 300}, {50, {100, 125, 150, 175, 200, 250, 300}, 100},
      {200, {100}, 100},                                {150, {100, 200}, 100},
      {151, {200, 100}, 200},                           {200, {}, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scale_nearest(c.wanted, c.available.data(), int(c.available.size())), c.nearest) << c.wanted;
}

TEST(Scale, MetricsAreTheHundredPercentSizesScaledAndRounded) {
  struct Case {
    int percent, width, text_offset, height_margin, stroke, close_size, cross_inset;
  } cases[] = {
      {100, 150, 3, 6, 1, 9, 2},   {125, 188, 4, 8, 1, 11, 3},  {150, 225, 5, 10, 2, 14, 3},
      {175, 263, 5, 10, 2, 16, 4}, {200, 300, 6, 12, 2, 18, 4}, {300, 450, 9, 18, 3, 27, 6},
      {50, 75, 2, 4, 1, 5, 1},
  };
  for (const Case& c : cases) {
    const PopupMetrics m = popup_metrics(c.percent);
    EXPECT_EQ(m.percent, c.percent);
    EXPECT_EQ(m.width, c.width) << c.percent;
    EXPECT_EQ(m.text_offset, c.text_offset) << c.percent;
    EXPECT_EQ(m.height_margin, c.height_margin) << c.percent;
    EXPECT_EQ(m.stroke, c.stroke) << c.percent;
    EXPECT_EQ(m.close_size, c.close_size) << c.percent;
    EXPECT_EQ(m.cross_inset, c.cross_inset) << c.percent;
  }
}

TEST(Scale, ScaledFontIsLookedForBesideTheBaseFont) {
  char out[64];
  ASSERT_TRUE(scale_font_path("font.dat", 100, out, int(sizeof out)));
  EXPECT_STREQ(out, "font.dat");
  ASSERT_TRUE(scale_font_path("font.dat", 200, out, int(sizeof out)));
  EXPECT_STREQ(out, "font-200.dat");
  ASSERT_TRUE(scale_font_path("/usr/share/vantelo/font.dat", 150, out, int(sizeof out)));
  EXPECT_STREQ(out, "/usr/share/vantelo/font-150.dat");
  ASSERT_TRUE(scale_font_path("C:\\Vantelo\\font.dat", 125, out, int(sizeof out)));
  EXPECT_STREQ(out, "C:\\Vantelo\\font-125.dat");
  // A path that does not fit is refused, not cut short.
  EXPECT_FALSE(scale_font_path("/a/very/long/folder/name/that/goes/on/and/on/font.dat", 300, out, 32));
}

// The fonts of the fixtures: white uniform glyphs, larger at each scale. The
// text "000000FF" (tick count 255) is a solid block at 100 %; the wider
// glyphs get a column of letter spacing after each.
struct ScaleFont {
  int percent, glyph_w, glyph_h;
};
const ScaleFont FONTS[] = {{100, 2, 3}, {150, 3, 5}, {200, 4, 6}};

void write_scaled_fonts() {
  for (const ScaleFont& f : FONTS)
    write_uniform_font(f.glyph_w, f.glyph_h, 15,
                       f.percent == 100 ? FONT_FILE_NAME : ("font-" + std::to_string(f.percent) + ".dat").c_str());
}

using PopupScale = PopupScreen;

// The box at 100, 150 and 200 %: its rectangle, its bands, its close strip
// and some exact pixels of the boxed look and the close box, and the screen
// given back byte for byte.
TEST_F(PopupScale, BoxBandsCloseStripAndLooksAtEachScale) {
  struct Band {
    int d;  // columns in from the box's right edge
    int mode;
  };
  struct Pixel {
    int x, y;  // in the box
    int colour;
  };
  struct Case {
    int desktop_percent;
    PlatformRect box;
    std::vector<Band> bands;
    int close_size;
    std::vector<Pixel> reading;    // the boxed look, pointer over the tick count
    std::vector<Pixel> close_box;  // pointer over the close strip
  } cases[] = {
      {0,
       {250, 251, 400, 260},
       {{0, 0}, {37, 0}, {38, 1}, {74, 1}, {75, 2}, {112, 2}, {113, 3}, {149, 3}},
       9,
       {{0, 0, 0x91A1B1}, {1, 1, 0x204060}, {2, 3, 0x204060}, {3, 3, 0xFF8001}, {18, 5, 0xFF8001},
        {19, 5, 0x204060}, {3, 6, 0x204060}, {149, 8, 0x91A1B1}, {148, 7, 0x204060}},
       {{141, 0, 0x808080}, {142, 1, 0x000000}, {143, 2, 0xFFFFFF}, {144, 2, 0x000000}, {147, 2, 0xFFFFFF},
        {145, 4, 0xFFFFFF}, {149, 8, 0x808080}}},
      {150,
       {175, 245, 400, 260},
       {{0, 0}, {56, 0}, {57, 1}, {112, 1}, {113, 2}, {168, 2}, {169, 3}, {224, 3}},
       14,
       {{0, 0, 0x91A1B1}, {1, 1, 0x91A1B1}, {2, 2, 0x204060}, {4, 5, 0x204060}, {5, 5, 0xFF8001},
        {7, 9, 0xFF8001}, {8, 5, 0x204060}, {9, 5, 0xFF8001}, {5, 10, 0x204060}, {224, 14, 0x91A1B1}, {223, 13, 0x91A1B1},
        {222, 12, 0x204060}},
       {{211, 0, 0x808080}, {212, 1, 0x808080}, {213, 2, 0x000000}, {214, 3, 0xFFFFFF}, {215, 3, 0xFFFFFF},
        {216, 3, 0x000000}, {214, 4, 0x000000}, {215, 4, 0xFFFFFF}, {216, 4, 0xFFFFFF}, {224, 13, 0x808080}}},
      {200,
       {100, 242, 400, 260},
       {{0, 0}, {74, 0}, {75, 1}, {149, 1}, {150, 2}, {224, 2}, {225, 3}, {299, 3}},
       18,
       {{0, 0, 0x91A1B1}, {1, 1, 0x91A1B1}, {2, 2, 0x204060}, {5, 6, 0x204060}, {6, 6, 0xFF8001},
        {9, 11, 0xFF8001}, {10, 6, 0x204060}, {11, 6, 0xFF8001}, {6, 12, 0x204060}, {299, 17, 0x91A1B1}, {298, 16, 0x91A1B1},
        {297, 15, 0x204060}},
       {{282, 0, 0x808080}, {283, 1, 0x808080}, {284, 2, 0x000000}, {285, 3, 0x000000}, {286, 4, 0xFFFFFF},
        {287, 4, 0xFFFFFF}, {288, 4, 0x000000}, {286, 5, 0x000000}, {287, 5, 0xFFFFFF}, {288, 5, 0xFFFFFF},
        {299, 17, 0x808080}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("desktop at " + std::to_string(c.desktop_percent) + " %");
    fresh_libraries();
    use_screen(32, 0);
    write_scaled_fonts();
    write_prefs(std::string(BLEND_KEY) + ": X\nText colour (RRGGBB): FF8000\n" + BACKGROUND_KEY + ": 204060\n");
    platform_sim_set_desktop_scale_percent(c.desktop_percent);
    platform_sim_set_tick_count(255);
    start();
    const std::vector<uint8_t> before = screen();
    const PlatformRect& b = c.box;
    const auto at = [&](int x, int y) { return pixel(b.left + x, b.top + y); };

    EXPECT_EQ(pass(b.right - 1 - 80 * (b.right - b.left) / 150, b.top + 1), POPUP_PASS_APPEARING);
    EXPECT_EQ(loop.plan.box.left, b.left);
    EXPECT_EQ(loop.plan.box.top, b.top);
    EXPECT_EQ(loop.plan.box.right, b.right);
    EXPECT_EQ(loop.plan.box.bottom, b.bottom);
    EXPECT_EQ(platform_sim_calls()->last_lock.left, b.left);
    EXPECT_EQ(platform_sim_calls()->last_lock.bottom, b.bottom);
    ASSERT_STREQ(loop.reading_text, "000000FF");
    for (const Pixel& p : c.reading) EXPECT_EQ(at(p.x, p.y), p.colour) << "reading at " << p.x << "," << p.y;

    for (const Band& band : c.bands) {
      pass(b.right - 1 - band.d, b.top + 1);
      EXPECT_EQ(loop.plan.display_mode, band.mode) << band.d << " columns in";
    }
    pass(b.right - c.close_size - 1, b.bottom - 1);
    EXPECT_FALSE(loop.plan.over_close_strip);
    EXPECT_EQ(pass(b.right - c.close_size, b.bottom - 1), POPUP_PASS_SHOWING);
    EXPECT_TRUE(loop.plan.over_close_strip);
    for (const Pixel& p : c.close_box) EXPECT_EQ(at(p.x, p.y), p.colour) << "close box at " << p.x << "," << p.y;

    EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
    EXPECT_EQ(screen(), before);
    popup_shutdown(&loop);
    started = false;
  }
}

// The bordered look at 200 %: the text darkened at every offset of at most
// two steps, across and down together, so the ring is two pixels wide and
// its corners cut.
TEST_F(PopupScale, BorderedLookAtTwiceTheScaleHasATwoPixelRing) {
  write_scaled_fonts();
  write_prefs(std::string(BLEND_KEY) + ": B\n" + BACKGROUND_KEY + ": 000000\n");
  platform_sim_set_desktop_scale_percent(200);
  platform_sim_set_tick_count(255);
  start();
  const PlatformRect box = {100, 242, 400, 260};
  const std::vector<int> desktop = pixels_of(box);
  EXPECT_EQ(pass(box.right - 1 - 160, box.top + 1), POPUP_PASS_APPEARING);
  ASSERT_STREQ(loop.reading_text, "000000FF");
  const auto at = [&](int x, int y) { return pixel(box.left + x, box.top + y); };
  const auto desk = [&](int x, int y) { return desktop[size_t(y) * 300 + x]; };
  // The first glyph covers columns 6 to 9 and rows 6 to 11.
  for (const auto& ring : {std::pair<int, int>{4, 8}, {5, 8}, {6, 4}, {6, 5}, {5, 5}, {8, 13}, {7, 12}})
    EXPECT_EQ(at(ring.first, ring.second), 0) << ring.first << "," << ring.second;
  for (const auto& outside : {std::pair<int, int>{3, 8}, {6, 3}, {4, 5}, {5, 4}, {4, 13}, {8, 14}})
    EXPECT_EQ(at(outside.first, outside.second), desk(outside.first, outside.second))
        << outside.first << "," << outside.second;
  EXPECT_NE(at(6, 6), 0);  // the text, lightened on black
}

// Where the scale comes from and which font meets it: the setting over the
// desktop, the nearest font there is, a smaller one when the box would not
// fit the work area, and the box's size always that of the font's scale.
TEST_F(PopupScale, FontChosenForTheWantedScaleAndTheWorkArea) {
  struct Case {
    const char* name;
    const char* setting;  // null: no scale line
    int desktop_percent;
    std::vector<int> fonts;  // font-NNN.dat present beside font.dat
    int work_width;
    int width, height;  // the box
  } cases[] = {
      {"the desktop's 200 %", nullptr, 200, {150, 200}, 400, 300, 18},
      {"the setting over the desktop", "150", 200, {150, 200}, 400, 225, 15},
      {"a bad setting falls back to the desktop's", "1000", 200, {150, 200}, 400, 300, 18},
      {"auto with no desktop scale", "auto", 0, {150, 200}, 400, 150, 9},
      {"the nearest font: 190 % takes 200 %'s", "190", 0, {150, 200}, 400, 300, 18},
      {"a tie takes the smaller: 175 % takes 150 %'s", "175", 0, {150, 200}, 400, 225, 15},
      {"the nearest font there is: 175 % takes 150 %'s", "175", 0, {150}, 400, 225, 15},
      {"only font.dat: the box stays at 100 %", nullptr, 200, {}, 400, 150, 9},
      {"below 100 %: font.dat", "50", 0, {150, 200}, 400, 150, 9},
      {"300 % does not fit: 200 %", nullptr, 300, {150, 200}, 400, 300, 18},
      {"200 % does not fit 250 columns: 150 %", nullptr, 200, {150, 200}, 250, 225, 15},
      {"nothing larger fits 200 columns: 100 %", nullptr, 200, {150, 200}, 200, 150, 9},
      {"not even 100 % fits: 100 % as always", nullptr, 200, {150, 200}, 100, 150, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_libraries();
    write_uniform_font(2, 3, 15);
    for (int percent : c.fonts)
      for (const ScaleFont& f : FONTS)
        if (f.percent == percent)
          write_uniform_font(f.glyph_w, f.glyph_h, 15, ("font-" + std::to_string(percent) + ".dat").c_str());
    if (c.setting) write_prefs(std::string(SCALE_KEY) + ": " + c.setting + "\n");
    platform_sim_set_desktop_scale_percent(c.desktop_percent);
    platform_sim_set_work_area(PlatformRect{0, 0, c.work_width, SCREEN_H - TASKBAR});
    start();
    pass(0, 0);
    EXPECT_EQ(loop.popup_width, c.width);
    EXPECT_EQ(loop.popup_height, c.height);
    EXPECT_EQ(loop.metrics.width, c.width);
    EXPECT_EQ(canvas.width, c.width);
    EXPECT_EQ(canvas.height, c.height);
    EXPECT_TRUE(loop.canvas_ready);
    popup_shutdown(&loop);
    started = false;
  }
}

// A new scale applies once the box is off the screen: the desktop's scale
// changing while the box shows leaves the box as it is until it goes, and
// a scale written to prefs.txt applies at the next look at the settings.
TEST_F(PopupScale, ScaleChangesApplyWhileTheBoxIsHidden) {
  write_scaled_fonts();
  start();
  EXPECT_EQ(pass(395, 255), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.plan.box.left, 250);
  platform_sim_set_desktop_scale_percent(200);
  set_uptime(uptime() + PREFS_REFRESH_SECONDS + 1.0);
  EXPECT_EQ(pass(395, 255), POPUP_PASS_SHOWING);
  EXPECT_EQ(loop.popup_width, 150);
  EXPECT_EQ(loop.plan.box.left, 250);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(loop.popup_width, 300);
  EXPECT_EQ(pass(395, 255), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.plan.box.left, 100);
  EXPECT_EQ(loop.plan.box.top, 242);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);

  write_prefs(std::string(SCALE_KEY) + ": 150\n");
  set_uptime(uptime() + PREFS_REFRESH_SECONDS + 1.0);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(loop.popup_width, 225);
  EXPECT_EQ(loop.popup_height, 15);
  EXPECT_EQ(pass(395, 255), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.plan.box.left, 175);
}

// In a box window (X11) the window takes the scaled box's size.
TEST_F(PopupScale, BoxWindowShowsTheScaledBox) {
  platform_sim_use_box_window(1);
  write_scaled_fonts();
  platform_sim_set_desktop_scale_percent(200);
  start();
  EXPECT_EQ(pass(395, 255), POPUP_PASS_APPEARING);
  const PlatformRect shown = platform_sim_calls()->box_rect;
  EXPECT_EQ(shown.left, 100);
  EXPECT_EQ(shown.top, 242);
  EXPECT_EQ(shown.right, 400);
  EXPECT_EQ(shown.bottom, 260);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
}

// --box prints the box at the scale the program would draw it.
TEST_F(PopupScale, BoxOptionPrintsTheScaledBox) {
  write_scaled_fonts();
  write_prefs(std::string(SCALE_KEY) + ": 200\n");
  int status = -1;
  EXPECT_EQ(box_option_output("0,0,400,260", &status),
            "box 100 242 400 260\n"
            "reading 0 362 251\nreading 1 287 251\nreading 2 212 251\nreading 3 137 251\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
