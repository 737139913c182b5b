// Small helpers the backends share: rectangles, and on POSIX systems the
// monotonic clock and a sleep that signals do not cut short. For platform/
// only; nothing here is part of the platform record.
#pragma once

#include <cstdint>

#include "platform/display.h"

bool platform_rect_same(PlatformRect a, PlatformRect b);
// The part both cover; empty (right <= left or bottom <= top) when none.
PlatformRect platform_rect_intersect(PlatformRect a, PlatformRect b);
bool platform_rect_overlap(PlatformRect a, PlatformRect b);
// Not empty and wholly on a screen of width x height.
bool platform_rect_on_screen(PlatformRect r, int width, int height);

// backend_clock_posix.cpp: CLOCK_MONOTONIC in nanoseconds and milliseconds,
// and a sleep that goes on after a signal handler ran until the whole time
// has passed.
uint64_t platform_monotonic_ns();
uint64_t platform_monotonic_ms();
void platform_sleep_ns(uint64_t ns);
