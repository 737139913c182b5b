// SecondsClock: the one clock the whole program reads.
//
// Returns seconds since the system started as a long double. The first call
// goes to a selector that asks the platform once for the high-resolution
// counter's frequency: with a counter, the clock reads the counter times its
// period; without one, the millisecond tick count times 0.001 (which wraps
// after about 49.7 days; no wrap handling exists). The selector then replaces
// itself in the pointer, so later calls go straight to the chosen reader, and
// returns the reader's first value.
//
// A 64-bit count arrives as two halves and is combined as
// high * 4294967296.0 + low, low unsigned and high signed, in long double.
//
// A counter that fails to read after its frequency was obtained reads as the
// last good count (0 before any), so the clock never jumps back to a
// meaningless value.
#pragma once

#include <cstdint>

#include "platform/platform.h"

typedef long double (*SecondsClockFunc)();

extern SecondsClockFunc SecondsClock;
// Seconds per counter count; 0.0 until the counter reader is selected.
extern double seconds_clock_counter_period;

long double seconds_clock_combine(PlatformCount count);
// Puts the clock back in its unselected state (for tests and backend changes).
void seconds_clock_reset();
// Whether the clock runs on the high-resolution counter (1), the tick count
// (0), or has not selected yet (-1).
int seconds_clock_source();
