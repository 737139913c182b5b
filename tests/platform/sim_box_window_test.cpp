// The simulated box window: a layer over the screen memory, and the order
// of calls a real window needs, each misuse reported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim.h"

namespace {

// Each test starts from a fresh simulated backend with a 64 x 48, 32-bit screen whose rows are
// packed (pitch 0 gives 64 * 4 = 256 bytes a row), with the box window turned on so the
// platform_box_* calls act on the simulated window layer.
struct SimBoxWindow : ::testing::Test {
  void SetUp() override {
    platform_sim_install();
    ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 0), 1);
    platform_sim_use_box_window(1);
  }
  // Installing nullptr for both parts puts the native backend back, so no later test runs on this
  // simulation or its counters.
  void TearDown() override {
    platform_install(nullptr);
    platform_install_display(nullptr);
  }
};

// With rows_of this gives 10 * 4 pixels at 3 bytes each, 120 bytes, passed with a pitch of 30.
const PlatformRect BOX = {10, 5, 20, 9};  // 10 x 4

std::vector<uint8_t> rows_of(uint8_t value) { return std::vector<uint8_t>(10 * 4 * 3, value); }

TEST_F(SimBoxWindow, ReadGivesTheDesktopAndShowLaysTheBoxOverIt) {
  // (12, 6) is column 2, row 1 of BOX; (9, 6) and (20, 6) lie just left of it and just past its
  // exclusive right edge.
  const int before = platform_sim_seen_pixel(12, 6);
  const int left = platform_sim_seen_pixel(9, 6), right = platform_sim_seen_pixel(20, 6);
  std::vector<uint8_t> desktop(10 * 4 * 3);
  ASSERT_EQ(platform_box_read_desktop(BOX, desktop.data()), 1);
  // Pixel (2, 1) of the rectangle, blue first.
  const uint8_t* p = desktop.data() + (1 * 10 + 2) * 3;
  EXPECT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), before);

  // Rows 33 bytes apart: the pitch is honoured.
  std::vector<uint8_t> rows(33 * 4, 0x11);
  // Only byte 6 of each 33-byte row, the blue byte of column 2, is 0x99, so (12, 6) shows 0x111199
  // and (13, 6) 0x111111; the last 3 bytes of each row are never shown.
  for (int y = 0; y < 4; y++) rows[size_t(y) * 33 + 2 * 3] = 0x99;
  ASSERT_EQ(platform_box_show(BOX, rows.data(), 33), 1);
  EXPECT_EQ(platform_sim_seen_pixel(12, 6), 0x111199);
  EXPECT_EQ(platform_sim_seen_pixel(13, 6), 0x111111);
  EXPECT_EQ(platform_sim_seen_pixel(9, 6), left);  // beside the box: the desktop
  EXPECT_EQ(platform_sim_seen_pixel(20, 6), right);
  platform_box_hide();
  EXPECT_EQ(platform_sim_seen_pixel(12, 6), before);
  EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
}

// Each case reinstalls the backend so the violation count and first message belong to its own
// calls only; the check looks for a substring of that first message.
TEST_F(SimBoxWindow, MisuseIsReported) {
  const std::vector<uint8_t> rows = rows_of(0x22);
  std::vector<uint8_t> desktop(10 * 4 * 3);
  // The lambdas drop the return values: a misuse is judged only by what the backend reports.
  auto read = [&](PlatformRect r) { platform_box_read_desktop(r, desktop.data()); };
  auto show = [&](PlatformRect r) { platform_box_show(r, rows.data(), 30); };
  struct Case {
    const char* name;
    std::function<void()> calls;
    const char* found;
  } cases[] = {
      {"shown without a read", [&] { show(BOX); }, "before the desktop under it was read"},
      {"shown where another rectangle was read", [&] { read(PlatformRect{11, 5, 21, 9}); show(BOX); },
       "before the desktop under it was read"},
      {"shown again after hiding, on the old read", [&] { read(BOX); show(BOX); platform_box_hide(); show(BOX); },
       "before the desktop under it was read"},
      {"hidden while not shown", [&] { platform_box_hide(); }, "hidden while not shown"},
      {"hidden twice", [&] { read(BOX); show(BOX); platform_box_hide(); platform_box_hide(); },
       "hidden while not shown"},
      {"shown off the screen", [&] { show(PlatformRect{60, 5, 70, 9}); }, "not wholly on the 64 x 48 screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_sim_install();
    ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 0), 1);
    platform_sim_use_box_window(1);
    c.calls();
    EXPECT_GE(platform_sim_calls()->violations, 1);
    EXPECT_NE(std::string(platform_sim_calls()->first_violation).find(c.found), std::string::npos)
        << platform_sim_calls()->first_violation;
  }
}

// Reading a new place and showing there while shown moves the window with no hide in between, and
// is no violation; the old place then shows the desktop again.
TEST_F(SimBoxWindow, TheWindowMovesToANewlyReadPlaceWhileShown) {
  std::vector<uint8_t> desktop(10 * 4 * 3);
  const std::vector<uint8_t> rows = rows_of(0x33);
  ASSERT_EQ(platform_box_read_desktop(BOX, desktop.data()), 1);
  ASSERT_EQ(platform_box_show(BOX, rows.data(), 30), 1);
  const PlatformRect moved = {30, 20, 40, 24};
  ASSERT_EQ(platform_box_read_desktop(moved, desktop.data()), 1);
  ASSERT_EQ(platform_box_show(moved, rows.data(), 30), 1);
  EXPECT_EQ(platform_sim_seen_pixel(30, 20), 0x333333);
  EXPECT_NE(platform_sim_seen_pixel(10, 5), 0x333333);
  EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
}

}  // namespace
