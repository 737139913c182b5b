// The platform's system services: the clocks, sleeping, ending the process
// and the calendar, which every library may use (files are reached through
// platform/regular_file.h, replace_file.h, file_stamp.h and folders.h). The
// display (the screen, the box, the pointer and keys, the message box) is a
// record of its own, platform/display.h, in a library of its own that only
// the popup links: a program built on the libraries alone needs no display.
//
// Callers use the plain functions below. Each forwards through one record of
// function pointers, PlatformServices, filled by a backend:
//   - the native backend, installed by default: on Linux
//     system_linux.cpp, on Windows system_windows.cpp;
//   - the simulated backend (backend_sim.cpp, platform/sim.h), whose clocks
//     a test sets. It lives in its own library, vantelo_platform_sim, which
//     tests and benchmarks link and the program does not.
// Nothing outside platform/ includes an operating-system header.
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
  // Ends the process with the code; on the simulated backend it is recorded
  // and the call returns, so callers must not go on as if it had not been made.
  void (*exit_process)(int code);
};

// --- services -----------------------------------------------------------------
uint32_t platform_tick_count();
int platform_counter_frequency(PlatformCount* out);
int platform_counter(PlatformCount* out);
void platform_sleep(uint32_t ms);
double platform_wall_seconds();
void platform_exit(int code);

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

// --- for backends -----------------------------------------------------------------
// A 64-bit count as a PlatformCount: the low 32 bits, and the high 32 bits
// read as signed.
PlatformCount platform_count_split(uint64_t value);
