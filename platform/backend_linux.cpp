// Native backend for Linux. The screen is not reached yet: opening the
// display says so on standard error once, and every surface creation fails,
// which the popup loop meets by sleeping and trying again; the pointer rests
// at (0, 0) and no key is down. The clocks, sleep, message box (standard
// error) and exit work. Both clocks come from CLOCK_BOOTTIME, which counts
// from boot and keeps counting through suspend, so the tick count and the
// counter share one zero, as the callers assume.
#include <ctime>
#include <cstdio>
#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

static uint64_t boot_nanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

static PlatformCount split(uint64_t value) {
  PlatformCount count;
  count.low = uint32_t(value & 0xFFFFFFFFu);
  count.high = int32_t(uint32_t(value >> 32));
  return count;
}

// Milliseconds since boot, truncated to 32 bits: the wrap after 2^32 ms is
// part of the contract.
static uint32_t linux_tick_count() { return uint32_t(boot_nanoseconds() / 1000000u); }

static int linux_counter_frequency(PlatformCount* out) {
  *out = split(1000000000u);
  return 1;
}

static int linux_counter(PlatformCount* out) {
  *out = split(boot_nanoseconds());
  return 1;
}

static void linux_sleep(uint32_t ms) {
  timespec wait{};
  wait.tv_sec = ms / 1000;
  wait.tv_nsec = long(ms % 1000) * 1000000L;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

static double linux_wall_seconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Until the display backend brings a real dialog, the message goes to
// standard error.
static void linux_message_box(const char* title, const char* text) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  std::fflush(stderr);
}

static int linux_display_open() {
  std::fprintf(stderr,
               "vantelo: no display: this build cannot draw on the screen yet, so the popup "
               "never shows (settings are still read and written)\n");
  std::fflush(stderr);
  return 0;
}

static PlatformSurface* linux_surface_create() { return nullptr; }
static int linux_surface_describe(PlatformSurface*, PlatformSurfaceDesc*) { return 0; }
static int linux_surface_lock(PlatformSurface*, PlatformRect, PlatformLock*) { return 0; }
static void linux_surface_unlock(PlatformSurface*, uint8_t*) {}
static void linux_surface_release(PlatformSurface*) {}

static void linux_work_area(PlatformRect* out) { *out = PlatformRect{0, 0, 0, 0}; }

static void linux_pointer_position(int* x, int* y) {
  *x = 0;
  *y = 0;
}

static int linux_key_down(PlatformKey) { return 0; }

static void linux_exit_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

static const PlatformServices linux_services = {
    linux_tick_count,      linux_counter_frequency, linux_counter,        linux_sleep,
    linux_wall_seconds,    linux_message_box,       linux_display_open,   linux_surface_create,
    linux_surface_describe, linux_surface_lock,     linux_surface_unlock, linux_surface_release,
    linux_work_area,       linux_pointer_position,  linux_key_down,       linux_exit_process,
};

const PlatformServices* platform_native_services() { return &linux_services; }
