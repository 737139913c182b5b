// The main loop, one pass at a time, on a simulated screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/variants.h"
#include "loop_fixture.h"
#include "popup/installation.h"
#include "tests/common/text_mode.h"
#include "raster/colour.h"
#include "raster/error_log.h"

namespace {

const std::string BOXED = std::string(BLEND_KEY) + ": X\n" + BACKGROUND_KEY + ": 102030\n";

// The box of a Boxed popup on screen: filled with the background colour and
// framed with it screened by grey. The text, drawn from (3, 3), is left out
// of the check: it keeps to the rows from 3 down and the left part.
void expect_boxed_at(PlatformRect box, int background) {
  const int frame = colour_screen(background, 0x808080);
  const int w = box.right - box.left;
  const int h = box.bottom - box.top;
  for (int x = 0; x < w; x++) {
    EXPECT_EQ(PopupScreen::pixel(box.left + x, box.top), frame) << "top edge, column " << x;
    EXPECT_EQ(PopupScreen::pixel(box.left + x, box.bottom - 1), frame) << "bottom edge, column " << x;
  }
  for (int y = 0; y < h; y++) {
    EXPECT_EQ(PopupScreen::pixel(box.left, box.top + y), frame) << "left edge, row " << y;
    EXPECT_EQ(PopupScreen::pixel(box.right - 1, box.top + y), frame) << "right edge, row " << y;
  }
  for (int x = 1; x < w - 1; x++) EXPECT_EQ(PopupScreen::pixel(box.left + x, box.top + 1), background) << x;
}

// Everything on screen outside the rectangle is as in `before`.
void expect_outside_unchanged(const std::vector<uint8_t>& before, PlatformRect r) {
  const std::vector<uint8_t> now = PopupScreen::screen();
  const int pitch = platform_sim_screen_pitch();
  const int bytes = PopupScreen::screen_bits / 8;
  long differing = 0;
  for (size_t i = 0; i < now.size(); i++) {
    const int y = int(i / size_t(pitch));
    const int x = int(i % size_t(pitch)) / bytes;
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom && int(i % size_t(pitch)) < PopupScreen::SCREEN_W * bytes;
    if (!inside && now[i] != before[i]) differing++;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(PopupScreen, StartUpWithoutFilesUsesTheBlankFontAndTheDefaults) {
  start();
  EXPECT_EQ(loop.popup_width, 150);
  EXPECT_EQ(loop.popup_height, 7);  // blank font: largest glyph 1 high
  EXPECT_TRUE(loop.canvas_ready);
  EXPECT_EQ(canvas.width, 150);
  EXPECT_EQ(canvas.height, 7);
  EXPECT_EQ(canvas.bytes_per_pixel, 3);
  EXPECT_EQ(loop.settings.text_colour, 0x80FFC0u);
  EXPECT_EQ(loop.settings.background_colour, 0u);
  EXPECT_EQ(loop.settings.blend_style, BlendStyle::Plain);
  EXPECT_EQ(loop.settings.paint_mode, 3);
  EXPECT_EQ(loop.settings.corner, 3u);
  EXPECT_FALSE(loop.settings.tev_date_enabled);
  EXPECT_FALSE(loop.settings.pht_enabled);
  EXPECT_EQ(platform_sim_calls()->display_open, 1);

  // A missing prefs.txt is neither created nor changes anything; the box
  // sits above the taskbar at the right.
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_FALSE(file_exists(PREFS_FILE_NAME));
  EXPECT_EQ(loop.plan.box.left, 250);
  EXPECT_EQ(loop.plan.box.top, 253);
}

// Variant synthesis keeps its deadline on the program's clock, so a style
// change inside a text is timed against the same seconds as the loop.
TEST_F(PopupScreen, StartUpTimesSynthesisOnTheProgramClock) {
  start();
  set_uptime(1234.5);
  EXPECT_EQ(synth_clock(), SecondsClock());
  EXPECT_NEAR(double(synth_clock()), 1234.5, 1e-3);
}

TEST_F(PopupScreen, FontHeightSetsTheBoxHeight) {
  write_font_of_height(14);
  start();
  EXPECT_EQ(loop.popup_height, 20);
  EXPECT_EQ(canvas.height, 20);
}

TEST_F(PopupScreen, BootEpochIsWholeWallSecondsLessTheTickCount) {
  platform_sim_set_wall_seconds(1767225600.75);
  platform_sim_set_tick_count(123456);
  start();
  EXPECT_DOUBLE_EQ(loop.boot_epoch, 1767225600.0 - 123.456);
}

// --- the screen given back -----------------------------------------------------------

struct ScreenShape {
  int bits;
  int pitch;  // 0: no padding
};

struct PopupScreenDepths : PopupScreen, ::testing::WithParamInterface<ScreenShape> {};

TEST_P(PopupScreenDepths, AppearShowDisappearGiveTheScreenBackByteForByte) {
  use_screen(GetParam().bits, GetParam().pitch);
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect box = box_for(3);

  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->waits, 1);
  EXPECT_EQ(screen(), original);

  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_APPEARING);
  expect_boxed_at(box, 0x102030);
  expect_outside_unchanged(original, box);
  EXPECT_EQ(platform_sim_calls()->waits, 1);  // no wait while shown

  set_uptime(5.5);
  EXPECT_EQ(pass(box.left + 30, box.top + 3), POPUP_PASS_SHOWING);
  expect_boxed_at(box, 0x102030);
  expect_outside_unchanged(original, box);

  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(screen(), original);
  EXPECT_EQ(loop.screen.desktop, nullptr);

  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(screen(), original);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PopupScreenDepths,
                         ::testing::Values(ScreenShape{24, 0}, ScreenShape{24, 400 * 3 + 5}, ScreenShape{32, 0},
                                           ScreenShape{32, 400 * 4 + 12}),
                         [](const ::testing::TestParamInfo<ScreenShape>& info) {
                           return std::to_string(info.param.bits) + (info.param.pitch ? "_padded" : "_packed");
                         });

TEST_F(PopupScreen, BlackBoxedStyleIsFramedInGreyScreenedBlack) {
  write_prefs(std::string(BLEND_KEY) + ": x\n");
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(colour_screen(0, 0x808080), 0x818181);
  expect_boxed_at(box, 0x000000);
}

// A failure planned for one pass of appear, show, disappear: that pass sleeps
// and changes nothing, the next one does its work, and the screen comes back
// exactly.
TEST_F(PopupScreen, FailuresOnAnyPassNeverLoseOrDoubleTheSavedPixels) {
  struct Case {
    const char* name;
    PlatformSimFailure failure;
    int on_pass;  // 0 appear, 1 show, 2 disappear
  } cases[] = {
      {"create fails as the popup comes up", PLATFORM_SIM_FAIL_CREATE, 0},
      {"describe fails as the popup comes up", PLATFORM_SIM_FAIL_DESCRIBE, 0},
      {"lock fails as the popup comes up", PLATFORM_SIM_FAIL_LOCK, 0},
      {"create fails while shown", PLATFORM_SIM_FAIL_CREATE, 1},
      {"lock fails while shown", PLATFORM_SIM_FAIL_LOCK, 1},
      {"create fails as the popup goes", PLATFORM_SIM_FAIL_CREATE, 2},
      {"describe fails as the popup goes", PLATFORM_SIM_FAIL_DESCRIBE, 2},
      {"lock fails as the popup goes", PLATFORM_SIM_FAIL_LOCK, 2},
  };
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect box = box_for(3);
  const int in[2] = {box.left + 20, box.top + 2};
  const int out[2] = {10, 10};
  const int* script[3] = {in, in, out};
  const PopupPassKind expected[3] = {POPUP_PASS_APPEARING, POPUP_PASS_SHOWING, POPUP_PASS_DISAPPEARING};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int step = 0; step < 3; step++) {
      const std::vector<uint8_t> before = screen();
      if (step == c.on_pass) {
        platform_sim_fail(c.failure, 1);
        const uint64_t slept = platform_sim_calls()->slept_ms;
        EXPECT_EQ(pass(script[step][0], script[step][1]), POPUP_PASS_RETRY);
        EXPECT_EQ(platform_sim_calls()->slept_ms, slept + 100);
        EXPECT_EQ(screen(), before);
      }
      EXPECT_EQ(pass(script[step][0], script[step][1]), expected[step]);
    }
    EXPECT_EQ(screen(), original);
    EXPECT_EQ(loop.screen.desktop, nullptr);
  }
}

TEST_F(PopupScreen, LockFailingAsThePopupComesUpThenPointerLeaves) {
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect box = box_for(3);
  platform_sim_fail(PLATFORM_SIM_FAIL_LOCK, 1);
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_RETRY);
  // Nothing was saved or drawn, so there is nothing to give back.
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(screen(), original);
  EXPECT_EQ(platform_sim_calls()->surface_lock, 0);
}

TEST_F(PopupScreen, LockFailingAsThePopupGoesThenPointerReturns) {
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_APPEARING);
  platform_sim_fail(PLATFORM_SIM_FAIL_LOCK, 2);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_RETRY);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_RETRY);
  // The box is still up, over the pixels it saved: showing goes on from them.
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_SHOWING);
  expect_boxed_at(box, 0x102030);
  expect_outside_unchanged(original, box);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(screen(), original);
}

// --- the box moving while shown ------------------------------------------------------------

TEST_F(PopupScreen, CornerChangeWhileShownPutsTheOldPlaceBackFirst) {
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect old_box = box_for(3);
  const PlatformRect new_box = box_for(7);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);

  // The user picks corner 7 and moves the pointer there; the refresh is due.
  write_prefs(BOXED + CORNER_KEY + ": 7\n");
  set_uptime(16.0);
  EXPECT_EQ(pass(5, 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.settings.corner, 7u);
  expect_boxed_at(new_box, 0x102030);
  expect_outside_unchanged(original, new_box);  // nothing of the old box is left

  EXPECT_EQ(pass(200, 150), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(screen(), original);
}

TEST_F(PopupScreen, CornerChangeWhileShownWithThePointerOutsideTheNewRegion) {
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect old_box = box_for(3);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);
  write_prefs(BOXED + CORNER_KEY + ": 7\n");
  set_uptime(16.0);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(screen(), original);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_HIDDEN);
}

TEST_F(PopupScreen, WorkAreaChangeWhileShownWithLockFailures) {
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect old_box = box_for(3);
  const PlatformRect full = {0, 0, SCREEN_W, SCREEN_H};

  // The taskbar goes away: the box moves down to the screen's bottom, and
  // the lock of its old place fails as the desktop at the new place is
  // read. The box must not stay where it no longer belongs: it is taken
  // away (the next lock succeeds), and the screen is the desktop again.
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);
  platform_sim_set_work_area(full);
  const PlatformRect new_box = popup_place_box(3, full, 150, loop.popup_height);
  platform_sim_fail(PLATFORM_SIM_FAIL_LOCK, 1);
  EXPECT_EQ(pass(new_box.left + 20, new_box.top + 2), POPUP_PASS_RETRY);
  EXPECT_EQ(screen(), original);
  EXPECT_EQ(loop.screen.desktop, nullptr);
  EXPECT_FALSE(loop.screen.on);

  // Next: the desktop at the new place is read, then the lock that would
  // show the box there fails; the screen stays the desktop and nothing is
  // held.
  platform_sim_fail_after(PLATFORM_SIM_FAIL_LOCK, 1, 1);
  EXPECT_EQ(pass(new_box.left + 20, new_box.top + 2), POPUP_PASS_RETRY);
  EXPECT_EQ(screen(), original);
  EXPECT_EQ(loop.screen.desktop, nullptr);

  // Then the box comes up at the new place and goes again.
  EXPECT_EQ(pass(new_box.left + 20, new_box.top + 2), POPUP_PASS_APPEARING);
  expect_boxed_at(new_box, 0x102030);
  expect_outside_unchanged(original, new_box);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(screen(), original);
}

TEST_F(PopupScreen, ScreenShrunkUnderTheShownBoxDropsPixelsThatHaveNowhereToGo) {
  write_prefs(BOXED);
  start();
  const PlatformRect old_box = box_for(3);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);
  // A new, smaller mode: the old rectangle is no longer on the screen.
  ASSERT_EQ(platform_sim_set_screen(320, 200, 32, 0), 1);
  const std::vector<uint8_t> fresh = std::vector<uint8_t>(platform_sim_screen(), platform_sim_screen() + 320 * 4 * 200);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(loop.screen.desktop, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(platform_sim_screen(), platform_sim_screen() + 320 * 4 * 200), fresh);
}

// --- a display that cannot hold the popup ----------------------------------------------

TEST_F(PopupScreen, SixteenBitDisplayRunsUnseenThenStopsWithAMessage) {
  use_screen(16, 0);
  start();
  const std::vector<uint8_t> original = screen();
  for (int i = 0; i < 3; i++) EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->message_box, 0);
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_STOPPED);
  EXPECT_EQ(platform_sim_calls()->message_box, 1);
  EXPECT_STREQ(platform_sim_calls()->last_title, "Error");
  EXPECT_STREQ(platform_sim_calls()->last_text, "Vantelo currently only works in 24/32-bit modes.");
  EXPECT_EQ(platform_sim_calls()->exit_calls, 1);
  EXPECT_EQ(platform_sim_calls()->exit_code, 1);
  EXPECT_EQ(loop.exit_code, 1);
  EXPECT_EQ(screen(), original);
}

// --- the close box ------------------------------------------------------------------------------

// The close box as it appears on screen: '#' black, 'g' grey, 'w' white.
const char* const CLOSE_BOX_PICTURE[9] = {
    "ggggggggg",
    "g#######g",
    "g#w###w#g",
    "g##w#w##g",
    "g###w###g",
    "g##w#w##g",
    "g#w###w#g",
    "g#######g",
    "ggggggggg",
};

TEST_F(PopupScreen, CloseBoxShowsOnlyOverTheStrip) {
  write_font_of_height(14);
  start();
  const PlatformRect box = box_for(3);
  const std::vector<uint8_t> original = screen();
  // Over the box but left of the strip: the top right stays desktop.
  EXPECT_EQ(pass(box.right - 10, box.top + 10), POPUP_PASS_APPEARING);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) {
      const size_t at = size_t(box.top + y) * platform_sim_screen_pitch() + size_t(box.right - 9 + x) * 4;
      EXPECT_EQ(screen()[at], original[at]) << x << "," << y;
    }

  EXPECT_EQ(pass(box.right - 9, box.bottom - 1), POPUP_PASS_SHOWING);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) {
      const char mark = CLOSE_BOX_PICTURE[y][x];
      const int want = mark == '#' ? 0x000000 : mark == 'g' ? 0x808080 : 0xFFFFFF;
      EXPECT_EQ(pixel(box.right - 9 + x, box.top + y), want) << x << "," << y;
    }
  // Without a button pressed nothing is suppressed.
  EXPECT_EQ(loop.suppressed_until, 0.0);
}

TEST_F(PopupScreen, ButtonInTheStripHidesThePopupForFiveMinutes) {
  struct Case {
    const char* name;
    PlatformKey button;
  } cases[] = {{"left button", PLATFORM_KEY_LEFT_BUTTON}, {"right button", PLATFORM_KEY_RIGHT_BUTTON}};
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> original = screen();
  const PlatformRect box = box_for(3);
  double t = 5.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_uptime(t);
    EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_APPEARING);
    // A press elsewhere in the box does nothing.
    const double suppressed_before = loop.suppressed_until;
    platform_sim_set_key(c.button, 1);
    EXPECT_EQ(pass(box.right - 10, box.top + 2), POPUP_PASS_SHOWING);
    EXPECT_EQ(loop.suppressed_until, suppressed_before);
    // In the strip it hides the popup from the next pass on.
    EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_SHOWING);
    EXPECT_DOUBLE_EQ(loop.suppressed_until, t + 300.0);
    platform_sim_set_key(c.button, 0);
    EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_DISAPPEARING);
    EXPECT_EQ(screen(), original);
    set_uptime(t + 299.9);
    EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_HIDDEN);
    // The suppression lasts while it lies ahead of the clock.
    set_uptime(t + 300.0);
    EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
    EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_APPEARING);
    EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
    EXPECT_EQ(screen(), original);
    t += 400.0;
  }
}

TEST_F(PopupScreen, PressHeldOnTheDisappearingPassPushesTheTimeOn) {
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_APPEARING);
  platform_sim_set_key(PLATFORM_KEY_RIGHT_BUTTON, 1);
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_SHOWING);
  set_uptime(6.0);
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_DISAPPEARING);
  EXPECT_DOUBLE_EQ(loop.suppressed_until, 306.0);
}

// --- readings on screen ------------------------------------------------------------------------

TEST_F(PopupScreen, ReadingFollowsTheBandUnderThePointer) {
  write_prefs("PHT: on\n");
  start();
  const PlatformRect box = box_for(3);
  set_uptime(3600.25);
  platform_sim_set_tick_count(255);
  // Corner 3: band 0 is against the right edge; five bands of 30 columns.
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.plan.display_mode, 0);
  EXPECT_STREQ(loop.reading_text, "1:00:00.250");
  EXPECT_EQ(pass(box.right - 61, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(loop.plan.display_mode, 2);
  EXPECT_STREQ(loop.reading_text, "000000FF");
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(loop.plan.display_mode, 5);
}

// Panels at the sides: the pointer between a panel's inner edge and the
// screen's edge, in the hot region, shows the outermost band's reading, on
// the pass where the box appears as on later ones, also after a visit to an
// inner band.
TEST_F(PopupScreen, BeyondTheWorkAreaTheOutermostBandShows) {
  struct Case {
    const char* name;
    uint32_t corner;
    PlatformRect work_area;  // panels left and at the top, or right and at the bottom
    int px, py;              // the screen's corner, beyond both panels
  } cases[] = {
      {"left dock and top bar, corner 7", 7, {64, 27, SCREEN_W, SCREEN_H}, 1, 0},
      {"right dock and bottom bar, corner 3", 3, {0, 0, SCREEN_W - 64, SCREEN_H - TASKBAR}, SCREEN_W - 1, SCREEN_H - 1},
      {"right dock, corner 9", 9, {0, 0, SCREEN_W - 64, SCREEN_H}, SCREEN_W - 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_prefs(std::string(CORNER_KEY) + ": " + std::to_string(c.corner) + "\n");
    platform_sim_set_work_area(c.work_area);
    start();
    set_uptime(3600.25);
    EXPECT_EQ(pass(c.px, c.py), POPUP_PASS_APPEARING);
    EXPECT_EQ(loop.plan.display_mode, 0);
    EXPECT_STREQ(loop.reading_text, "1:00:00.250");
    // Over the innermost band, then out beyond the panel again.
    const PlatformRect box = loop.plan.box;
    const int inner_x = c.corner % 3 == 1 ? box.right - 1 : box.left;
    EXPECT_EQ(pass(inner_x, box.top + 1), POPUP_PASS_SHOWING);
    EXPECT_EQ(loop.plan.display_mode, 3);
    set_uptime(3601.5);
    EXPECT_EQ(pass(c.px, c.py), POPUP_PASS_SHOWING);
    EXPECT_EQ(loop.plan.display_mode, 0);
    EXPECT_STREQ(loop.reading_text, "1:00:01.500");
    popup_shutdown(&loop);
    started = false;
    SetUp();
  }
}

TEST_F(PopupScreen, SHeldOverThePhtBandWritesTheExportOnEveryPass) {
  write_prefs("PHT:\n");
  const double year = 365.25 * 86400.0;
  platform_sim_set_wall_seconds(56 * year + 5.0);  // 2026-01-01 00:00:05 UTC
  platform_sim_set_tick_count(5000);
  start();
  const PlatformRect box = box_for(3);
  platform_sim_set_key(PLATFORM_KEY_S, 1);
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(read_text_file(PHT_EXPORT_FILE_NAME), "2026 00-00-02-A8 PHT");  // 5 s: 680.5 units
  for (int i = 0; i < 3; i++) {
    std::remove(PHT_EXPORT_FILE_NAME);
    set_uptime(6.0 + i);
    EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_SHOWING);
    EXPECT_TRUE(file_exists(PHT_EXPORT_FILE_NAME)) << "pass " << i;
  }
  EXPECT_EQ(read_text_file(PHT_EXPORT_FILE_NAME), "2026 00-00-04-40 PHT");  // 8 s: 1088.8 units

  // Not over another band, and not without S.
  std::remove(PHT_EXPORT_FILE_NAME);
  EXPECT_EQ(pass(box.right - 1, box.top + 2), POPUP_PASS_SHOWING);
  platform_sim_set_key(PLATFORM_KEY_S, 0);
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_FALSE(file_exists(PHT_EXPORT_FILE_NAME));
}

// --- preferences -----------------------------------------------------------------------------------

TEST_F(PopupScreen, UnrelatedLineGainsTheDefaultsAfterTheFirstPass) {
  write_prefs("Favourite fruit: apple\n");
  start();
  pass(10, 10);
  EXPECT_EQ(read_text_file(PREFS_FILE_NAME),
            as_written(            "Favourite fruit: apple\n"
            "Text colour (RRGGBB): 80FFC0\n"
            "Background colour (RRGGBB): 000000\n"
            "Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): L\n"
            "Corner number (hint- look at NumPad): 3\n"));
  EXPECT_EQ(loop.settings.text_colour, 0x80FFC0u);
  EXPECT_EQ(loop.settings.background_colour, 0u);
  EXPECT_EQ(loop.settings.blend_style, BlendStyle::Plain);
  EXPECT_EQ(loop.settings.paint_mode, 3);
  EXPECT_EQ(loop.settings.corner, 3u);
}

TEST_F(PopupScreen, PreferencesAreReadAgainOnlyAfterTenSeconds) {
  write_prefs("PHT: yes\n");
  start();
  const PlatformRect box = box_for(3);
  set_uptime(5.0);
  pass(box.left, box.top + 2);
  EXPECT_EQ(loop.plan.display_mode, 5);  // five bands, PHT innermost
  EXPECT_DOUBLE_EQ(loop.next_prefs_refresh, 15.0);

  // The user removes the PHT line and changes the colour.
  write_prefs("Text colour (RRGGBB): FF0000\n");
  set_uptime(15.0);
  pass(box.left, box.top + 2);
  EXPECT_EQ(loop.plan.display_mode, 5);  // not yet: 15.0 is not past 15.0
  EXPECT_EQ(loop.settings.text_colour, 0x80FFC0u);
  set_uptime(15.001);
  pass(box.left, box.top + 2);
  EXPECT_EQ(loop.plan.display_mode, 3);  // four bands again
  EXPECT_EQ(loop.settings.text_colour, 0xFF0000u);
  EXPECT_FALSE(loop.settings.pht_enabled);
  EXPECT_DOUBLE_EQ(loop.next_prefs_refresh, 25.001);

  // A Tev date line with an empty value turns that reading on.
  write_prefs("Tev date:\n");
  set_uptime(25.5);
  pass(box.left, box.top + 2);
  EXPECT_TRUE(loop.settings.tev_date_enabled);
  EXPECT_EQ(loop.plan.display_mode, 4);

  EXPECT_EQ(loop.settings.text_colour, 0x80FFC0u);  // the default came back

  // The file going away changes nothing, and it is not created again.
  std::remove(PREFS_FILE_NAME);
  set_uptime(40.0);
  pass(box.left, box.top + 2);
  EXPECT_TRUE(loop.settings.tev_date_enabled);
  EXPECT_EQ(loop.settings.text_colour, 0x80FFC0u);
  EXPECT_FALSE(file_exists(PREFS_FILE_NAME));
  pass(10, 10);
}

TEST(PopupPrefs, ValuesThatDoNotParseKeepTheSettingBefore) {
  struct Case {
    const char* line;
    uint32_t text_colour;
    uint32_t background;
    uint32_t corner;
    BlendStyle style;
    int paint_mode;
  } cases[] = {
      {"Text colour (RRGGBB): FF0000", 0xFF0000, 0x000000, 3, BlendStyle::Plain, 3},
      {"Text colour (RRGGBB): ff", 0x0000FF, 0x000000, 3, BlendStyle::Plain, 3},
      {"Text colour (RRGGBB): 1234567", 0x123456, 0x000000, 3, BlendStyle::Plain, 3},
      {"Text colour (RRGGBB): zz", 0x111111, 0x000000, 3, BlendStyle::Plain, 3},
      {"Text colour (RRGGBB): -1", 0xFFFFFF, 0x000000, 3, BlendStyle::Plain, 3},
      {"Background colour (RRGGBB): 0A0B0C", 0x111111, 0x0A0B0C, 3, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): 7", 0x111111, 0, 7, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): 9 please", 0x111111, 0, 9, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): 0", 0x111111, 0, 5, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): 10", 0x111111, 0, 5, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): -1", 0x111111, 0, 5, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): 4294967299", 0x111111, 0, 5, BlendStyle::Plain, 3},
      {"Corner number (hint- look at NumPad): two", 0x111111, 0, 5, BlendStyle::Plain, 3},
      {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): d", 0x111111, 0, 5, BlendStyle::Plain, 2},
      {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): Solid", 0x111111, 0, 5, BlendStyle::Plain, 4},
      {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): B", 0x111111, 0, 5, BlendStyle::Bordered, 1},
      {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): x", 0x111111, 0, 5, BlendStyle::Boxed, 1},
      {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): Q", 0x111111, 0, 5, BlendStyle::Boxed, 1},
      {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed):", 0x111111, 0, 5, BlendStyle::Boxed, 1},
      // The short key is kept, but the long default appended after it wins.
      {"Blend mode: B", 0x111111, 0, 5, BlendStyle::Plain, 3},
  };
  fresh_libraries();
  for (const Case& c : cases) {
    PopupSettings settings = {0x111111, 0x222222, BlendStyle::Boxed, 1, 5, false, false, 0, PLATFORM_MONITOR_PRIMARY};
    write_text_file(PREFS_FILE_NAME, std::string(c.line) + "\n");
    settings_refresh(&settings);
    // Defaults fill in whatever the line did not give.
    const bool text_given = std::string(c.line).rfind("Text colour", 0) == 0;
    const bool background_given = std::string(c.line).rfind("Background", 0) == 0;
    const bool corner_given = std::string(c.line).rfind("Corner", 0) == 0;
    const bool blend_given = std::string(c.line).rfind("Blend mode (", 0) == 0;
    EXPECT_EQ(settings.text_colour, text_given ? c.text_colour : 0x80FFC0u) << c.line;
    EXPECT_EQ(settings.background_colour, background_given ? c.background : 0u) << c.line;
    EXPECT_EQ(settings.corner, corner_given ? c.corner : 3u) << c.line;
    if (blend_given || std::string(c.line) == "Blend mode: B") {
      EXPECT_EQ(settings.blend_style, c.style) << c.line;
      EXPECT_EQ(settings.paint_mode, c.paint_mode) << c.line;
    }
  }
  std::remove(PREFS_FILE_NAME);
}

// --- the program -------------------------------------------------------------------------------------

TEST(PopupProgram, HelpAndVersionPrintTheSynopsisAndReturnZero) {
  for (const char* flag : {"--help", "--version"}) {
    char name[] = "vantelo";
    char other[] = "--ignored";
    std::string argument = flag;
    char* argv[] = {name, other, argument.data(), nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(popup_main(3, argv), 0) << flag;
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string start =
        argument == "--version" ? std::string("vantelo ") + popup_version() + "\n\nUsage: " : "Usage: ";
    EXPECT_EQ(out.substr(0, start.size()), start) << flag;
    // A synopsis of every option, and where the rest is.
    for (const char* text : {"--settings-folder", "--box LEFT,TOP,RIGHT,BOTTOM", "--help", "--version",
                             "man vantelo\n", "man 5 vantelo\n"})
      EXPECT_NE(out.find(text), std::string::npos) << flag << " prints " << text;
  }
  EXPECT_EQ(canvas.bytes_per_pixel, 0);  // nothing was started
}

TEST(PopupProgram, RunsOnTheSimulatedScreenUntilTheDisplayStopsIt) {
  fresh_libraries();
  platform_sim_install();
  platform_sim_set_counter(5000000, 1);
  ASSERT_EQ(platform_sim_set_screen(400, 300, 16, 0), 1);
  platform_sim_set_pointer(399, 299);
  write_font_of_height(14);
  char name[] = "vantelo";
  char other[] = "anything";
  char* argv[] = {name, other, nullptr};
  EXPECT_EQ(popup_main(2, argv), 1);
  EXPECT_EQ(platform_sim_calls()->exit_code, 1);
  EXPECT_STREQ(platform_sim_calls()->last_title, "Error");
  EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
  fresh_libraries();
  platform_install(nullptr);
  platform_install_display(nullptr);
}

}  // namespace

namespace {

// Without a display, or with one that cannot show the box (a Wayland
// compositor without layer-shell), the program ends at start-up with its own
// exit code and message (the platform says no more than a developer's note)
// and never runs a pass.
TEST_F(PopupScreen, WithoutAUsableDisplayTheProgramEndsAtStartUpWithItsOwnCode) {
  struct Case {
    int opened;
    int exit_code;
    const char* text;
  };
  const Case cases[] = {
      {0, POPUP_EXIT_NO_DISPLAY, NO_DISPLAY_TEXT},
      {PLATFORM_DISPLAY_NO_BOX_SURFACE, POPUP_EXIT_NO_BOX_SURFACE, NO_BOX_SURFACE_TEXT},
  };
  static int opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    platform_sim_install();
    static PlatformDisplay unusable;
    unusable = *platform_display();
    opened = c.opened;
    unusable.display_open = [] { return opened; };
    platform_install_display(&unusable);
    write_font_of_height(14);
    char name[] = "vantelo";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(popup_main(1, argv), c.exit_code);
    EXPECT_EQ(platform_sim_calls()->exit_calls, 1);
    EXPECT_EQ(platform_sim_calls()->exit_code, c.exit_code);
    EXPECT_EQ(platform_sim_calls()->surface_create, 0);
    // The program, not the backend, tells the user.
    EXPECT_EQ(platform_sim_calls()->message_box, 1);
    EXPECT_STREQ(platform_sim_calls()->last_text, c.text);
  }
}

// The files a pass writes, as they stand when the desktop is read and when
// the box is shown.
struct FilesAtTheBox {
  static inline std::vector<std::string> seen;
  static std::string snapshot() {
    return (file_exists(PHT_EXPORT_FILE_NAME) ? read_text_file(PHT_EXPORT_FILE_NAME) : "<none>") + " | " +
           read_text_file(PREFS_FILE_NAME);
  }
  static inline const PlatformDisplay* sim = nullptr;
  static int read(PlatformRect rect, uint8_t* rows) {
    seen.push_back("read: " + snapshot());
    return sim->box_read_desktop(rect, rows);
  }
  static PlatformShowResult show(PlatformRect rect, const uint8_t* rows, int pitch) {
    const PlatformShowResult result = sim->box_show(rect, rows, pitch);
    seen.push_back("shown: " + snapshot());
    return result;
  }
};

// A pass writes its files (the PHT export, the settings with their defaults
// added) only once the box is shown: a slow disk must never hold it back
// (nor, where the box is written onto the screen, hold the screen locked).
TEST_F(PopupScreen, NoFileIsWrittenBeforeTheBoxIsShown) {
  write_prefs("PHT:\n");
  start();
  static PlatformDisplay watched;
  FilesAtTheBox::sim = platform_display();
  watched = *FilesAtTheBox::sim;
  watched.box_read_desktop = FilesAtTheBox::read;
  watched.box_show = FilesAtTheBox::show;
  platform_install_display(&watched);
  FilesAtTheBox::seen.clear();
  const PlatformRect box = box_for(3);
  platform_sim_set_key(PLATFORM_KEY_S, 1);
  EXPECT_EQ(pass(box.left, box.top + 2), POPUP_PASS_APPEARING);
  platform_install_display(FilesAtTheBox::sim);
  const std::vector<std::string> expected = {"read: <none> | PHT:\n", "shown: <none> | PHT:\n"};
  EXPECT_EQ(FilesAtTheBox::seen, expected);
  EXPECT_TRUE(file_exists(PHT_EXPORT_FILE_NAME));
  EXPECT_NE(read_text_file(PREFS_FILE_NAME).find("Corner number"), std::string::npos);
  platform_sim_set_key(PLATFORM_KEY_S, 0);
}

#ifndef _WIN32
// The raster library shows nothing itself: its fatal errors reach the user
// through the message box the popup installs at start-up.
TEST_F(PopupScreen, FatalErrorsOfTheLibrariesAreToldInTheMessageBox) {
  EXPECT_EXIT(
      {
        static PlatformDisplay told;
        told = *platform_display();
        told.message_box = [](const char* title, const char* text) {
          std::fprintf(stderr, "box [%s] [%s]\n", title, text);
        };
        platform_install_display(&told);
        start();
        fatal_error("glyphs gone");
      },
      ::testing::ExitedWithCode(1), "box \\[Oh sod it\\] \\[glyphs gone\\]");
}
#endif

// --box: where the box goes for the settings and font in the folder, and a
// pointer position over each reading; nothing is written.
TEST(PopupProgram, BoxOptionPrintsTheBoxAndAPointOverEachReading) {
  fresh_libraries();
  write_font_of_height(14);
  // The scale is set, so that a desktop's own (this test may run on one) cannot change the box.
  const char* const prefs = "Corner number (hint- look at NumPad): 7\nPHT:\nScale (percent, or auto): 100\n";
  write_text_file(PREFS_FILE_NAME, prefs);
  int status = -1;
  // Five bands of 30 columns from the left edge; the fifth is PHT's.
  EXPECT_EQ(box_option_output("0,0,400,260", &status),
            "box 0 0 150 20\n"
            "reading 0 14 10\nreading 1 44 10\nreading 2 74 10\nreading 3 104 10\nreading 5 134 10\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_text_file(PREFS_FILE_NAME), prefs);
  EXPECT_EQ(canvas.bytes_per_pixel, 0);

  ::testing::internal::CaptureStderr();
  box_option_output("0,0,400", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("--box"), std::string::npos);
  fresh_libraries();
}

}  // namespace
