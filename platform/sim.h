// The simulated backend: clocks, screen, pointer, keys and failures under a
// test's control, with a watch on every write to the screen. Tests and
// benchmarks link it (library vantelo_platform_sim); the program does not.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/save_under.h"

// platform_sim_install() resets the simulated state and installs it, both
// the system services and the display:
// tick count 0, counter frequency 1,000,000 with count 0, both succeeding,
// wall clock 0, no message shown, no screen (surface creation fails until
// platform_sim_set_screen), pointer at (0, 0), no key down, no failures
// planned, checking on, waits that see input, no input pending and no move
// planned, no desktop scale, one monitor (the primary chosen), nothing held by the save-under. Sleeping advances the tick count, the counter and the wall clock
// by the time slept; so does waiting, by the time waited.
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
// The simulated screen's surface calls, checked as described below: what
// the save-under shows the box through unless box-window mode is on.
const SaveUnderScreen* platform_sim_locked_screen();
// The screen memory (pitch * height bytes) and its pitch; null without a screen.
uint8_t* platform_sim_screen();
int platform_sim_screen_pitch();
// The test changed the screen itself (another window painting, say): takes
// the screen as it is now as the state the next lock must find.
void platform_sim_desktop_changed();
void platform_sim_set_work_area(PlatformRect area);
// Another monitor of the screen, with its work area (up to 4, none after
// platform_sim_install). The work area set above is the primary monitor's;
// with PLATFORM_MONITOR_POINTER chosen, work_area gives the work area of
// the first added monitor the pointer is on, else the primary's. The
// pointer is reported where it is, on whichever monitor. 0 when full.
int platform_sim_add_monitor(PlatformRect monitor, PlatformRect work_area);
// Input: a pointer that moves or a key that changes state is input the next
// wait ends on at once, unless a pointer query comes first (the query saw it).
void platform_sim_set_pointer(int x, int y);
void platform_sim_set_key(PlatformKey key, int down);
// Plans the pointer to go to (x, y) after_ms milliseconds into the coming
// waits (counted across them). A wait that reaches that moment moves it; as
// input (as_input 1) the wait ends there and reports input, otherwise it goes
// on to its due time.
void platform_sim_plan_pointer_move(uint32_t after_ms, int x, int y, int as_input);
// 0: the waits cannot see input (as on a backend that only sleeps): every
// wait lasts to its due time and wait_sees_input says 0. 1 again by default.
void platform_sim_set_waits_see_input(int on);
// What box_keeps_showing says: 0 by default.
void platform_sim_set_box_keeps_showing(int on);
// What desktop_scale_percent reports (0: the desktop says no scale).
void platform_sim_set_desktop_scale_percent(int percent);

// Planned failures: the next `count` calls of the service fail (-1: every
// call until planned again with 0).
enum PlatformSimFailure {
  PLATFORM_SIM_FAIL_CREATE,
  PLATFORM_SIM_FAIL_DESCRIBE,
  PLATFORM_SIM_FAIL_LOCK,
  PLATFORM_SIM_FAIL_BOX_READ,
  PLATFORM_SIM_FAIL_BOX_SHOW,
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

// Box-window mode, off after platform_sim_install: the box services are a
// window's (watch_place too, recorded in the calls) and the screen is never
// locked, as on a backend whose box has a window. Otherwise the box is
// written onto the screen through the save-under. The window is a layer over the screen
// memory, which stays the desktop; platform_sim_seen_pixel gives what the
// screen shows. The order a real window needs is checked: the box is shown
// only at a rectangle whose desktop was read since it was last hidden (the
// desktop is read before the first drawing there, and a hidden box's pixels
// are never shown again), hidden only while shown (once per showing), and
// never shown outside the screen. A failed show leaves it hidden.
void platform_sim_use_box_window(int on);
// 0xRRGGBB of what the screen shows at (x, y): the box window's pixel where
// it is shown, else the screen memory's (its two bytes on a 16-bit screen);
// -1 off the screen.
int platform_sim_seen_pixel(int x, int y);

// How many times each service was called since install, what was shown and
// asked for, and the violations found.
struct PlatformSimCalls {
  int tick_count;
  int counter_frequency;
  int counter;
  int sleep;
  uint64_t slept_ms;
  int waits;                 // wait_until_due calls
  int rests;                 // of them, those that began with a rest
  uint64_t waited_ms;
  uint32_t last_wait_ms;     // the due time asked for by the latest wait
  uint32_t last_rest_ms;     // and its rest
  int waits_ended_by_input;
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
  int box_reads;             // box-window mode: desktop reads, shows and hides
  int box_shows;
  int box_hides;
  int box_shown;             // 1 while the box window is shown
  PlatformRect box_rect;     // where it is, or was last
  int watches;               // box-window mode: watch_place calls
  PlatformRect watched_rect; // the latest place told
  int pointer_queries;       // pointer_position calls
  PlatformRect watched_at_pointer_query;  // watched_rect when the pointer was last asked for
  int violations;
  char first_violation[256];
};
const PlatformSimCalls* platform_sim_calls();
