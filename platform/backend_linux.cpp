// Native backend for Linux: the clocks, sleep and exit here; the display,
// pointer, keys, work area, box window and message box on an X server
// (platform/x11/) or on a Wayland compositor (platform/wayland/), chosen
// once by wayland_chosen. The screen is never locked: the box has a window
// (on Wayland a surface) of its own.
// Both clocks come from CLOCK_BOOTTIME, which counts
// from boot and keeps counting through suspend, so the tick count and the
// counter share one zero, as the callers assume.
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "platform/backend_common.h"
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

// The services the two display systems share: the clocks, sleep and exit.
static constexpr PlatformServices linux_common_services() {
  PlatformServices s = {};
  s.tick_count = linux_tick_count;
  s.counter_frequency = linux_counter_frequency;
  s.counter = linux_counter;
  s.sleep_ms = linux_sleep;
  s.wall_seconds = linux_wall_seconds;
  s.exit_process = linux_exit_process;
  return s;
}

// On X11 the box has a window of its own and the pointer is seen
// everywhere, so there is nothing to watch (box_place stays null).
static constexpr PlatformServices linux_x11_services_make() {
  PlatformServices s = linux_common_services();
  s.message_box = x11_message_box;
  s.display_open = x11_display_open;
  s.surface_create = x11_surface_create;
  s.surface_describe = x11_surface_describe;
  s.surface_release = x11_surface_release;
  s.work_area = x11_work_area;
  s.pointer_position = x11_pointer_position;
  s.key_down = x11_key_down;
  s.box_read_desktop = x11_box_read_desktop;
  s.box_show = x11_box_show;
  s.box_hide = x11_box_hide;
  s.wait_until_due = x11_wait_until_due;
  s.wait_sees_input = x11_wait_sees_input;
  s.desktop_scale_percent = x11_desktop_scale_percent;
  return s;
}

// On Wayland the box is a surface of its own, the pointer is seen only over
// the program's surfaces (hence box_place), waits end when the compositor
// reports something, and a sleep reads what it says meanwhile.
static constexpr PlatformServices linux_wayland_services_make() {
  PlatformServices s = linux_common_services();
  s.sleep_ms = wayland_sleep;
  s.message_box = wayland_message_box;
  s.display_open = wayland_display_open;
  s.surface_create = wayland_surface_create;
  s.surface_describe = wayland_surface_describe;
  s.surface_release = wayland_surface_release;
  s.work_area = wayland_work_area;
  s.pointer_position = wayland_pointer_position;
  s.key_down = wayland_key_down;
  s.box_read_desktop = wayland_box_read_desktop;
  s.box_show = wayland_box_show;
  s.box_hide = wayland_box_hide;
  s.box_place = wayland_box_place;
  s.wait_until_due = wayland_wait_until_due;
  s.wait_sees_input = wayland_wait_sees_input;
  s.desktop_scale_percent = wayland_desktop_scale_percent;
  return s;
}

static const PlatformServices linux_services = linux_x11_services_make();
static const PlatformServices linux_wayland_services = linux_wayland_services_make();

const PlatformServices* platform_native_services() {
  return wayland_chosen() ? &linux_wayland_services : &linux_services;
}
