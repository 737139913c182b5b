// The popup: start-up and the main loop.
//
// While the pointer rests in the hot region of the chosen corner of the
// screen's work area, a box of popup_width x popup_height pixels is shown
// with one clock reading (popup/readings.h). The pixels under the box are
// saved on the pass where it comes up; every pass starts from the saved
// image, draws the reading onto the canvas and copies the canvas out. Where
// the platform has a box window (X11), the canvas goes into that window and
// hiding the box takes the window away, so the screen is only ever read;
// elsewhere (Windows) the canvas is written onto the locked screen and the
// saved pixels are written back on the pass where the box goes.
//
// Everything lives in one PopupLoop record: popup_startup fills it, and each
// popup_pass runs one pass of the loop over it, so a test can run passes one
// at a time on the simulated platform. popup_main is the program: start-up,
// then passes until the process ends.
//
// Vocabulary:
//   corner       1-9 as on a numeric keypad: 7 8 9 along the top, 4 5 6
//                through the middle, 1 2 3 along the bottom.
//   hot region   where the pointer shows the popup: the box, run on to the
//                screen's edge on each side where the box touches the work
//                area's border (over a taskbar, say).
//   on screen    the box is shown and saved_background holds what it
//                covers; saved_rect is the rectangle those pixels came from.
//   bands        the box split into equal vertical bands, one per reading,
//                mode 0 against the screen edge of the corner.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "popup/readings.h"

constexpr int POPUP_WIDTH = 150;
// Added to the font's largest glyph height for the box's height.
constexpr int POPUP_HEIGHT_MARGIN = 6;
constexpr double PREFS_REFRESH_SECONDS = 10.0;
constexpr double CLOSE_SUPPRESS_SECONDS = 300.0;
constexpr uint32_t POLL_SLEEP_MS = 100;
// The close box: a square of this side at the box's top right, shown while
// the pointer is over the box's rightmost columns of the same count.
constexpr int CLOSE_BOX_SIZE = 9;

// Exit code when there is no display to draw on (1 is the depth error's).
constexpr int POPUP_EXIT_NO_DISPLAY = 2;

constexpr char FONT_FILE_NAME[] = "font.dat";
constexpr char POPUP_TITLE[] = "Vantelo";
constexpr char DEPTH_ERROR_CAPTION[] = "Error";
constexpr char DEPTH_ERROR_TEXT[] = "Vantelo currently only works in 24/32-bit modes.";

enum class BlendStyle {
  Plain,     // the text once, in the chosen paint mode
  Bordered,  // darkened in the background colour around, lightened on top
  Boxed,     // a filled, framed box with the text drawn solid
};

// The settings taken from prefs.txt at each refresh. Until a refresh finds
// the file they hold the defaults a refresh would write: text 80FFC0 on
// 000000, Plain with Lighten, corner 3, both optional readings off.
struct PopupSettings {
  uint32_t text_colour;        // 0xRRGGBB
  uint32_t background_colour;  // 0xRRGGBB
  BlendStyle blend_style;
  int paint_mode;              // a PaintMode, used by Plain
  uint32_t corner;             // 1-9; other values in the file are ignored
  bool tev_date_enabled;
  bool pht_enabled;
};

// What a pass did.
enum PopupPassKind {
  POPUP_PASS_RETRY,         // a platform call failed: slept, nothing changed on screen
  POPUP_PASS_HIDDEN,        // nothing to show: slept
  POPUP_PASS_APPEARING,     // saved the screen under the box, drew the box
  POPUP_PASS_SHOWING,       // drew the box again
  POPUP_PASS_DISAPPEARING,  // drew, then put the saved pixels back
  POPUP_PASS_STOPPED,       // the display cannot be used: message shown, exit asked for
};

struct PopupLoop {
  int popup_width;   // POPUP_WIDTH; the canvas's width
  int popup_height;  // the current font's largest glyph height + 6; the canvas's height
  bool canvas_ready; // the canvas opened as popup_width x popup_height at 3 bytes
  PopupSettings settings;
  double now;                 // SecondsClock at the top of the pass
  double next_prefs_refresh;  // prefs.txt is read when now passes this
  double suppressed_until;    // the close box keeps the popup away until then
  bool shown;                 // the popup is to be on screen after this pass
  // Whether it was on screen when the pass began. This follows
  // saved_background rather than the previous pass's wish, so that a pass
  // cut short by a failed lock neither draws over unsaved pixels nor loses
  // the pixels it still has to put back.
  bool was_shown;
  uint8_t* saved_background;  // popup_width x popup_height x 3 bytes, or null
  PlatformRect saved_rect;    // where saved_background came from
  PlatformRect box;           // the box placed on this pass
  int display_mode;           // chosen on the latest drawing pass
  char reading_text[READING_TEXT_SIZE];
  double boot_epoch;          // wall-clock seconds at which the tick count was zero
  int exit_code;              // -1 while running
};

// Start-up: loads font.dat as "normal", sizes the box from the font, opens the
// 3-byte canvas, opens the display, computes boot_epoch and sets the start
// settings. The canvas stays open for the whole run. Without a display (the
// platform has said why) it asks to end the process with
// POPUP_EXIT_NO_DISPLAY and sets exit_code to it.
void popup_startup(PopupLoop* loop);

// One pass of the main loop.
PopupPassKind popup_pass(PopupLoop* loop);

// The program: prints usage and returns 0 for --help or --version; otherwise
// ignores its arguments, starts up and runs passes until a pass stops, and
// returns the exit code (on a real platform the process ends inside the pass).
int popup_main(int argc, char** argv);

// Frees what the loop holds and closes the canvas. The program never calls
// this; tests and benchmarks do between runs.
void popup_shutdown(PopupLoop* loop);

// --- pieces of a pass, open for tests -------------------------------------------
// Reads prefs.txt and, when it held any entry, adds the missing defaults,
// takes the settings from it and writes it back.
void popup_refresh_prefs(PopupSettings* settings);

// The box for the corner inside the work area, in 32-bit unsigned arithmetic
// as the placement is defined; the result may lie off the screen when the
// work area is smaller than the box. Coordinates that do not fit an int
// give an empty rectangle.
PlatformRect popup_place_box(uint32_t corner, PlatformRect work_area, int width, int height);

// Whether the pointer is in the hot region of the box for the corner.
bool popup_in_hot_region(uint32_t corner, PlatformRect box, int px, int py);

// The DisplayMode for the pointer's column: equal bands from the corner's
// screen edge inward, mode 4 skipped when only PHT is enabled; negative
// beyond the box's outer edge by more than one band.
int popup_display_mode(uint32_t corner, PlatformRect box, int px, bool tev_date_enabled, bool pht_enabled);

// Whether the pointer is over the strip that reveals the close box.
bool popup_over_close_strip(PlatformRect box, int px, int py);

// The usage text printed for --help and --version.
const char* popup_usage();
