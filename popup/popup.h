// The popup: start-up and the main loop.
//
// While the pointer rests in the hot region of the chosen corner of the
// screen's work area (popup/plan.h), a box of popup_width x popup_height
// pixels is shown over every window with one clock reading
// (popup/readings.h). How the platform puts it on the screen (a window of
// its own, or written onto the screen and put back) is the platform's
// business: the popup reads the desktop under the box, shows the box's
// pixels there and hides it.
//
// Everything lives in one PopupLoop record: popup_startup fills it, and each
// popup_pass runs one pass of the loop over it, so a test can run passes one
// at a time on the simulated platform. popup_main is the program: start-up,
// then passes until the process ends.
//
// A pass runs one way, each step using only what the steps before gave:
//   1. the inputs: the clock, the settings when due (popup/settings.h), the
//      work area, the pointer;
//   2. the plan (popup/plan.h): the box, whether it shows, its reading, the
//      close strip; then the keys the plan names, and with them the close
//      box's suppression and the PHT export;
//   3. the desktop under the box, read when the box comes up at a place;
//   4. the drawing (popup/popup_draw.h): the reading over that desktop, on
//      the canvas;
//   5. the box shown, or hidden;
//   6. the effects (popup/effects.h): the PHT export and the settings
//      written back;
//   7. the wait: for input or the next due time when nothing is shown, and
//      with the box shown until its reading changes, where the platform
//      keeps the box on the screen.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/platform.h"
#include "popup/effects.h"
#include "popup/installation.h"
#include "popup/plan.h"
#include "popup/readings.h"
#include "popup/scale.h"
#include "popup/settings.h"

constexpr double PREFS_REFRESH_SECONDS = 10.0;
// With nothing shown the loop waits for the input to change until something
// is due: the settings refresh or the end of a suppression. Where the
// platform cannot wake on input it looks again after POLL_SLEEP_MS, the
// latest the box may come after the pointer arrives; a failed pass also
// sleeps that long. MAX_WAIT_MS bounds a wait whatever the clocks say.
constexpr uint32_t POLL_SLEEP_MS = 100;
constexpr uint32_t MAX_WAIT_MS = 60000;
// With the box shown where the platform keeps it on the screen
// (box_keeps_showing), a reading that stays the same for a while is not
// drawn again until it changes or input comes: the loop waits, up to
// SHOWN_LOOK_MS (so that the box is raised above a window that came over
// it, or follows a moved work area, within that), and only when the wait
// would last SHOWN_WAIT_AT_LEAST_MS or more (a reading that changes sooner
// is drawn each refresh, the show pacing the passes). After a wake by
// input it rests SHOWN_REST_MS first, so that a pointer moving over the box
// brings one pass a refresh.
constexpr uint32_t SHOWN_LOOK_MS = 1000;
constexpr uint32_t SHOWN_WAIT_AT_LEAST_MS = 34;
constexpr uint32_t SHOWN_REST_MS = 16;

// Exit codes: the screen's depth cannot be drawn on (after a message), no
// display could be opened (after a message), and the display offers no way
// to show the box (after a message). 3 is the platform's, for a display
// connection lost while running; 4, 6 and 7 are popup/installation.h's (no
// settings folder, already running, no font).
constexpr int POPUP_EXIT_DEPTH = 1;
constexpr int POPUP_EXIT_NO_DISPLAY = 2;
constexpr int POPUP_EXIT_NO_BOX_SURFACE = 5;

constexpr char POPUP_TITLE[] = "Vantelo";
constexpr char DEPTH_ERROR_TEXT[] = "Vantelo currently only works in 24/32-bit modes.";
constexpr char NO_DISPLAY_TEXT[] = "Vantelo cannot draw on this screen: no display could be opened.";
constexpr char NO_BOX_SURFACE_TEXT[] =
    "Vantelo cannot show its box on this desktop: the Wayland compositor does not offer the layer-shell "
    "protocol, or on GNOME its Shell extension is missing or refused it. Desktops with layer-shell: sway, "
    "Hyprland, KDE Plasma, Wayfire, river and other wlroots-based compositors; GNOME needs the extension "
    "vantelo@vantelo.org that the vantelo package installs. In an X11 session Vantelo draws on the X server "
    "instead.";

// What a pass did.
enum PopupPassKind {
  POPUP_PASS_RETRY,         // a platform call failed: slept, nothing changed on screen
  POPUP_PASS_HIDDEN,        // nothing to show: waited for input or the due time
  POPUP_PASS_APPEARING,     // read the desktop under the box, showed the box over it
  POPUP_PASS_SHOWING,       // showed the box drawn again
  POPUP_PASS_DISAPPEARING,  // hid the box
  POPUP_PASS_STOPPED,       // the display cannot be used: message shown, exit asked for
};

// The box between passes.
struct PopupOnScreen {
  // The box may be on the screen at `at`: hiding it is owed. A pass cut
  // short by a failed platform call keeps this as it was, so that the box
  // is neither drawn over a desktop never read nor left on the screen.
  bool on;
  PlatformRect at;   // where the box is or is coming up
  uint8_t* desktop;  // the desktop under `at`, width x height x 3 bytes, or null
};

struct PopupLoop {
  int popup_width;   // the metrics' width (POPUP_WIDTH at 100 %); the canvas's width
  int popup_height;  // the current font's largest glyph height + the metrics' margin; the canvas's height
  bool canvas_ready; // the canvas opened as popup_width x popup_height at 3 bytes
  PopupMetrics metrics;        // the box's sizes at the scale in effect (that of the font loaded)
  int desktop_scale_percent;   // the desktop's scale as last asked, with the settings; 0 unknown
  int scale_wanted;            // the scale the font was chosen for; 0 before the first pass
  int64_t scale_area_width;    // the work area's size it was chosen for
  int64_t scale_area_height;
  PopupSettings settings;
  double now;                 // SecondsClock at the top of the pass
  double next_prefs_refresh;  // prefs.txt is looked at when now passes this
  SettingsFileSeen prefs_seen;  // what the latest read of prefs.txt saw
  double last_input_wake;     // when input ended the latest hidden wait (0: it ended at its time)
  double suppressed_until;    // the close box keeps the popup away until then
  PopupPlan plan;             // this pass's plan
  PopupOnScreen screen;       // the box on the screen
  char reading_text[READING_TEXT_SIZE];  // the latest reading drawn
  PopupEffects effects;       // gathered during the pass, run at its end
  double boot_epoch;          // wall-clock seconds at which the tick count was zero
  int exit_code;              // -1 while running
};

// Start-up: loads font.dat as "normal", sizes the box from the font at 100 %,
// opens the 3-byte canvas, opens the display, computes boot_epoch and sets the start
// settings. The canvas stays open for the whole run. Without a display (the
// platform reports it) it shows NO_DISPLAY_TEXT, asks to end the process with
// POPUP_EXIT_NO_DISPLAY and sets exit_code to it; with a display that cannot
// show the box, the same with NO_BOX_SURFACE_TEXT and POPUP_EXIT_NO_BOX_SURFACE.
void popup_startup(PopupLoop* loop);

// One pass of the main loop. A pass that shows nothing ends by waiting
// popup_hidden_wait_ms for the input to change. While the box is not on
// screen, a pass whose wanted scale (popup/scale.h: the settings' or the
// desktop's, asked with every look at the settings) or work area size
// differs from those the font was chosen for chooses the font again,
// reloading it and reopening the canvas at the new size when it changes.
PopupPassKind popup_pass(PopupLoop* loop);

// How long a pass that showed nothing waits (milliseconds from loop->now):
// until the settings are due to be looked at or the close-box suppression
// ends, whichever comes first; no longer than POLL_SLEEP_MS when the wait
// cannot see input (wait_sees_input 0).
uint32_t popup_hidden_wait_ms(const PopupLoop* loop, int wait_sees_input);

// The program: prints usage and returns 0 for --help or --version; prints
// the box for a work area with --box (see vantelo.1); otherwise ignores its
// arguments, starts up and runs passes until a pass stops, and returns the
// exit code (on a real platform the process ends inside the pass).
int popup_main(int argc, char** argv);

// Frees what the loop holds and closes the canvas. The program never calls
// this; tests and benchmarks do between runs.
void popup_shutdown(PopupLoop* loop);

// The synopsis printed for --help and --version, pointing to the manual pages.
const char* popup_usage();
