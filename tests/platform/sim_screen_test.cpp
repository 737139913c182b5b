// The simulated screen: what it hands out, and that it catches every write
// the platform does not allow.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim.h"

namespace {

// The simulated screen's own surface calls, as the save-under reaches them.
const SaveUnderScreen* locks() { return platform_sim_locked_screen(); }

// SetUp installs the simulation without a screen, so each test sets its own, and the first check
// in RefusalsAndPlannedFailures relies on there being none yet.
struct SimScreen : ::testing::Test {
  PlatformSurface* surface = nullptr;
  void SetUp() override { platform_sim_install(); }
  void TearDown() override {
    platform_install(nullptr);
    platform_install_display(nullptr);
  }

  // Creates the surface and locks the rectangle; the test writes through the
  // lock, then unlock_and_release.
  PlatformLock lock(PlatformRect rect) {
    // EXPECT rather than ASSERT lets the helper return even on failure, handing back a zeroed
    // lock.
    surface = locks()->surface_create();
    EXPECT_NE(surface, nullptr);
    PlatformLock out{};
    EXPECT_EQ(locks()->surface_lock(surface, rect, &out), 1);
    return out;
  }
  // The unlock must name the address the lock gave; MisusedCallsAreCaught shows another address is
  // refused.
  void unlock_and_release(const PlatformLock& l) {
    locks()->surface_unlock(surface, l.address);
    locks()->surface_release(surface);
    surface = nullptr;
  }
};

TEST_F(SimScreen, LockGivesTheRectanglesTopLeftPitchAndDepth) {
  // A pitch of 200 against 64 * 3 = 192 bytes of pixels leaves 8 bytes of padding on each row.
  ASSERT_EQ(platform_sim_set_screen(64, 48, 24, 200), 1);
  PlatformLock l = lock(PlatformRect{10, 5, 20, 9});
  // 5 rows of 200 bytes plus 10 pixels of 3 bytes puts the rectangle 1030 bytes into the screen
  // memory.
  EXPECT_EQ(l.address, platform_sim_screen() + 5 * 200 + 10 * 3);
  EXPECT_EQ(l.pitch, 200);
  EXPECT_EQ(l.bits_per_pixel, 24);
  // Writing every byte of every pixel inside is allowed.
  for (int y = 0; y < 4; y++)
    for (int i = 0; i < 10 * 3; i++) l.address[y * 200 + i] ^= 0xFF;
  unlock_and_release(l);
  EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;

  PlatformScreen desc{};
  surface = locks()->surface_create();
  EXPECT_EQ(locks()->surface_describe(surface, &desc), 1);
  EXPECT_EQ(desc.width, 64);
  EXPECT_EQ(desc.height, 48);
  EXPECT_EQ(desc.bits_per_pixel, 24);
  locks()->surface_release(surface);
  PlatformRect area{};
  platform_work_area(&area);
  EXPECT_EQ(area.right, 64);
  EXPECT_EQ(area.bottom, 48);
}

// Rectangle (10, 5, 20, 9) on packed rows: at 32 bits the lock address is 5 * 256 + 40 = 1320
// bytes in, so the guard case writes one byte before the screen; offset 3 is the fourth byte of
// the first pixel; at 24 bits 4 * 192 is row 9, the first past the exclusive bottom; with pitch
// 196 the row ends 54 * 3 = 162 bytes after the lock address, so 163 is a padding byte.
TEST_F(SimScreen, StrayWritesAreCaught) {
  struct Case {
    const char* name;
    int bits;
    int pitch;
    long offset;  // from the lock address
    const char* found;
  } cases[] = {
      {"pixel left of the rectangle", 32, 0, -1, "outside the locked rectangle"},
      {"pixel right of the rectangle", 32, 0, 10 * 4, "outside the locked rectangle"},
      {"row below the rectangle", 24, 0, 4 * 64 * 3, "outside the locked rectangle"},
      {"fourth byte of a 32-bit pixel", 32, 0, 3, "outside the locked rectangle"},
      {"row padding", 24, 64 * 3 + 4, (64 - 10) * 3 + 1, "outside the locked rectangle"},
      {"guard before the screen", 32, 0, -(5L * 64 * 4 + 10 * 4) - 1, "guard byte"},
  };
  // A fresh install per case keeps the count of exactly one violation to that case's single write.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_sim_install();
    ASSERT_EQ(platform_sim_set_screen(64, 48, c.bits, c.pitch), 1);
    PlatformLock l = lock(PlatformRect{10, 5, 20, 9});
    // XOR changes the byte whatever it held before.
    l.address[c.offset] ^= 0x5A;
    unlock_and_release(l);
    EXPECT_EQ(platform_sim_calls()->violations, 1);
    EXPECT_NE(std::string(platform_sim_calls()->first_violation).find(c.found), std::string::npos)
        << platform_sim_calls()->first_violation;
  }
}

TEST_F(SimScreen, WritesBetweenUnlockAndLockAreCaught) {
  ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 0), 1);
  PlatformLock l = lock(PlatformRect{0, 0, 8, 8});
  unlock_and_release(l);
  // This write is counted once the screen has been locked and released again, as the check after
  // the second lock shows.
  l.address[0] ^= 1;  // after the unlock, inside the old rectangle
  l = lock(PlatformRect{0, 0, 8, 8});
  unlock_and_release(l);
  EXPECT_EQ(platform_sim_calls()->violations, 1);
  EXPECT_NE(std::string(platform_sim_calls()->first_violation).find("while not locked"), std::string::npos);

  // A change the test announces as the desktop's own is not a finding.
  platform_sim_install();
  ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 0), 1);
  // Announcing the change with platform_sim_desktop_changed makes the next lock accept it; without
  // that call it would be reported as in the first half.
  platform_sim_screen()[100] ^= 1;
  platform_sim_desktop_changed();
  l = lock(PlatformRect{0, 0, 8, 8});
  unlock_and_release(l);
  EXPECT_EQ(platform_sim_calls()->violations, 0);
}

// Each misuse below adds exactly one violation, counted 1 to 4 in order.
TEST_F(SimScreen, MisusedCallsAreCaught) {
  ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 0), 1);
  PlatformSurface* s = locks()->surface_create();
  PlatformLock l{};
  ASSERT_EQ(locks()->surface_lock(s, PlatformRect{0, 0, 4, 4}, &l), 1);
  PlatformLock again{};
  EXPECT_EQ(locks()->surface_lock(s, PlatformRect{0, 0, 4, 4}, &again), 0);
  EXPECT_EQ(platform_sim_calls()->violations, 1);
  EXPECT_NE(std::string(platform_sim_calls()->first_violation).find("already locked"), std::string::npos);
  // An unlock naming another address does not end the lock, so locked stays at 1 and the next
  // unlock succeeds.
  locks()->surface_unlock(s, l.address + 4);  // refused: still locked
  EXPECT_EQ(platform_sim_calls()->violations, 2);
  EXPECT_EQ(platform_sim_calls()->locked, 1);
  locks()->surface_unlock(s, l.address);
  locks()->surface_unlock(s, l.address);  // no lock left to end
  EXPECT_EQ(platform_sim_calls()->violations, 3);
  // With s still open, a second create is refused and reported.
  EXPECT_EQ(locks()->surface_create(), nullptr);  // the first was not released
  EXPECT_EQ(platform_sim_calls()->violations, 4);
  locks()->surface_release(s);
  EXPECT_EQ(platform_sim_calls()->surfaces_open, 0);
}

TEST_F(SimScreen, RefusalsAndPlannedFailures) {
  EXPECT_EQ(locks()->surface_create(), nullptr);  // no screen yet
  ASSERT_EQ(platform_sim_set_screen(64, 48, 16, 0), 1);
  // An 8-bit depth is refused, as is a pitch of 255 bytes against a 256-byte row; the 16-bit
  // screen before them was accepted.
  EXPECT_EQ(platform_sim_set_screen(64, 48, 8, 0), 0);
  EXPECT_EQ(platform_sim_set_screen(64, 48, 32, 64 * 4 - 1), 0);  // pitch shorter than a row
  ASSERT_EQ(platform_sim_set_screen(64, 48, 32, 0), 1);

  PlatformSurface* s = locks()->surface_create();
  PlatformLock l{};
  // Rectangles not wholly on the screen, or empty, are refused.
  for (PlatformRect r : {PlatformRect{-1, 0, 4, 4}, PlatformRect{60, 0, 65, 4}, PlatformRect{0, 45, 4, 49},
                         PlatformRect{4, 4, 4, 8}})
    EXPECT_EQ(locks()->surface_lock(s, r, &l), 0);
  // Two planned lock failures, after one success.
  platform_sim_fail_after(PLATFORM_SIM_FAIL_LOCK, 1, 2);
  const PlatformRect r{0, 0, 4, 4};
  EXPECT_EQ(locks()->surface_lock(s, r, &l), 1);
  locks()->surface_unlock(s, l.address);
  EXPECT_EQ(locks()->surface_lock(s, r, &l), 0);
  EXPECT_EQ(locks()->surface_lock(s, r, &l), 0);
  EXPECT_EQ(locks()->surface_lock(s, r, &l), 1);
  locks()->surface_unlock(s, l.address);
  // A count of -1 keeps describe failing; the loop checks three calls in a row.
  platform_sim_fail(PLATFORM_SIM_FAIL_DESCRIBE, -1);
  PlatformScreen desc{};
  for (int i = 0; i < 3; i++) EXPECT_EQ(locks()->surface_describe(s, &desc), 0);
  locks()->surface_release(s);
  platform_sim_fail(PLATFORM_SIM_FAIL_CREATE, 1);
  EXPECT_EQ(locks()->surface_create(), nullptr);
  s = locks()->surface_create();
  EXPECT_NE(s, nullptr);
  locks()->surface_release(s);
  // Refusals and planned failures are not counted as violations.
  EXPECT_EQ(platform_sim_calls()->violations, 0) << platform_sim_calls()->first_violation;

  // The simulation records the exit code and does not end the process, so the test goes on.
  platform_exit(3);
  EXPECT_EQ(platform_sim_calls()->exit_calls, 1);
  EXPECT_EQ(platform_sim_calls()->exit_code, 3);
  platform_sim_set_pointer(12, 34);
  platform_sim_set_key(PLATFORM_KEY_S, 1);
  int x = 0, y = 0;
  platform_pointer_position(&x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
  EXPECT_EQ(platform_key_down(PLATFORM_KEY_S), 1);
  EXPECT_EQ(platform_key_down(PLATFORM_KEY_LEFT_BUTTON), 0);
}

// With only the native backend installed, describing the screen fails, while the counter frequency
// is read, the pointer reads 0 and the key reads up.
TEST(LinuxBackend, HasNoDisplayYetButItsClocksRun) {
  platform_install(nullptr);
  platform_install_display(nullptr);
  PlatformScreen screen;
  EXPECT_EQ(platform_screen_describe(&screen), 0);
  PlatformCount frequency;
  EXPECT_EQ(platform_counter_frequency(&frequency), 1);
  int x = -1, y = -1;
  platform_pointer_position(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(platform_key_down(PLATFORM_KEY_S), 0);
}

}  // namespace
