// The calendar layer: file times to UTC calendar times, month names.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sim.h"

namespace {

// Each file time counts 100-nanosecond ticks since 1601-01-01 UTC, so 116444736000000000 is the
// Unix epoch and a Unix time in milliseconds is added as ms × 10000. Weekday counts from Sunday as
// 0: 1601-01-01 was a Monday (1), 1970-01-01 and 2024-02-29 Thursdays (4), 1999-12-31 a Friday
// (5).
TEST(Calendar, FileTimesConvertToUtcCalendarTimes) {
  struct Case {
    const char* name;
    uint64_t filetime;
    CalendarTime expected;
  } cases[] = {
      {"file-time zero", 0, {1601, 1, 1, 0, 0, 0, 0, 1}},
      {"unix epoch", 116444736000000000ull, {1970, 1, 1, 0, 0, 0, 0, 4}},
      {"leap day 2024 with milliseconds", 116444736000000000ull + 1709210096789ull * 10000u,
       {2024, 2, 29, 12, 34, 56, 789, 4}},
      {"last millisecond of 1999", 116444736000000000ull + 946684799999ull * 10000u,
       {1999, 12, 31, 23, 59, 59, 999, 5}},
  };
  for (const Case& c : cases) {
    CalendarTime t{};
    // The conversion returns 1 on success; a failed case stops here, so its fields are not
    // compared.
    ASSERT_EQ(platform_filetime_to_calendar(c.filetime, &t), 1) << c.name;
    EXPECT_EQ(t.year, c.expected.year) << c.name;
    EXPECT_EQ(t.month, c.expected.month) << c.name;
    EXPECT_EQ(t.day, c.expected.day) << c.name;
    EXPECT_EQ(t.hour, c.expected.hour) << c.name;
    EXPECT_EQ(t.minute, c.expected.minute) << c.name;
    EXPECT_EQ(t.second, c.expected.second) << c.name;
    EXPECT_EQ(t.millisecond, c.expected.millisecond) << c.name;
    EXPECT_EQ(t.weekday, c.expected.weekday) << c.name;
  }
}

// Both values, the first with only its top bit set, lie beyond the range the conversion accepts,
// and it returns 0 for each.
TEST(Calendar, RefusesFileTimesBeyondTheCalendar) {
  CalendarTime t{};
  EXPECT_EQ(platform_filetime_to_calendar(0x8000000000000000ull, &t), 0);
  EXPECT_EQ(platform_filetime_to_calendar(0x7FFFFFFFFFFFFFFFull, &t), 0);
}

TEST(Calendar, MonthAbbreviationsAreBoundedAndNamed) {
  char buffer[32];
  for (int month = 1; month <= 12; ++month) {
    platform_month_abbrev(month, buffer, sizeof buffer);
    EXPECT_GT(std::strlen(buffer), 0u) << month;
  }
  // A month outside 1 to 12 yields an empty string, and the function returns the buffer it filled.
  EXPECT_STREQ(platform_month_abbrev(13, buffer, sizeof buffer), "");
  char tiny[2] = {'x', 'x'};
  // A two-byte buffer holds at most one character and its terminator, so the name is cut and never
  // overruns.
  platform_month_abbrev(1, tiny, 2);
  EXPECT_LE(std::strlen(tiny), 1u);
}

TEST(SimulatedPlatform, SleepAdvancesBothClocksAndCountsCalls) {
  platform_sim_install();
  platform_sim_set_tick_count(4294967290u);
  platform_sim_set_counter_frequency(1000, 1);
  platform_sleep(10);
  // The tick count wraps modulo 2^32: 4294967290 + 10 = 4294967300, less 4294967296, leaves 4.
  EXPECT_EQ(platform_tick_count(), 4u);
  PlatformCount count{};
  ASSERT_EQ(platform_counter(&count), 1);
  // With the counter at 1000 per second, a 10 ms sleep advances it by 10.
  EXPECT_EQ(count.low, 10u);
  EXPECT_EQ(platform_sim_calls()->slept_ms, 10u);
  platform_message_box("Title", "Text");
  EXPECT_EQ(platform_sim_calls()->message_box, 1);
  EXPECT_STREQ(platform_sim_calls()->last_title, "Title");
  platform_install(nullptr);
}

}  // namespace
