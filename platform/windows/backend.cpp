// Native backend for Windows. The screen is the DirectDraw primary surface,
// reached without a window of our own: the DirectDraw object is created once
// with the default display driver and the cooperative level DDSCL_NORMAL,
// and every pass creates the primary surface, describes it, locks only the
// popup's rectangle and releases the surface again. The work area, pointer,
// keys and message box come from user32, the monitor's DPI from shcore where
// Windows has it (else the screen's from gdi32); the clocks and sleep from
// kernel32.
//
// This file holds the clocks, sleep, the message box and exit, and fills the
// services record from the rooms of this folder (see win32.h).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"
#include "platform/windows/win32.h"

static uint32_t windows_tick_count() { return uint32_t(GetTickCount()); }

static int windows_counter_frequency(PlatformCount* out) {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return 0;
  *out = platform_count_split(uint64_t(frequency.QuadPart));
  return 1;
}

static int windows_counter(PlatformCount* out) {
  LARGE_INTEGER count;
  if (!QueryPerformanceCounter(&count)) return 0;
  *out = platform_count_split(uint64_t(count.QuadPart));
  return 1;
}

static void windows_sleep(uint32_t ms) { Sleep(DWORD(ms)); }

static double windows_wall_seconds() { return double(std::time(nullptr)); }

// No owner window, plain OK button; returns when the user closes it.
static void windows_message_box(const char* title, const char* text) {
  MessageBoxA(nullptr, text ? text : "", title ? title : "", MB_OK);
}

static void windows_exit_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

// No box window: the box is written on the DirectDraw primary surface, and
// the pointer is seen everywhere (the box services and box_place stay
// null). No input to wait on: with nothing shown the loop polls
// (wait_until_due and wait_sees_input stay null).
static constexpr PlatformServices windows_services_make() {
  PlatformServices s = {};
  s.tick_count = windows_tick_count;
  s.counter_frequency = windows_counter_frequency;
  s.counter = windows_counter;
  s.sleep_ms = windows_sleep;
  s.wall_seconds = windows_wall_seconds;
  s.message_box = windows_message_box;
  s.display_open = windows_display_open;
  s.surface_create = windows_surface_create;
  s.surface_describe = windows_surface_describe;
  s.surface_lock = windows_surface_lock;
  s.surface_unlock = windows_surface_unlock;
  s.surface_release = windows_surface_release;
  s.work_area = windows_work_area;
  s.pointer_position = windows_pointer_position;
  s.key_down = windows_key_down;
  s.exit_process = windows_exit_process;
  s.desktop_scale_percent = windows_desktop_scale_percent;
  return s;
}

static const PlatformServices windows_services = windows_services_make();

const PlatformServices* platform_native_services() { return &windows_services; }
