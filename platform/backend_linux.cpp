// Native backend for Linux: the clocks, sleep and exit here; the display,
// pointer, keys, work area, box window and message box on an X server
// (backend_x11.cpp) or on a Wayland compositor (backend_wayland.cpp), chosen
// once by wayland_chosen. The screen is never locked: the box has a window
// (on Wayland a surface) of its own.
// Both clocks come from CLOCK_BOOTTIME, which counts
// from boot and keeps counting through suspend, so the tick count and the
// counter share one zero, as the callers assume.
#include <ctime>
#include <cstdio>
#include <cerrno>
#include <cstdlib>

#include "platform/backend_wayland.h"
#include "platform/backend_x11.h"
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

static void linux_exit_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

static const PlatformServices linux_services = {
    linux_tick_count,      linux_counter_frequency, linux_counter,        linux_sleep,
    linux_wall_seconds,    x11_message_box,         x11_display_open,     x11_surface_create,
    x11_surface_describe,  nullptr,                 nullptr,              x11_surface_release,
    x11_work_area,         x11_pointer_position,    x11_key_down,         linux_exit_process,
    x11_box_read_desktop,  x11_box_show,            x11_box_hide,         nullptr,
    x11_wait_until_due,    x11_wait_sees_input,     x11_desktop_scale_percent,
};

// On Wayland the box is a surface of its own, the pointer is seen only over
// the program's surfaces (hence box_place), and waits end when the
// compositor reports something.
static const PlatformServices linux_wayland_services = {
    linux_tick_count,          linux_counter_frequency,  linux_counter,          wayland_sleep,
    linux_wall_seconds,        wayland_message_box,      wayland_display_open,   wayland_surface_create,
    wayland_surface_describe,  nullptr,                  nullptr,                wayland_surface_release,
    wayland_work_area,         wayland_pointer_position, wayland_key_down,       linux_exit_process,
    wayland_box_read_desktop,  wayland_box_show,         wayland_box_hide,       wayland_box_place,
    wayland_wait_until_due,    wayland_wait_sees_input,  wayland_desktop_scale_percent,
};

const PlatformServices* platform_native_services() {
  return wayland_chosen() ? &linux_wayland_services : &linux_services;
}
