// The system services on Windows: the clocks, sleep and exit, from kernel32
// (the display is platform/windows/'s).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

// GetTickCount's milliseconds since system start are already a 32-bit count, so this wraps after
// 2^32 ms as the tick count must.
static uint32_t windows_tick_count() { return uint32_t(GetTickCount()); }

static int windows_counter_frequency(PlatformCount* out) {
  LARGE_INTEGER frequency;
  // On failure *out is left as it was and 0 tells the caller there is no counter.
  if (!QueryPerformanceFrequency(&frequency)) return 0;
  *out = platform_count_split(uint64_t(frequency.QuadPart));
  return 1;
}

static int windows_counter(PlatformCount* out) {
  LARGE_INTEGER count;
  // As with the frequency: 0 and *out untouched when the counter cannot be read.
  if (!QueryPerformanceCounter(&count)) return 0;
  *out = platform_count_split(uint64_t(count.QuadPart));
  return 1;
}

static void windows_sleep(uint32_t ms) { Sleep(DWORD(ms)); }

// Whole seconds only: std::time gives no fraction.
static double windows_wall_seconds() { return double(std::time(nullptr)); }

static void windows_exit_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

// Built at compile time; members not assigned here stay null from the empty initializer.
static constexpr PlatformServices windows_services_make() {
  PlatformServices s = {};
  s.tick_count = windows_tick_count;
  s.counter_frequency = windows_counter_frequency;
  s.counter = windows_counter;
  s.sleep_ms = windows_sleep;
  s.wall_seconds = windows_wall_seconds;
  s.exit_process = windows_exit_process;
  return s;
}

static const PlatformServices windows_services = windows_services_make();

const PlatformServices* platform_native_services() { return &windows_services; }
