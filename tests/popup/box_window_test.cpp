// The main loop on a backend whose box has a window of its own: the screen
// is only read, the box is shown and hidden, and the simulated backend holds
// the loop to the order a window needs (desktop read before the first
// drawing at a place, hidden once per showing, never shown off the screen).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop_fixture.h"
#include "raster/colour.h"

namespace {

const std::string BOXED = std::string(BLEND_KEY) + ": X\n" + BACKGROUND_KEY + ": 102030\n";

struct BoxWindow : PopupScreen {
  void SetUp() override {
    PopupScreen::SetUp();
    platform_sim_use_box_window(1);
  }

  // What the screen shows in the rectangle, as 0xRRGGBB values row by row.
  static std::vector<int> seen(PlatformRect r) {
    std::vector<int> out;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) out.push_back(platform_sim_seen_pixel(x, y));
    return out;
  }
  static std::vector<int> whole_screen_seen() { return seen(PlatformRect{0, 0, SCREEN_W, SCREEN_H}); }
  static std::vector<int> whole_screen_memory() { return pixels_of(PlatformRect{0, 0, SCREEN_W, SCREEN_H}); }

  // Pixels where the screen shows something other than its memory: the box.
  static int box_pixels_seen() {
    const std::vector<int> a = whole_screen_seen(), b = whole_screen_memory();
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
  }
};

TEST_F(BoxWindow, ShownOverTheCornerThenHiddenWithoutWritingTheScreen) {
  write_prefs(BOXED);
  start();
  const std::vector<uint8_t> memory = screen();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->box_reads, 0);

  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(platform_sim_calls()->box_shown, 1);
  EXPECT_EQ(platform_sim_calls()->box_rect.left, box.left);
  EXPECT_EQ(platform_sim_calls()->box_rect.top, box.top);
  EXPECT_EQ(platform_sim_calls()->box_rect.right, box.right);
  EXPECT_EQ(platform_sim_calls()->box_rect.bottom, box.bottom);
  // The frame of the Boxed look, seen over the desktop.
  const int frame = colour_screen(0x102030, 0x808080);
  for (int x = box.left; x < box.right; x++) EXPECT_EQ(platform_sim_seen_pixel(x, box.top), frame) << x;
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(pass(box.left + 21, box.top + 3), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->box_reads, 1);
  EXPECT_EQ(platform_sim_calls()->box_shows, 3);

  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
  EXPECT_EQ(platform_sim_calls()->box_hides, 1);
  EXPECT_EQ(loop.screen.desktop, nullptr);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->box_hides, 1);
  EXPECT_EQ(screen(), memory);
  EXPECT_EQ(platform_sim_calls()->surface_lock, 0);
}

// A backend that sees the pointer only over its own surfaces watches where
// the box would show: every pass tells it that place before asking for the
// pointer, hidden or shown, and a new work area moves the place at once.
TEST_F(BoxWindow, ThePlaceIsToldBeforeThePointerIsAskedFor) {
  auto expect_placed = [](PlatformRect want) {
    const PlatformRect got = platform_sim_calls()->watched_at_pointer_query;
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  };
  write_prefs(BOXED + CORNER_KEY + ": 7\n");
  start();
  const PlatformRect box = box_for(7);
  EXPECT_EQ(pass(SCREEN_W - 1, SCREEN_H - 1), POPUP_PASS_HIDDEN);
  expect_placed(box);
  EXPECT_EQ(pass(box.left + 2, box.top + 2), POPUP_PASS_APPEARING);
  expect_placed(box);
  const PlatformRect shifted = {40, 30, SCREEN_W, SCREEN_H};
  platform_sim_set_work_area(shifted);
  const PlatformRect moved = popup_place_box(7, shifted, loop.popup_width, loop.popup_height);
  EXPECT_EQ(pass(SCREEN_W - 1, SCREEN_H - 1), POPUP_PASS_DISAPPEARING);
  expect_placed(moved);
  EXPECT_EQ(platform_sim_calls()->watches, platform_sim_calls()->pointer_queries);
}

// The window shows what the locked screen showed: the same pixels in every
// look, at 24 and 32 bits, on a desktop with a pattern under the box.
TEST_F(BoxWindow, EveryLookShowsTheSamePixelsAsTheBoxWrittenOnTheScreen) {
  const char* looks[] = {"L", "D", "S", "B", "X"};
  for (int bits : {24, 32}) {
    for (const char* look : looks) {
      SCOPED_TRACE(std::string("blend ") + look + ", " + std::to_string(bits) + " bits");
      const std::string prefs = std::string(BLEND_KEY) + ": " + look + "\n" + BACKGROUND_KEY + ": 402010\n";
      std::vector<int> on_screen, in_window;
      for (int window : {0, 1}) {
        fresh_libraries();
        platform_sim_install();
        set_uptime(3725.25);
        use_screen(bits, 0);
        platform_sim_use_box_window(window);
        write_prefs(prefs);
        start();
        const PlatformRect box = box_for(3);
        // Over the close strip, so the close box is in the picture too.
        EXPECT_EQ(pass(box.right - 2, box.top + 4), POPUP_PASS_APPEARING);
        (window ? in_window : on_screen) = BoxWindow::seen(box);
        popup_shutdown(&loop);
        started = false;
      }
      EXPECT_EQ(in_window, on_screen);
    }
  }
}

TEST_F(BoxWindow, DesktopChangedUnderTheShownBoxIsWhatShowsAfterIt) {
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_APPEARING);
  const std::vector<int> shown = seen(box);
  // Another window repaints under the box.
  uint8_t* memory = platform_sim_screen();
  for (int y = box.top; y < box.bottom; y++)
    for (int x = box.left; x < box.right; x++)
      for (int c = 0; c < 3; c++) memory[size_t(y) * platform_sim_screen_pitch() + size_t(x) * 4 + c] = 0x42;
  const std::vector<int> desktop_now = pixels_of(box);
  // The box keeps the desktop it was drawn over while it shows...
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_SHOWING);
  EXPECT_EQ(seen(box), shown);
  // ...and when it goes, the screen shows the desktop as it is now.
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(seen(box), desktop_now);
  EXPECT_EQ(box_pixels_seen(), 0);
}

TEST_F(BoxWindow, TheWindowFollowsAWorkAreaChangeWithoutHiding) {
  write_prefs(BOXED);
  start();
  const PlatformRect old_box = box_for(3);
  const PlatformRect full = {0, 0, SCREEN_W, SCREEN_H};
  const PlatformRect new_box = popup_place_box(3, full, 150, loop.popup_height);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);
  // The taskbar goes: the box moves down to the screen's bottom, drawn over
  // the desktop there.
  platform_sim_set_work_area(full);
  EXPECT_EQ(pass(new_box.left + 20, new_box.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(platform_sim_calls()->box_hides, 0);
  EXPECT_EQ(platform_sim_calls()->box_reads, 2);
  EXPECT_EQ(platform_sim_calls()->box_rect.top, new_box.top);
  EXPECT_EQ(platform_sim_seen_pixel(new_box.left, new_box.bottom - 1), colour_screen(0x102030, 0x808080));
  EXPECT_EQ(box_pixels_seen(), (new_box.right - new_box.left) * (new_box.bottom - new_box.top));
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(box_pixels_seen(), 0);
}

TEST_F(BoxWindow, CornerChangeWithThePointerOutsideTheNewRegionHidesTheBox) {
  write_prefs(BOXED);
  start();
  const PlatformRect old_box = box_for(3);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);
  write_prefs(BOXED + CORNER_KEY + ": 7\n");
  set_uptime(16.0);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
  EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_HIDDEN);
  // The new corner brings it up there.
  const PlatformRect new_box = box_for(7);
  EXPECT_EQ(pass(5, 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(platform_sim_calls()->box_rect.left, new_box.left);
  EXPECT_EQ(platform_sim_calls()->box_rect.top, new_box.top);
}

// A new screen mode under the shown box: the window goes inside the new
// screen or away, never stays off it (the backend reports a window shown
// off the screen as a violation).
TEST_F(BoxWindow, ScreenShrunkUnderTheShownBoxNeverLeavesTheWindowOffIt) {
  struct Case {
    const char* name;
    int width, height;
    bool pointer_in_new_corner;
    PopupPassKind kind;
    int shown_after;
  } cases[] = {
      {"pointer in the new corner: the box moves there", 320, 200, true, POPUP_PASS_APPEARING, 1},
      {"pointer elsewhere: the box goes", 320, 200, false, POPUP_PASS_DISAPPEARING, 0},
      {"screen narrower than the box: the box goes and stays away", 100, 200, true, POPUP_PASS_DISAPPEARING, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_libraries();
    platform_sim_install();
    set_uptime(5.0);
    use_screen(32, 0);
    platform_sim_use_box_window(1);
    start();
    const PlatformRect old_box = box_for(3);
    EXPECT_EQ(pass(old_box.left + 20, old_box.top + 2), POPUP_PASS_APPEARING);
    ASSERT_EQ(platform_sim_set_screen(c.width, c.height, 32, 0), 1);
    const PlatformRect new_box =
        popup_place_box(3, PlatformRect{0, 0, c.width, c.height}, loop.popup_width, loop.popup_height);
    const int px = c.pointer_in_new_corner ? c.width - 1 : 10, py = c.pointer_in_new_corner ? c.height - 1 : 10;
    EXPECT_EQ(pass(px, py), c.kind);
    EXPECT_EQ(platform_sim_calls()->box_shown, c.shown_after);
    if (c.shown_after) {
      EXPECT_EQ(platform_sim_calls()->box_rect.left, new_box.left);
    }
    EXPECT_EQ(pass(px, py), c.shown_after ? POPUP_PASS_SHOWING : POPUP_PASS_HIDDEN);
    EXPECT_EQ(platform_sim_calls()->box_shown, c.shown_after);
    popup_shutdown(&loop);
    started = false;
    EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
  }
}

// A failed read or show leaves nothing on screen and nothing held; the next
// pass starts afresh with a new read.
TEST_F(BoxWindow, FailuresLeaveTheBoxHiddenAndTheNextPassReadsAgain) {
  start();
  const PlatformRect box = box_for(3);
  const int px = box.left + 20, py = box.top + 2;

  platform_sim_fail(PLATFORM_SIM_FAIL_BOX_READ, 1);
  EXPECT_EQ(pass(px, py), POPUP_PASS_RETRY);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
  EXPECT_EQ(loop.screen.desktop, nullptr);
  EXPECT_EQ(pass(px, py), POPUP_PASS_APPEARING);

  platform_sim_fail(PLATFORM_SIM_FAIL_BOX_SHOW, 1);
  EXPECT_EQ(pass(px, py), POPUP_PASS_RETRY);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
  EXPECT_EQ(loop.screen.desktop, nullptr);
  EXPECT_EQ(pass(px, py), POPUP_PASS_APPEARING);
  EXPECT_EQ(platform_sim_calls()->box_reads, 3);

  // The box moves and the desktop at the new place cannot be read: it must
  // not stay at the old one.
  platform_sim_set_work_area(PlatformRect{0, 0, SCREEN_W, SCREEN_H});
  platform_sim_fail(PLATFORM_SIM_FAIL_BOX_READ, 1);
  EXPECT_EQ(pass(SCREEN_W - 1, SCREEN_H - 1), POPUP_PASS_RETRY);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
  EXPECT_EQ(pass(SCREEN_W - 1, SCREEN_H - 1), POPUP_PASS_APPEARING);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(box_pixels_seen(), 0);
}

TEST_F(BoxWindow, SixteenBitDisplayRunsUnseenThenStopsWithAMessage) {
  use_screen(16, 0);
  start();
  for (int i = 0; i < 3; i++) EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->message_box, 0);
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(box.left + 20, box.top + 2), POPUP_PASS_STOPPED);
  EXPECT_EQ(platform_sim_calls()->message_box, 1);
  EXPECT_STREQ(platform_sim_calls()->last_text, "Vantelo currently only works in 24/32-bit modes.");
  EXPECT_EQ(platform_sim_calls()->exit_code, 1);
  EXPECT_EQ(platform_sim_calls()->box_reads, 0);
  EXPECT_EQ(platform_sim_calls()->box_shows, 0);
}

TEST_F(BoxWindow, ButtonInTheCloseStripHidesTheBoxForFiveMinutes) {
  start();
  const PlatformRect box = box_for(3);
  const int px = box.right - 2, py = box.top + 4;
  EXPECT_EQ(pass(px, py), POPUP_PASS_APPEARING);
  platform_sim_set_key(PLATFORM_KEY_LEFT_BUTTON, 1);
  EXPECT_EQ(pass(px, py), POPUP_PASS_SHOWING);
  platform_sim_set_key(PLATFORM_KEY_LEFT_BUTTON, 0);
  EXPECT_EQ(pass(px, py), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(platform_sim_calls()->box_shown, 0);
  set_uptime(5.0 + 299.0);
  EXPECT_EQ(pass(px, py), POPUP_PASS_HIDDEN);
  set_uptime(5.0 + 301.0);
  EXPECT_EQ(pass(px, py), POPUP_PASS_APPEARING);
}

}  // namespace
