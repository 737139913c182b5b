// The platform layer: every service Vantelo takes from the operating system.
//
// Callers use the plain functions below. Each forwards through one record of
// function pointers, PlatformServices, filled by a backend:
//   - the native backend, installed by default: on Linux backend_linux.cpp
//     (clocks) with platform/x11/ (display, pointer, keys, message box)
//     or, in a Wayland session, platform/wayland/,
//     on Windows platform/windows/ (DirectDraw and the Win32 services);
//   - the simulated backend (backend_sim.cpp, platform/sim.h), whose clocks,
//     screen and failures a test sets. It lives in its own library,
//     vantelo_platform_sim, which tests and benchmarks link and the program
//     does not.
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
//   box window   a window of the backend's own that shows the popup box over
//                every other window, on backends that have one (X11). It
//                takes no input and never the focus, and the display system
//                repaints what lies beneath when it goes, so the screen is
//                never written to. Backends without one (Windows, the
//                simulated screen unless a test asks) leave the three box
//                services null, and the popup writes on the locked screen.
//   packed rows  pixels as blue, green, red, 3 bytes each, rows one after
//                the other; the pitch says how far apart they start.
//   watch        a backend that sees the pointer only over its own
//                surfaces (Wayland) watches the place the box would take
//                while it is hidden: the popup tells it that place on every
//                pass, before asking where the pointer is. Others leave
//                box_place null and see the pointer everywhere.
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

// The screen's size in pixels and its depth.
struct PlatformScreen {
  int width;
  int height;
  int bits_per_pixel;
};

// What showing the box came to.
enum PlatformShowResult {
  PLATFORM_SHOW_KEPT = -1,  // not shown; the screen is as it was before the call (a box shown before still shows)
  PLATFORM_SHOW_OFF = 0,    // not shown; nothing of the box is on the screen
  PLATFORM_SHOW_DONE = 1,   // shown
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

// What display_open returns when the display is there but cannot show the
// box.
constexpr int PLATFORM_DISPLAY_NO_BOX_SURFACE = 2;

struct PlatformServices {
  uint32_t (*tick_count)();
  int (*counter_frequency)(PlatformCount* out);  // 0 when there is no counter
  int (*counter)(PlatformCount* out);            // 0 when it cannot be read
  void (*sleep_ms)(uint32_t ms);
  double (*wall_seconds)();
  // Shows a modal error message; blocks until the user closes it.
  void (*message_box)(const char* title, const char* text);
  // Opens the display connection; 1, or 0 when there is no display (then
  // every surface creation fails), or PLATFORM_DISPLAY_NO_BOX_SURFACE when
  // there is one but it offers no way to show the box (a Wayland compositor
  // without the layer-shell protocol). A backend may note the cause for a
  // developer (standard error, the debugger's output) but neither tells the
  // user nor ends the process: the program decides what follows.
  int (*display_open)();
  // The primary surface (the whole screen), or null when it cannot be had.
  PlatformSurface* (*surface_create)();
  int (*surface_describe)(PlatformSurface* surface, PlatformSurfaceDesc* out);  // 1 or 0
  // Locks the rectangle, waiting while the screen is busy. 1 or 0. Null,
  // with surface_unlock, on a backend with a box window, whose screen is
  // never written (then platform_surface_lock fails).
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
  // The box window; all three null on a backend without one. The rectangle
  // must lie wholly on the screen.
  // Reads what the screen shows in the rectangle into packed rows (width * 3
  // bytes apart): the desktop the box is about to cover. Made before the box
  // is shown at a new place, while the box window is elsewhere or hidden.
  // 1, or 0 when it cannot be read.
  int (*box_read_desktop)(PlatformRect rect, uint8_t* rows);
  // Shows the packed rows (pitch bytes apart) in the box window over the
  // rectangle: moves it there, maps it above every window, and raises it
  // again when another window has come above it since the last call. Paced
  // to the display: a call waits until one refresh period has passed since
  // the previous one. 1, or 0 when it cannot be shown (then it is hidden).
  int (*box_show)(PlatformRect rect, const uint8_t* rows, int pitch);
  // Takes the box window off the screen; what lay beneath is repainted by
  // the display system. Nothing happens when it is not shown.
  void (*box_hide)();
  // Where the box would show (a rectangle of the work area, possibly
  // empty), told on every pass before pointer_position. A backend that sees
  // the pointer only over its own surfaces watches that place while the box
  // is hidden, so that pointer_position reports a pointer arriving there.
  // Cheap when the place is the same as last time. Null where the pointer is
  // seen everywhere.
  void (*box_place)(PlatformRect rect);
  // Waits until `due_in_ms` milliseconds have passed or, earlier, until the
  // input changes: the pointer moved, a button or key went down or up. 1
  // when woken by input, 0 at the due time. The first `rest_ms` (at most
  // `due_in_ms`) are rested whatever comes: input during them ends the wait
  // at their end, as one wake, so that input that keeps coming costs one
  // wake a rest. Input that came before the latest pointer_position call
  // does not count: that call saw its result. While the pointer was moving
  // at the latest call, a backend may end the wait with 1 on any other news
  // from the display system, to leave reading it to the next
  // pointer_position call. `then_ms` says how long after the due time the
  // wait after this one will be due if this one lasts to its due time: a
  // backend that sets up its next wait ahead (X11's idle counters) takes it
  // as a hint. Null where the backend has no input to wait on.
  int (*wait_until_due)(uint32_t rest_ms, uint32_t due_in_ms, uint32_t then_ms);
  // 1 when wait_until_due ends early on input, 0 where a wait can only
  // sleep, so that a caller that must notice the pointer has to come back
  // as often as it wants to look. Null counts as 0.
  int (*wait_sees_input)();
  // The scale the desktop asks of what it shows, in percent of a 96-dpi
  // screen (200 on a desktop set to twice the size), as it stands at the
  // call (a backend told of changes may keep it between them); 0 when it
  // says none. Works before display_open too. Null counts
  // as 0.
  int (*desktop_scale_percent)();
};

// --- services -----------------------------------------------------------------
uint32_t platform_tick_count();
int platform_counter_frequency(PlatformCount* out);
int platform_counter(PlatformCount* out);
void platform_sleep(uint32_t ms);
double platform_wall_seconds();
void platform_message_box(const char* title, const char* text);
int platform_display_open();
// The screen's size and depth; 1, or 0 when they cannot be had.
int platform_screen_describe(PlatformScreen* out);
void platform_work_area(PlatformRect* out);
void platform_pointer_position(int* x, int* y);
int platform_key_down(PlatformKey key);
void platform_exit(int code);
// The box: the desktop under a rectangle read (1, or 0 when it cannot be
// read), the box's pixels shown there (packed rows, pitch bytes apart), the
// box taken away (1, or 0 when it could not be: it still shows, and hiding
// is still owed). The rectangle lies wholly on the screen. The desktop is
// read before the box is first shown at a rectangle, and is what lies
// beneath the box, wherever the box shows. Where the backend has a window
// for the box the calls go to it; otherwise the box is written onto the
// screen and put back (platform/save_under.h).
int platform_box_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult platform_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
int platform_box_hide();
// Where the box would show, told before the pointer is asked for: a backend
// that sees the pointer only over its own surfaces watches that place. Does
// nothing elsewhere.
void platform_watch_place(PlatformRect rect);
// Waits until due_in_ms have passed or, earlier, the input changes (see
// wait_until_due); the first rest_ms are rested whatever comes. Where the
// backend cannot wait on input this sleeps the whole time and returns 0.
int platform_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms);
int platform_wait_sees_input();
// The desktop's scale in percent; 0 when unknown (the popup then takes 100).
int platform_desktop_scale_percent();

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
// Dots per inch as a percent of 96 dpi, rounded to the nearest (half up):
// 96 gives 100, 120 gives 125, 192 gives 200. 0, meaning the desktop states
// no scale, for anything not a number from above 0 to below a million.
int platform_dpi_percent(double dpi);
