// The platform layer: every service Vantelo takes from the operating system.
//
// Callers use the plain functions below. Each forwards through one record of
// function pointers, PlatformServices, filled by a backend:
//   - the native backend, installed by default: on Linux backend_linux.cpp
//     (clocks) with backend_x11.cpp (display, pointer, keys, message box),
//     on Windows backend_windows.cpp (DirectDraw and the Win32 services);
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
//   display      the connection to the screen, opened once at start-up.
//   surface      the whole screen as memory, created and released on every
//                pass. Locking a rectangle of it gives the address of the
//                rectangle's top-left pixel, the pitch (bytes from one row to
//                the next, padding included) and the bits per pixel; the
//                screen may be written only inside that rectangle and only
//                until the matching unlock.
//   work area    the part of the screen not covered by taskbars, in screen
//                pixels, right and bottom exclusive.
//   box          the popup's rectangle. A backend whose display system gives
//                no screen to draw on (Wayland) shows it as a surface of its
//                own, sees the pointer only over its own surfaces, and needs
//                to be told where the box goes before it is first shown. Such
//                a backend fills the optional box services below; others
//                leave them null and the plain functions do nothing.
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

// A rectangle in screen pixels: left and top inclusive, right and bottom
// exclusive.
struct PlatformRect {
  int left;
  int top;
  int right;
  int bottom;
};

// What describing a surface tells: the screen's size and depth.
struct PlatformSurfaceDesc {
  int width;
  int height;
  int bits_per_pixel;
};

// A locked rectangle: its top-left pixel, the pitch in bytes and the depth.
// Pixel (x, y) of the rectangle starts at address + y * pitch + x * (bits / 8).
struct PlatformLock {
  uint8_t* address;
  int pitch;
  int bits_per_pixel;
};

// An open surface; each backend defines its own record.
struct PlatformSurface;

// Keys and buttons that key_down can be asked about.
enum PlatformKey {
  PLATFORM_KEY_LEFT_BUTTON = 1,
  PLATFORM_KEY_RIGHT_BUTTON = 2,
  PLATFORM_KEY_S = 83,
};

struct PlatformServices {
  uint32_t (*tick_count)();
  int (*counter_frequency)(PlatformCount* out);  // 0 when there is no counter
  int (*counter)(PlatformCount* out);            // 0 when it cannot be read
  void (*sleep_ms)(uint32_t ms);
  double (*wall_seconds)();
  // Shows a modal error message; blocks until the user closes it.
  void (*message_box)(const char* title, const char* text);
  // Opens the display connection; 1, or 0 when there is no display (then
  // every surface creation fails).
  int (*display_open)();
  // The primary surface (the whole screen), or null when it cannot be had.
  PlatformSurface* (*surface_create)();
  int (*surface_describe)(PlatformSurface* surface, PlatformSurfaceDesc* out);  // 1 or 0
  // Locks the rectangle, waiting while the screen is busy. 1 or 0.
  int (*surface_lock)(PlatformSurface* surface, PlatformRect rect, PlatformLock* out);
  // Ends a lock; address is the one the lock gave.
  void (*surface_unlock)(PlatformSurface* surface, uint8_t* address);
  void (*surface_release)(PlatformSurface* surface);
  void (*work_area)(PlatformRect* out);
  void (*pointer_position)(int* x, int* y);
  // 1 while the key or button is down at this moment.
  int (*key_down)(PlatformKey key);
  // Ends the process with the code; on the simulated backend it is recorded
  // and the call returns, so callers must not go on as if it had not been made.
  void (*exit_process)(int code);

  // --- the box as a surface of its own: null where the backend writes the
  // box onto the locked screen ------------------------------------------------
  // The desktop under the rectangle as packed blue, green, red rows, width * 3
  // bytes apart, read while the box is elsewhere or hidden. 1 when the rows
  // can be drawn over: the desktop's pixels or, where the display system
  // gives no way to read them, black, which the box then shows see-through.
  // 0 when nothing can be had.
  int (*box_read_desktop)(PlatformRect rect, uint8_t* rows);
  // Shows the box at the rectangle with these packed rows (pitch bytes
  // apart), or replaces what it shows; paced by the display's refresh. 1, or
  // 0 when it cannot be shown (it is then hidden).
  int (*box_show)(PlatformRect rect, const uint8_t* rows, int pitch);
  // Takes the box off the screen; the screen is then as it was.
  void (*box_hide)();
  // Where the box will show, in work-area coordinates; called on every pass.
  // A backend that sees the pointer only over its own surfaces watches the
  // pointer's arrival there while the box is hidden. Null where not needed.
  void (*box_place)(PlatformRect rect);
  // Sleeps until `due_in_ms` milliseconds have passed or, earlier, until the
  // display reports something the popup may care about (the pointer arrived,
  // moved or left, a button, a new work area). 1 when woken early, 0 at the
  // time. Null where the backend has no events to wait on.
  int (*wait_until_due)(uint32_t due_in_ms);
};

// --- services -----------------------------------------------------------------
uint32_t platform_tick_count();
int platform_counter_frequency(PlatformCount* out);
int platform_counter(PlatformCount* out);
void platform_sleep(uint32_t ms);
double platform_wall_seconds();
void platform_message_box(const char* title, const char* text);
int platform_display_open();
PlatformSurface* platform_surface_create();
int platform_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out);
int platform_surface_lock(PlatformSurface* surface, PlatformRect rect, PlatformLock* out);
void platform_surface_unlock(PlatformSurface* surface, uint8_t* address);
void platform_surface_release(PlatformSurface* surface);
void platform_work_area(PlatformRect* out);
void platform_pointer_position(int* x, int* y);
int platform_key_down(PlatformKey key);
void platform_exit(int code);
// The box services (see PlatformServices). Where the backend has none,
// box_read_desktop and box_show return 0, box_hide and box_place do nothing,
// and wait_until_due sleeps the whole time and returns 0.
int platform_box_read_desktop(PlatformRect rect, uint8_t* rows);
int platform_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
void platform_box_hide();
void platform_box_place(PlatformRect rect);
int platform_wait_until_due(uint32_t due_in_ms);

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
// wall clock 0, no message shown, no screen (surface creation fails until
// platform_sim_set_screen), pointer at (0, 0), no key down, no failures
// planned, checking on. Sleeping advances the tick count, the counter and
// the wall clock by the time slept.
void platform_sim_install();
void platform_sim_set_tick_count(uint32_t ticks);
void platform_sim_set_counter_frequency(uint64_t frequency, int available);
void platform_sim_set_counter(uint64_t count, int readable);
void platform_sim_set_wall_seconds(double seconds);

// The simulated screen: width x height pixels of 16, 24 or 32 bits, rows
// pitch bytes apart (pitch 0: exactly width * bytes per pixel; more leaves
// padding at each row's end). The memory is filled with a fixed pattern,
// padding included, and the work area becomes the whole screen. Returns 0
// and leaves no screen for a shape it cannot hold.
int platform_sim_set_screen(int width, int height, int bits_per_pixel, int pitch);
// The screen memory (pitch * height bytes) and its pitch; null without a screen.
uint8_t* platform_sim_screen();
int platform_sim_screen_pitch();
// The test changed the screen itself (another window painting, say): takes
// the screen as it is now as the state the next lock must find.
void platform_sim_desktop_changed();
void platform_sim_set_work_area(PlatformRect area);
void platform_sim_set_pointer(int x, int y);
void platform_sim_set_key(PlatformKey key, int down);

// Planned failures: the next `count` calls of the service fail (-1: every
// call until planned again with 0).
enum PlatformSimFailure {
  PLATFORM_SIM_FAIL_CREATE,
  PLATFORM_SIM_FAIL_DESCRIBE,
  PLATFORM_SIM_FAIL_LOCK,
  PLATFORM_SIM_FAILURE_COUNT,
};
void platform_sim_fail(PlatformSimFailure which, int count);
// As platform_sim_fail, after the next `successes` calls have succeeded.
void platform_sim_fail_after(PlatformSimFailure which, int successes, int count);

// Checking of screen writes, on by default. At every lock the screen must
// still be as it was at the previous unlock (nothing written while no lock
// was held); at every unlock everything outside the locked rectangle, the row
// padding and the fourth byte of every 32-bit pixel must be as they were at
// the lock. Misuse of the calls counts too: a lock while locked, an unlock
// or release that does not match, a surface left unreleased when the next is
// created. Each finding adds one violation and keeps the first one's
// description. Checking copies the whole screen twice a lock, so benchmarks
// turn it off.
void platform_sim_set_checking(int on);

// How many times each service was called since install, what was shown and
// asked for, and the violations found.
struct PlatformSimCalls {
  int tick_count;
  int counter_frequency;
  int counter;
  int sleep;
  uint64_t slept_ms;
  int message_box;
  char last_title[256];
  char last_text[1024];
  int display_open;
  int surface_create;
  int surface_release;
  int surface_lock;
  int surface_unlock;
  int surfaces_open;         // created and not yet released
  int locked;                // 1 between a lock and its unlock
  PlatformRect last_lock;    // the rectangle of the latest successful lock
  int exit_calls;
  int exit_code;             // of the latest exit_process; -1 before any
  int violations;
  char first_violation[256];
};
const PlatformSimCalls* platform_sim_calls();
