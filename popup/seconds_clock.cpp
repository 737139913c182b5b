/*
 * Selects the reader behind SecondsClock on the first call and keeps what the counter reader
 * needs: its period and the last good count. seconds_clock_reset clears all three, so the next
 * call selects again.
 */
#include "popup/seconds_clock.h"

double seconds_clock_counter_period = 0.0;
static PlatformCount last_count = {0, 0};

long double seconds_clock_combine(PlatformCount count) {
  return (long double)count.high * 4294967296.0L + (long double)count.low;
}

static long double read_counter() {
  PlatformCount count;
  // A failed read leaves last_count as it was, so the clock repeats its last time rather than
  // jumping.
  if (platform_counter(&count)) last_count = count;
  return seconds_clock_combine(last_count) * seconds_clock_counter_period;
}

static long double read_ticks() { return (long double)platform_tick_count() * 0.001L; }

static long double select_reader() {
  PlatformCount frequency;
  if (platform_counter_frequency(&frequency)) {
    // A reported frequency of zero would give an infinite period; such a
    // counter is treated as absent.
    long double counts_per_second = seconds_clock_combine(frequency);
    if (counts_per_second > 0) {
      seconds_clock_counter_period = double(1.0L / counts_per_second);
      SecondsClock = read_counter;
      return SecondsClock();
    }
  }
  SecondsClock = read_ticks;
  return SecondsClock();
}

SecondsClockFunc SecondsClock = select_reader;

void seconds_clock_reset() {
  SecondsClock = select_reader;
  seconds_clock_counter_period = 0.0;
  last_count = PlatformCount{0, 0};
}

int seconds_clock_source() {
  // Comparing the pointer with each reader tells which one is selected; select_reader still in
  // place gives -1.
  if (SecondsClock == read_counter) return 1;
  if (SecondsClock == read_ticks) return 0;
  return -1;
}
