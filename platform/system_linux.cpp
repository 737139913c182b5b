// The system services on Linux: the clocks, sleep and exit (the display is
// display_linux.cpp's). Both clocks come from CLOCK_BOOTTIME, which counts
// from boot and keeps counting through suspend, so the tick count and the
// counter share one zero, as the callers assume.
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "platform/backend_common.h"
#include "platform/platform.h"

static uint64_t boot_nanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// Milliseconds since boot, truncated to 32 bits: the wrap after 2^32 ms is
// part of the contract.
static uint32_t linux_tick_count() { return uint32_t(boot_nanoseconds() / 1000000u); }

static int linux_counter_frequency(PlatformCount* out) {
  *out = platform_count_split(1000000000u);
  return 1;
}

static int linux_counter(PlatformCount* out) {
  *out = platform_count_split(boot_nanoseconds());
  return 1;
}

static void linux_sleep(uint32_t ms) { platform_sleep_ns(uint64_t(ms) * 1000000u); }

static double linux_wall_seconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

static void linux_exit_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

static constexpr PlatformServices linux_services_make() {
  PlatformServices s = {};
  s.tick_count = linux_tick_count;
  s.counter_frequency = linux_counter_frequency;
  s.counter = linux_counter;
  s.sleep_ms = linux_sleep;
  s.wall_seconds = linux_wall_seconds;
  s.exit_process = linux_exit_process;
  return s;
}

static const PlatformServices linux_services = linux_services_make();

const PlatformServices* platform_native_services() { return &linux_services; }
