// The save-under on the simulated screen, which reports every write outside
// a lock or outside the locked rectangle (and the fourth byte of 32-bit
// pixels) as a violation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/save_under.h"
#include "platform/sim.h"

namespace {

const PlatformRect A = {10, 5, 20, 9};   // 10 x 4
const PlatformRect B = {14, 7, 24, 11};  // overlaps A
const size_t ROWS = 10 * 4 * 3;

struct SaveUnder : ::testing::Test {
  void SetUp() override {
    platform_sim_install();
    ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 64 * 4 + 12), 1);
  }
  void TearDown() override {
    EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;
    EXPECT_EQ(platform_sim_calls()->surfaces_open, 0);
    save_under_forget();
    platform_install(nullptr);
    platform_install_display(nullptr);
  }
  static const SaveUnderScreen* screen() { return platform_sim_locked_screen(); }
  static std::vector<uint8_t> memory() {
    const uint8_t* p = platform_sim_screen();
    return std::vector<uint8_t>(p, p + size_t(platform_sim_screen_pitch()) * 48);
  }
  // The desktop's pixels in the rectangle, as packed rows.
  static std::vector<uint8_t> desktop_rows(const std::vector<uint8_t>& desktop, PlatformRect r) {
    std::vector<uint8_t> out;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++)
        for (int c = 0; c < 3; c++) out.push_back(desktop[size_t(y) * platform_sim_screen_pitch() + size_t(x) * 4 + c]);
    return out;
  }
  static void show(PlatformRect r, uint8_t value, PlatformShowResult expected = PLATFORM_SHOW_DONE) {
    const std::vector<uint8_t> rows(ROWS, value);
    EXPECT_EQ(save_under_show(screen(), r, rows.data(), 30), expected);
  }
  static std::vector<uint8_t> read(PlatformRect r) {
    std::vector<uint8_t> rows(ROWS, 0);
    EXPECT_EQ(save_under_read_desktop(screen(), r, rows.data()), 1);
    return rows;
  }
};

TEST_F(SaveUnder, ShownThenPutBackByteForByteOnEveryShape) {
  struct Shape {
    int bits, pitch;
  } shapes[] = {{24, 0}, {24, 64 * 3 + 5}, {32, 0}, {32, 64 * 4 + 12}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.bits) + " bits, pitch " + std::to_string(shape.pitch));
    ASSERT_EQ(platform_sim_set_screen(64, 48, shape.bits, shape.pitch), 1);
    const std::vector<uint8_t> desktop = memory();
    const std::vector<uint8_t> rows = read(A);
    const int bytes = shape.bits / 8;
    const int pitch = platform_sim_screen_pitch();
    // Pixel (3, 2) of A, as read.
    for (int c = 0; c < 3; c++)
      EXPECT_EQ(rows[(2 * 10 + 3) * 3 + c], desktop[size_t(A.top + 2) * pitch + size_t(A.left + 3) * bytes + c]);
    show(A, 0x5A);
    EXPECT_EQ(platform_sim_seen_pixel(A.left, A.top), 0x5A5A5A);
    EXPECT_EQ(save_under_hide(screen()), 1);
    EXPECT_EQ(memory(), desktop);
    EXPECT_EQ(save_under_hide(screen()), 1);  // nothing left to put back
  }
}

// What is read is always the desktop: under the box where it shows, and
// where the box showed elsewhere, after putting that place back.
TEST_F(SaveUnder, ReadsTheDesktopNeverTheBox) {
  const std::vector<uint8_t> desktop = memory();
  read(A);
  show(A, 0x11);
  const int locks = platform_sim_calls()->surface_lock;
  EXPECT_EQ(read(A), desktop_rows(desktop, A));
  EXPECT_EQ(platform_sim_calls()->surface_lock, locks);  // from the save-under
  // B overlaps A: A is put back before B is read.
  EXPECT_EQ(read(B), desktop_rows(desktop, B));
  EXPECT_EQ(memory(), desktop);
  show(B, 0x22);
  EXPECT_EQ(save_under_hide(screen()), 1);
  EXPECT_EQ(memory(), desktop);
}

// Only over the rectangle last read: elsewhere nothing is shown, and a box
// shown before is put back.
TEST_F(SaveUnder, ShowElsewhereThanTheReadIsRefused) {
  const std::vector<uint8_t> desktop = memory();
  show(A, 0x33, PLATFORM_SHOW_OFF);
  EXPECT_EQ(memory(), desktop);
  read(A);
  show(A, 0x33);
  show(B, 0x44, PLATFORM_SHOW_OFF);
  EXPECT_EQ(memory(), desktop);
}

// A lock that fails changes nothing and keeps what is owed.
TEST_F(SaveUnder, FailedLocksKeepThePutBackOwed) {
  const std::vector<uint8_t> desktop = memory();
  read(A);
  platform_sim_fail(PLATFORM_SIM_FAIL_LOCK, 1);
  show(A, 0x55, PLATFORM_SHOW_KEPT);
  EXPECT_EQ(memory(), desktop);
  show(A, 0x55);
  const std::vector<uint8_t> shown = memory();
  platform_sim_fail(PLATFORM_SIM_FAIL_LOCK, 1);
  EXPECT_EQ(save_under_hide(screen()), 0);
  EXPECT_EQ(memory(), shown);
  platform_sim_fail(PLATFORM_SIM_FAIL_CREATE, 1);
  std::vector<uint8_t> rows(ROWS);
  EXPECT_EQ(save_under_read_desktop(screen(), B, rows.data()), 0);  // A could not be put back
  EXPECT_EQ(memory(), shown);
  EXPECT_EQ(save_under_hide(screen()), 1);
  EXPECT_EQ(memory(), desktop);
}

// A new, smaller screen: the box's place is gone, and so are its pixels.
TEST_F(SaveUnder, PixelsWithNowhereToGoAreDropped) {
  read(PlatformRect{50, 40, 60, 44});
  show(PlatformRect{50, 40, 60, 44}, 0x66);
  ASSERT_EQ(platform_sim_set_screen(32, 24, 32, 0), 1);
  const std::vector<uint8_t> fresh(platform_sim_screen(), platform_sim_screen() + 32 * 4 * 24);
  EXPECT_EQ(save_under_hide(screen()), 1);
  EXPECT_EQ(std::vector<uint8_t>(platform_sim_screen(), platform_sim_screen() + 32 * 4 * 24), fresh);
  EXPECT_EQ(platform_sim_calls()->locked, 0);
}

}  // namespace
