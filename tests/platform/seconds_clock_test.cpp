// SecondsClock over the simulated backend, and the Linux timing backend.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sim.h"
#include "popup/seconds_clock.h"

namespace {

struct SimulatedClock : ::testing::Test {
  void SetUp() override {
    platform_sim_install();
    seconds_clock_reset();
  }
  void TearDown() override {
    platform_install(nullptr);
    seconds_clock_reset();
  }
};

TEST_F(SimulatedClock, FirstCallSelectsOnceAndAlreadyReads) {
  platform_sim_set_counter_frequency(100, 1);
  platform_sim_set_counter(250, 1);
  EXPECT_EQ(seconds_clock_source(), -1);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 2.5);
  EXPECT_EQ(seconds_clock_source(), 1);
  EXPECT_DOUBLE_EQ(seconds_clock_counter_period, 0.01);

  platform_sim_set_counter(1000, 1);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 10.0);
  // The frequency is asked once, however often the clock is read.
  EXPECT_EQ(platform_sim_calls()->counter_frequency, 1);
  EXPECT_EQ(platform_sim_calls()->counter, 2);
}

TEST_F(SimulatedClock, WithoutCounterReadsWholeMillisecondsOfTheTickCount) {
  platform_sim_set_counter_frequency(0, 0);
  platform_sim_set_tick_count(1234);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 1.234);
  EXPECT_EQ(seconds_clock_source(), 0);
  platform_sleep(1);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 1.235);
  EXPECT_EQ(platform_sim_calls()->counter, 0);
}

TEST_F(SimulatedClock, TickReaderFollowsTheWrapOfTheTickCount) {
  platform_sim_set_counter_frequency(0, 0);
  platform_sim_set_tick_count(4294967295u);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 4294967.295);
  platform_sleep(1);
  EXPECT_EQ(platform_tick_count(), 0u);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 0.0);
}

TEST_F(SimulatedClock, LowHalfWithTopBitSetCountsAsUnsigned) {
  struct Case {
    const char* name;
    uint32_t low;
    int32_t high;
    long double expected;
  } cases[] = {
      {"top bit of low half", 0x80000000u, 0, 2147483648.0L},
      {"all ones low half", 0xFFFFFFFFu, 0, 4294967295.0L},
      {"both halves", 0x80000001u, 1, 4294967296.0L + 2147483649.0L},
      {"negative high half", 5u, -1, -4294967296.0L + 5.0L},
  };
  for (const Case& c : cases) {
    PlatformCount count{c.low, c.high};
    EXPECT_EQ(seconds_clock_combine(count), c.expected) << c.name;
  }
  // Through the reader: a count of 2^31 at 1 count per second.
  platform_sim_set_counter_frequency(1, 1);
  platform_sim_set_counter(0x80000000u, 1);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 2147483648.0);
}

TEST_F(SimulatedClock, FrequencyAboveThirtyTwoBitsCombinesBothHalves) {
  platform_sim_set_counter_frequency(10000000000ull, 1);
  platform_sim_set_counter(25000000000ull, 1);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 2.5);
}

TEST_F(SimulatedClock, FailedCounterReadKeepsTheLastGoodReading) {
  platform_sim_set_counter_frequency(1000, 1);
  platform_sim_set_counter(0, 0);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 0.0);  // nothing good read yet
  platform_sim_set_counter(5000, 1);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 5.0);
  platform_sim_set_counter(9000, 0);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 5.0);
}

TEST_F(SimulatedClock, ZeroFrequencyReportedAsSuccessFallsBackToTicks) {
  platform_sim_set_counter_frequency(0, 1);
  platform_sim_set_tick_count(2500);
  EXPECT_DOUBLE_EQ(double(SecondsClock()), 2.5);
  EXPECT_EQ(seconds_clock_source(), 0);
}

// The native backend's clocks: the counter's frequency, both clocks moving
// with a sleep, and the wall clock.
TEST(NativeTiming, ClocksShareTheBootZeroAndAdvanceWithSleep) {
  platform_install(nullptr);
  PlatformCount frequency{};
  ASSERT_EQ(platform_counter_frequency(&frequency), 1);
  const long double counts_per_second = seconds_clock_combine(frequency);
#ifdef _WIN32
  EXPECT_GT(counts_per_second, 0.0L);
  // GetTickCount moves in steps of the system timer (10 to 16 ms).
  const uint32_t least_ticks = 84u;
#else
  EXPECT_EQ(counts_per_second, 1e9L);
  const uint32_t least_ticks = 99u;
#endif

  PlatformCount before{};
  ASSERT_EQ(platform_counter(&before), 1);
  uint32_t ticks_before = platform_tick_count();
  platform_sleep(100);
  PlatformCount after{};
  ASSERT_EQ(platform_counter(&after), 1);
  uint32_t ticks_after = platform_tick_count();

  long double slept = (seconds_clock_combine(after) - seconds_clock_combine(before)) / counts_per_second;
  EXPECT_GE(slept, 0.099L);
  EXPECT_LT(slept, 5.0L);
  EXPECT_GE(uint32_t(ticks_after - ticks_before), least_ticks);
#ifndef _WIN32
  // The tick count is the counter in milliseconds, truncated to 32 bits: a
  // tick count read between two counter reads lies between their values.
  // (Windows promises no such tie between GetTickCount and the
  // performance counter, and Wine starts the counter elsewhere.)
  PlatformCount later{};
  ASSERT_EQ(platform_counter(&later), 1);
  uint32_t after_ms = uint32_t(uint64_t(seconds_clock_combine(after) / 1e6L));
  uint32_t later_ms = uint32_t(uint64_t(seconds_clock_combine(later) / 1e6L));
  EXPECT_LE(uint32_t(ticks_after - after_ms), uint32_t(later_ms - after_ms));
#endif

  double wall = platform_wall_seconds();
  EXPECT_GT(wall, 1.6e9);  // after 2020
}

}  // namespace
