// The loop with nothing shown: how long it waits and what wakes it, and
// prefs.txt read and written only when it changed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "loop_fixture.h"
#include "platform/file_stamp.h"
#include "tests/common/text_mode.h"

namespace fs = std::filesystem;

namespace {

// Every default written out, so that a refresh has nothing to add.
const std::string FULL_PREFS =
    "Text colour (RRGGBB): FF0000\n"
    "Background colour (RRGGBB): 000000\n"
    "Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): L\n"
    "Corner number (hint- look at NumPad): 3\n";

// A modification time long past, which any write would change.
fs::file_time_type long_ago() { return fs::file_time_type::clock::now() - std::chrono::hours(24 * 400); }

PlatformFileStamp stamp_of(const char* path) {
  PlatformFileStamp stamp;
  platform_file_stamp(path, &stamp);
  return stamp;
}

}  // namespace

// --- waiting ------------------------------------------------------------------------------------

// How long a wait with nothing shown lasts.
TEST(PopupWait, LastsUntilTheFirstThingDue) {
  struct Case {
    const char* name;
    double now, next_refresh, suppressed_until;
    int sees_input;
    uint32_t expected_ms;
  } cases[] = {
      {"settings due, one past their time", 5.0, 15.0, 0.0, 1, 10001},
      {"suppression ends first", 5.0, 15.0, 7.5, 1, 2500},
      {"suppression over", 5.0, 15.0, 4.0, 1, 10001},
      {"suppression after the settings", 5.0, 15.0, 305.0, 1, 10001},
      {"a fraction of a millisecond rounds up", 5.0, 5.0004, 0.0, 1, 2},
      {"settings overdue", 5.0, 4.0, 0.0, 1, 0},
      {"no input seen: the poll bounds it", 5.0, 15.0, 0.0, 0, 100},
      {"no input seen, suppression ends sooner", 5.0, 15.0, 5.05, 0, 50},
      {"clocks far apart", 5.0, 1e9, 0.0, 1, MAX_WAIT_MS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupLoop loop{};
    loop.now = c.now;
    loop.next_prefs_refresh = c.next_refresh;
    loop.suppressed_until = c.suppressed_until;
    EXPECT_EQ(popup_hidden_wait_ms(&loop, c.sees_input), c.expected_ms);
  }
}

TEST_F(PopupScreen, StillPointerWakesOnlyWhenSomethingIsDue) {
  start();
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->waits, 1);
  EXPECT_EQ(platform_sim_calls()->last_wait_ms, 10001u);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 0);
  EXPECT_EQ(platform_sim_calls()->sleep, 0);
  EXPECT_NEAR(uptime(), 15.001, 1e-9);
  // A minute still: one wake per settings refresh, nothing else.
  for (int i = 0; i < 6; i++) EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->waits, 7);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 0);
  EXPECT_GT(uptime(), 75.0);
}

TEST_F(PopupScreen, MotionDuringTheWaitBringsAPassAtOnce) {
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  // The pointer arrives 250 ms into the next wait.
  platform_sim_plan_pointer_move(250, box.right - 20, box.top + 2, 1);
  const double before = uptime();
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 1);
  EXPECT_NEAR(uptime(), before + 0.25, 1e-9);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_APPEARING);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
}

TEST_F(PopupScreen, InputThatKeepsComingBringsAPassEveryRestAtMost) {
  start();
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  platform_sim_plan_pointer_move(250, 20, 10, 1);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);  // after a quiet spell: at once
  EXPECT_EQ(platform_sim_calls()->rests, 0);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 1);
  // Input keeps coming: the next wait rests out the plan's rest from that
  // wake, and the input that came meanwhile ends it there.
  const double woken = uptime();
  platform_sim_plan_pointer_move(0, 30, 10, 1);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->rests, 1);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 2);
  EXPECT_GT(loop.plan.rest_ms, ARRIVAL_ALLOWANCE_MS);
  EXPECT_NEAR(uptime(), woken + loop.plan.rest_ms / 1000.0, 1e-9);
  // Then all is still: a full wait, and the next input is taken at once.
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->rests, 2);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 2);
  platform_sim_plan_pointer_move(5, 40, 10, 1);
  const double still = uptime();
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->rests, 2);
  EXPECT_NEAR(uptime(), still + 0.005, 1e-9);
  // The rests were the wait's own: the loop never slept on its own first.
  EXPECT_EQ(platform_sim_calls()->sleep, 0);
}

// A pointer thrown into the corner: woken as it starts to move, the loop
// rests only as long as the pointer needs to reach the hot region (plus the
// allowance), so the box comes then, not a far rest later.
TEST_F(PopupScreen, APointerMovingTowardTheCornerIsLookedAtBeforeItCanArrive) {
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  // 60 pixels left of the box: 10 ms away at the top speed.
  platform_sim_plan_pointer_move(300, box.left - 60, box.top + 5, 1);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  const double woken = uptime();
  // The pass after the wake sees it there and rests; it arrives 12 ms after
  // the wake and stops.
  platform_sim_plan_pointer_move(12, box.left + 5, box.top + 5, 1);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(loop.plan.rest_ms, 10u + ARRIVAL_ALLOWANCE_MS);
  EXPECT_NEAR(uptime(), woken + (10 + ARRIVAL_ALLOWANCE_MS) / 1000.0, 1e-9);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_APPEARING);
}

TEST_F(PopupScreen, InputBeforeTheWaitEndsItAtOnceUnlessThePassSawIt) {
  start();
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);  // the pass read the pointer: a full wait
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 0);
  // A button that goes down after the pointer was read ends the wait.
  platform_sim_set_pointer(11, 10);
  platform_sim_set_key(PLATFORM_KEY_LEFT_BUTTON, 1);
  EXPECT_EQ(platform_wait_until_due(0, 5000), 1);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 1);
  EXPECT_EQ(platform_wait_until_due(0, 5000), 0);
}

TEST_F(PopupScreen, WarpedPointerIsNoticedAtTheNextDueWake) {
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  // Another program warps the pointer into the corner: no input to wake on.
  platform_sim_plan_pointer_move(250, box.right - 20, box.top + 2, 0);
  const double before = uptime();
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 0);
  EXPECT_NEAR(uptime(), before + 10.001, 1e-6);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_APPEARING);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
}

TEST_F(PopupScreen, WithoutInputToWaitOnTheLoopLooksEveryPollPeriod) {
  platform_sim_set_waits_see_input(0);
  start();
  const PlatformRect box = box_for(3);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->last_wait_ms, POLL_SLEEP_MS);
  // A motion cannot end the wait; the pass after it sees the pointer.
  platform_sim_plan_pointer_move(30, box.right - 20, box.top + 2, 1);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 0);
  EXPECT_EQ(platform_sim_calls()->waited_ms, 2u * POLL_SLEEP_MS);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_APPEARING);
  EXPECT_EQ(pass(10, 10), POPUP_PASS_DISAPPEARING);
}

TEST_F(PopupScreen, SuppressionEndsAfterFiveMinutesWithoutInput) {
  write_prefs(FULL_PREFS);
  start();
  const PlatformRect box = box_for(3);
  const int sx = box.right - 1, sy = box.top + 2;
  EXPECT_EQ(pass(sx, sy), POPUP_PASS_APPEARING);
  platform_sim_set_key(PLATFORM_KEY_LEFT_BUTTON, 1);
  EXPECT_EQ(pass(sx, sy), POPUP_PASS_SHOWING);
  platform_sim_set_key(PLATFORM_KEY_LEFT_BUTTON, 0);
  EXPECT_EQ(pass(sx, sy), POPUP_PASS_DISAPPEARING);
  const double until = loop.suppressed_until;
  EXPECT_DOUBLE_EQ(until, uptime() + 300.0);
  // The pointer rests in the strip; nothing moves. Each wait ends at a
  // settings refresh or, last, at the end of the suppression.
  int passes = 0;
  PopupPassKind kind;
  while ((kind = popup_pass(&loop)) == POPUP_PASS_HIDDEN && passes < 1000) passes++;
  EXPECT_EQ(kind, POPUP_PASS_APPEARING);
  EXPECT_GE(uptime(), until);
  EXPECT_LT(uptime(), until + 0.002);
  EXPECT_LE(passes, 32);  // one wake per 10 s refresh and the one at the end
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 0);
}

// --- waiting with the box shown ----------------------------------------------------------

// Where the platform keeps a shown box on the screen, a reading that stays
// the same is not drawn again until it may change or input comes: the loop
// waits, a second at most, or until the reading changes; a reading that
// changes within two refreshes is drawn on every pass. Where the box must be
// shown again to stay, nothing waits. Corner 3, uptime in hours at 100 s
// (the text turns at 126 s).
TEST_F(PopupScreen, AKeptBoxWaitsUntilItsReadingMayChange) {
  platform_sim_set_box_keeps_showing(1);
  set_uptime(100.0);
  start();
  const PlatformRect box = box_for(3);
  const int hours_x = box.right - 1 - 50, ticks_x = box.right - 1 - 90, y = box.top + 2;
  EXPECT_EQ(pass(hours_x, y), POPUP_PASS_APPEARING);
  EXPECT_EQ(platform_sim_calls()->waits, 1);
  EXPECT_EQ(platform_sim_calls()->last_wait_ms, SHOWN_LOOK_MS);
  EXPECT_NEAR(uptime(), 101.0, 1e-6);
  // Half a second before the text turns: the wait lasts that long.
  set_uptime(125.5);
  EXPECT_EQ(pass(hours_x, y), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->waits, 2);
  EXPECT_EQ(platform_sim_calls()->last_wait_ms, 500u);
  // 20 ms before it: drawn again at once.
  set_uptime(125.98);
  EXPECT_EQ(pass(hours_x, y), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->waits, 2);
  // The tick count changes every millisecond: no wait.
  EXPECT_EQ(pass(ticks_x, y), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->waits, 2);
  // Motion ends the wait at once; the wait after it rests first.
  set_uptime(127.0);
  platform_sim_plan_pointer_move(200, hours_x - 1, y, 1);
  EXPECT_EQ(pass(hours_x, y), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->waits, 3);
  EXPECT_EQ(platform_sim_calls()->waits_ended_by_input, 1);
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->rests, 1);
  EXPECT_EQ(platform_sim_calls()->last_rest_ms, SHOWN_REST_MS);
  // A box that must be shown again to stay: no wait.
  platform_sim_set_box_keeps_showing(0);
  EXPECT_EQ(pass(hours_x, y), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->waits, 4);
  EXPECT_EQ(pass(hours_x, y), POPUP_PASS_SHOWING);
  EXPECT_EQ(platform_sim_calls()->waits, 4);
}

// --- prefs.txt --------------------------------------------------------------------------------

TEST_F(PopupScreen, UnchangedPrefsAreNeitherReadNorWrittenAgain) {
  // The file as the program itself writes it on this system (CR LF line
  // ends on Windows), so that there is nothing to rewrite.
  const std::string full = as_written(FULL_PREFS);
  write_prefs(full);
  fs::last_write_time(PREFS_FILE_NAME, long_ago());
  const PlatformFileStamp before = stamp_of(PREFS_FILE_NAME);
  start();
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(loop.settings.text_colour, 0xFF0000u);
  // A minute of refreshes on the simulated clock: no write, same file.
  for (int i = 0; i < 7; i++) popup_pass(&loop);
  EXPECT_GT(uptime(), 65.0);
  const PlatformFileStamp after = stamp_of(PREFS_FILE_NAME);
  EXPECT_EQ(platform_file_stamps_equal(&before, &after), 1);
  EXPECT_EQ(after.file_number, before.file_number);
  EXPECT_EQ(read_text_file(PREFS_FILE_NAME), full);

  // Bytes changed in place, with the size and the modification time put
  // back as they were: the change time, which no one can set, still moved,
  // so the file is read again.
  const fs::file_time_type old_time = fs::last_write_time(PREFS_FILE_NAME);
  std::string green = full;
  green.replace(green.find("FF0000"), 6, "00FF00");
  write_prefs(green);
  fs::last_write_time(PREFS_FILE_NAME, old_time);
  ASSERT_EQ(stamp_of(PREFS_FILE_NAME).file_number, before.file_number);
  ASSERT_EQ(stamp_of(PREFS_FILE_NAME).modified_ns, before.modified_ns);
  popup_pass(&loop);
  EXPECT_EQ(loop.settings.text_colour, 0x00FF00u);

  // The same bytes saved as an editor saves by rename: a new file, moved
  // over the old one, with the same size and time (as touch -d would set).
  std::string blue = full;
  blue.replace(blue.find("FF0000"), 6, "0000FF");
  write_text_file("prefs.txt.new", blue);
  fs::last_write_time("prefs.txt.new", old_time);
  fs::rename("prefs.txt.new", PREFS_FILE_NAME);
  const PlatformFileStamp renamed = stamp_of(PREFS_FILE_NAME);
  ASSERT_NE(renamed.file_number, before.file_number);
  EXPECT_EQ(renamed.size, before.size);
  EXPECT_EQ(renamed.modified_ns, before.modified_ns);
  popup_pass(&loop);  // the next refresh
  EXPECT_EQ(loop.settings.text_colour, 0x0000FFu);
  // Read, and found as a write would leave it: still not written.
  const PlatformFileStamp last = stamp_of(PREFS_FILE_NAME);
  EXPECT_EQ(platform_file_stamps_equal(&renamed, &last), 1);
}

TEST_F(PopupScreen, EditedPrefsApplyAtTheNextRefreshAndAreWrittenOnceWhenIncomplete) {
  write_prefs("Text colour (RRGGBB): FF0000\n");
  start();
  EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
  EXPECT_EQ(loop.settings.text_colour, 0xFF0000u);
  // The defaults were added: one write.
  EXPECT_EQ(read_text_file(PREFS_FILE_NAME), as_written(FULL_PREFS));
  const PlatformFileStamp completed = stamp_of(PREFS_FILE_NAME);
  // Edited while running (in place, a different size): applied by the
  // refresh the wait ends at, with the defaults written back again.
  write_prefs("Text colour (RRGGBB): 00FF00\nPHT: on\n");
  EXPECT_EQ(popup_pass(&loop), POPUP_PASS_HIDDEN);
  EXPECT_EQ(loop.settings.text_colour, 0x00FF00u);
  EXPECT_TRUE(loop.settings.pht_enabled);
  EXPECT_EQ(read_text_file(PREFS_FILE_NAME),
            as_written("Text colour (RRGGBB): 00FF00\nPHT: on\n" + FULL_PREFS.substr(FULL_PREFS.find("Background"))));
  const PlatformFileStamp rewritten = stamp_of(PREFS_FILE_NAME);
  EXPECT_NE(rewritten.file_number, completed.file_number);
  // Then left alone.
  for (int i = 0; i < 3; i++) popup_pass(&loop);
  const PlatformFileStamp later = stamp_of(PREFS_FILE_NAME);
  EXPECT_EQ(platform_file_stamps_equal(&rewritten, &later), 1);
}
