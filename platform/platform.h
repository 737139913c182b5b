// The platform layer: every service Vantelo takes from the operating system.
//
// Callers use the plain functions below. Each forwards through one record of
// function pointers, PlatformServices, filled by a backend:
//   - the native backend (Linux: backend_linux.cpp), installed by default;
//   - the simulated backend (backend_sim.cpp), whose clocks and failures a
//     test sets, installed with platform_sim_install().
// Every service is a field of that record, with a native and a simulated
// form. Nothing outside platform/ includes an operating-system header.
//
// Vocabulary:
//   tick count   milliseconds since the system started, 32-bit unsigned; it
//                wraps to 0 after 4294967296 ms (about 49.7 days).
//   counter      the high-resolution counter, a 64-bit count handed over as a
//                low and a high 32-bit half (PlatformCount); its frequency is
//                counts per second. A zero result from the frequency query
//                means there is no such counter.
//   wall seconds seconds since 1970-01-01 00:00 UTC.
//   file time    100-nanosecond intervals since 1601-01-01 UTC, 64 bits.
#pragma once

#include <cstdint>

// A 64-bit count as the platform hands it over: low half unsigned, high half
// signed, so that high * 4294967296 + low restores the value.
struct PlatformCount {
  uint32_t low;
  int32_t high;
};

// A calendar time (UTC or local, as the call says).
struct CalendarTime {
  int year;         // e.g. 2026
  int month;        // 1-12
  int day;          // 1-31
  int hour;         // 0-23
  int minute;       // 0-59
  int second;       // 0-59
  int millisecond;  // 0-999
  int weekday;      // 0 = Sunday
};

struct PlatformServices {
  uint32_t (*tick_count)();
  int (*counter_frequency)(PlatformCount* out);  // 0 when there is no counter
  int (*counter)(PlatformCount* out);            // 0 when it cannot be read
  void (*sleep_ms)(uint32_t ms);
  double (*wall_seconds)();
  // Shows a modal error message; blocks until the user closes it.
  void (*message_box)(const char* title, const char* text);
};

// --- services -----------------------------------------------------------------
uint32_t platform_tick_count();
int platform_counter_frequency(PlatformCount* out);
int platform_counter(PlatformCount* out);
void platform_sleep(uint32_t ms);
double platform_wall_seconds();
void platform_message_box(const char* title, const char* text);

// --- calendar layer (calendar_posix.cpp; a Windows build swaps this file) ------
// Converts a file time to a UTC calendar time. Returns 1, or 0 when the file
// time lies outside what the calendar can represent.
int platform_filetime_to_calendar(uint64_t filetime, CalendarTime* out);
// The current local time.
void platform_local_now(CalendarTime* out);
// The abbreviated month name (month 1-12) in the user's locale, copied into
// buffer (size bytes, always terminated). Returns buffer.
char* platform_month_abbrev(int month, char* buffer, int size);

// --- backend selection ---------------------------------------------------------
// The record in use; the native backend until something else is installed.
const PlatformServices* platform_services();
// Installs a backend; a null record restores the native one.
void platform_install(const PlatformServices* services);
const PlatformServices* platform_native_services();

// --- simulated backend -----------------------------------------------------------
// platform_sim_install() resets the simulated state and installs it:
// tick count 0, counter frequency 1,000,000 with count 0, both succeeding,
// wall clock 0, no message shown. Sleeping advances the tick count and the
// counter by the time slept.
void platform_sim_install();
void platform_sim_set_tick_count(uint32_t ticks);
void platform_sim_set_counter_frequency(uint64_t frequency, int available);
void platform_sim_set_counter(uint64_t count, int readable);
void platform_sim_set_wall_seconds(double seconds);
// How many times each service was called since install, and the total slept.
struct PlatformSimCalls {
  int tick_count;
  int counter_frequency;
  int counter;
  int sleep;
  uint64_t slept_ms;
  int message_box;
  char last_title[256];
  char last_text[1024];
};
const PlatformSimCalls* platform_sim_calls();
