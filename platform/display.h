// The display: what the popup asks of the screen, said as what it wants,
// not how a backend gets it. The screen's size and depth, the work area,
// the desktop read under a rectangle, these pixels shown there, the box
// hidden, a place watched for the pointer, the pointer and the keys, a wait
// for input until a due time, the desktop's scale, and a message box. Only
// the popup uses it; it lives in its own library, vantelo_display, with the
// native backends:
//   - on Linux display_linux.cpp: an X server (platform/x11/) or, in a
//     Wayland session, a Wayland compositor (platform/wayland/);
//   - on Windows platform/windows/: DirectDraw and the Win32 services;
//   - the simulated backend (backend_sim.cpp, platform/sim.h), in
//     vantelo_platform_sim.
// How a backend shows the box is its own business. X11 and Wayland have a
// window (a surface) of their own for it; Windows and the simulated screen
// write the box onto the screen and put back what was there
// (platform/save_under.h). Backend-specific hints (X11's latches in its
// wait) stay inside the backend.
//
// Vocabulary:
//   display      the connection to the screen, opened once at start-up.
//   work area    the part of a monitor's screen not covered by taskbars, in
//                screen pixels, right and bottom exclusive: the primary
//                monitor's, or the one the pointer is on (monitor_choose).
//   packed rows  pixels as blue, green, red, 3 bytes each, rows one after
//                the other; the pitch says how far apart they start.
//   the box      what the popup shows over every window. It takes no input
//                and never the focus; when it goes, what lay beneath shows
//                again.
//   watch        a backend that sees the pointer only over its own
//                surfaces (Wayland) watches the place the box would take
//                while it is hidden: the popup tells it that place on every
//                pass, before asking where the pointer is. Others leave
//                watch_place null and see the pointer everywhere.
#pragma once

#include <cstdint>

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

// Which monitor's work area the box keeps to.
enum PlatformMonitor {
  PLATFORM_MONITOR_PRIMARY = 0,  // the primary monitor's, whatever the pointer does
  PLATFORM_MONITOR_POINTER = 1,  // the monitor the pointer is on
};

// Keys and buttons that key_down can be asked about.
enum PlatformKey {
  PLATFORM_KEY_LEFT_BUTTON = 1,
  PLATFORM_KEY_RIGHT_BUTTON = 2,
  PLATFORM_KEY_S = 83,
};

// What display_open returns when the display is there but cannot show the
// box.
constexpr int PLATFORM_DISPLAY_NO_BOX_SURFACE = 2;

struct PlatformDisplay {
  // Opens the display connection; 1, or 0 when there is no display (then
  // the screen cannot be described), or PLATFORM_DISPLAY_NO_BOX_SURFACE when
  // there is one but it offers no way to show the box (a Wayland compositor
  // without the layer-shell protocol). A backend may note the cause for a
  // developer (standard error, the debugger's output) but neither tells the
  // user nor ends the process: the program decides what follows.
  int (*display_open)();
  // Shows a modal error message; blocks until the user closes it.
  void (*message_box)(const char* title, const char* text);
  // The screen's size and depth as they stand; 1, or 0 when they cannot be
  // had.
  int (*screen_describe)(PlatformScreen* out);
  // Which monitor work_area gives the work area of, told on every pass
  // before work_area; cheap when it is the same as last time. Until told,
  // PLATFORM_MONITOR_PRIMARY. Null where the backend knows the primary
  // monitor's work area only: work_area then gives that one whatever is
  // chosen.
  void (*monitor_choose)(PlatformMonitor monitor);
  // The chosen monitor's work area: the primary's or, with
  // PLATFORM_MONITOR_POINTER, that of the monitor the pointer is on as it is
  // called (the primary's when the pointer is on none of them). With the
  // pointer's monitor, the pointer_position call after it reports the
  // pointer that work area was chosen for, where the backend can.
  void (*work_area)(PlatformRect* out);
  void (*pointer_position)(int* x, int* y);
  // 1 while the key or button is down at this moment.
  int (*key_down)(PlatformKey key);
  // The box. Each rectangle lies wholly on the screen.
  // Reads what lies on the desktop in the rectangle into packed rows (width
  // * 3 bytes apart): never the box itself, wherever it shows. Made before
  // the box is first shown at a rectangle. 1, or 0 when it cannot be read.
  int (*box_read_desktop)(PlatformRect rect, uint8_t* rows);
  // Shows the packed rows (pitch bytes apart) as the box over the rectangle
  // last read, above every window, moving the box there from wherever it
  // was; raised again when another window has come above it since the last
  // call. A backend may pace it to the display's refresh.
  PlatformShowResult (*box_show)(PlatformRect rect, const uint8_t* rows, int pitch);
  // Takes the box off the screen; what lies beneath shows again. 1, or 0
  // when it could not be taken away (it still shows: hiding is still owed).
  // Nothing happens when it is not shown.
  int (*box_hide)();
  // Where the box would show (a rectangle of the work area, possibly
  // empty), told on every pass before pointer_position. A backend that sees
  // the pointer only over its own surfaces watches that place while the box
  // is hidden, so that pointer_position reports a pointer arriving there.
  // Cheap when the place is the same as last time. Null where the pointer is
  // seen everywhere.
  void (*watch_place)(PlatformRect rect);
  // Waits until `due_in_ms` milliseconds have passed or, earlier, until the
  // input changes: the pointer moved, a button or key went down or up. 1
  // when woken by input, 0 at the due time. The first `rest_ms` (at most
  // `due_in_ms`) are rested whatever comes: input during them ends the wait
  // at their end, as one wake, so that input that keeps coming costs one
  // wake a rest. Input that came before the latest pointer_position call
  // does not count: that call saw its result. While the pointer was moving
  // at the latest call, a backend may end the wait with 1 on any other news
  // from the display system, to leave reading it to the next
  // pointer_position call. Null where the backend has no input to wait on.
  int (*wait_until_due)(uint32_t rest_ms, uint32_t due_in_ms);
  // 1 when wait_until_due ends early on input, 0 where a wait can only
  // sleep, so that a caller that must notice the pointer has to come back
  // as often as it wants to look. Null counts as 0.
  int (*wait_sees_input)();
  // The scale the desktop asks of what it shows, in percent of a 96-dpi
  // screen (200 on a desktop set to twice the size), as it stands at the
  // call (a backend told of changes may keep it between them); 0 when it
  // says none. Works before display_open too. Null counts as 0.
  int (*desktop_scale_percent)();
  // 1 when a box shown stays on the screen as shown, whatever happens
  // around it, until it is shown again or hidden (a window of its own that
  // the backend raises and moves as need be when shown), so that the popup
  // need show it again only when its pixels change; 0 where it must be
  // shown again to stay (written onto the screen). Null counts as 0.
  int (*box_keeps_showing)();
};

// --- services -----------------------------------------------------------------
int platform_display_open();
void platform_message_box(const char* title, const char* text);
int platform_screen_describe(PlatformScreen* out);
// Does nothing where the backend has no monitor_choose.
void platform_monitor_choose(PlatformMonitor monitor);
void platform_work_area(PlatformRect* out);
void platform_pointer_position(int* x, int* y);
int platform_key_down(PlatformKey key);
int platform_box_read_desktop(PlatformRect rect, uint8_t* rows);
PlatformShowResult platform_box_show(PlatformRect rect, const uint8_t* rows, int pitch);
int platform_box_hide();
// Does nothing where the backend has no watch_place.
void platform_watch_place(PlatformRect rect);
// Where the backend has no wait_until_due, this sleeps the whole time (the
// system's sleep) and returns 0.
int platform_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms);
int platform_wait_sees_input();
// The desktop's scale in percent; 0 when unknown (the popup then takes 100).
int platform_desktop_scale_percent();
int platform_box_keeps_showing();

// --- backend selection ---------------------------------------------------------
// The record in use; the native backend until something else is installed.
const PlatformDisplay* platform_display();
// Installs a backend; a null record restores the native one.
void platform_install_display(const PlatformDisplay* display);
const PlatformDisplay* platform_native_display();

// --- for backends -----------------------------------------------------------------
// Dots per inch as a percent of 96 dpi, rounded to the nearest (half up):
// 96 gives 100, 120 gives 125, 192 gives 200. 0, meaning the desktop states
// no scale, for anything not a number from above 0 to below a million.
int platform_dpi_percent(double dpi);
