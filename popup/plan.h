// The plan of a pass: where the box goes, what it shows and what the keys
// do, worked out from the settings, the pointer, the keys, the work area and
// the clock alone. Nothing here reads or writes the screen, a file or the
// platform, so every rule can be tested with tables of numbers.
//
// Keys are read only when they can matter: a first plan, made with no key
// down, names the keys it depends on (keys_wanted); the pass reads those
// and plans again with them. They matter only while the box is seen on the
// pass (it was on screen when the pass began, or comes up on it): the
// mouse buttons over the close strip, S over the PHT reading.
//
// Vocabulary:
//   corner       1-9 as on a numeric keypad: 7 8 9 along the top, 4 5 6
//                through the middle, 1 2 3 along the bottom.
//   hot region   where the pointer shows the popup: the box, run on to the
//                screen's edge on each side where the box touches the work
//                area's border (over a taskbar, say).
//   bands        the box split into equal vertical bands, one per reading,
//                mode 0 against the screen edge of the corner.
//   close strip  the box's rightmost columns, CLOSE_BOX_SIZE of them at
//                100 % and as many as the close box is wide: with the
//                pointer there the close box is drawn, and a button pressed
//                keeps the popup away for CLOSE_SUPPRESS_SECONDS.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "popup/settings.h"

// The box's sizes at 100 %; popup/scale.h gives them at other scales.
constexpr int POPUP_WIDTH = 150;
// Added to the font's largest glyph height for the box's height.
constexpr int POPUP_HEIGHT_MARGIN = 6;
// The close box: a square of this side at the box's top right, shown while
// the pointer is over the box's rightmost columns of the same count.
constexpr int CLOSE_BOX_SIZE = 9;
constexpr double CLOSE_SUPPRESS_SECONDS = 300.0;

// The rest between looks at a pointer that keeps moving (popup/popup.h): at
// most POINTER_REST_MS, as long as the pointer cannot reach the hot region
// meanwhile. POINTER_TOP_SPEED is the fastest the loop allows for, in screen
// pixels a millisecond at 100 %: a throw across a 1920-pixel screen in a
// third of a second. A pointer that comes faster, or a look that comes just
// as it arrives, shows the box up to ARRIVAL_ALLOWANCE_MS late: one refresh
// at 60 Hz.
constexpr uint32_t POINTER_REST_MS = 100;
constexpr double POINTER_TOP_SPEED = 6.0;
constexpr uint32_t ARRIVAL_ALLOWANCE_MS = 16;

// Keys and buttons the plan may depend on, as bits.
enum PopupKeyBits {
  POPUP_KEY_BUTTONS = 1,  // the left or the right mouse button
  POPUP_KEY_S = 2,
};

struct PopupPlanInput {
  const PopupSettings* settings;
  PlatformRect work_area;
  int pointer_x;
  int pointer_y;
  double now;               // seconds on the program's clock
  double suppressed_until;  // the close box keeps the popup away until then
  int box_width;
  int box_height;
  int close_strip_width;  // CLOSE_BOX_SIZE at 100 %
  bool box_on_screen;     // the box was on screen when the pass began
  int keys_down;          // PopupKeyBits of the keys down, of those read
  double pointer_speed;   // the fastest the pointer is taken to move, pixels a millisecond; 0: unknown
};

struct PopupPlan {
  PlatformRect box;       // empty when it could not be placed
  bool shown;             // the box is to be on screen after this pass
  int display_mode;       // the reading of the pointer's band (the nearest band's beyond the box)
  bool over_close_strip;  // the close box is to be drawn
  int keys_wanted;        // PopupKeyBits the plan depends on: read them and plan again
  double suppressed_until;  // the suppression after this pass: pushed on by a button in the close strip
  bool export_pht;        // S is down over the PHT reading: write the export
  uint32_t rest_ms;       // with the box hidden, the rest after a wake by input (popup_rest_ms)
};

PopupPlan popup_plan(const PopupPlanInput* input);

// --- the rules the plan is made of --------------------------------------------------
// The box for the corner inside the work area, in 32-bit unsigned arithmetic
// as the placement is defined; the result may lie off the screen when the
// work area is smaller than the box. Coordinates that do not fit an int
// give an empty rectangle.
PlatformRect popup_place_box(uint32_t corner, PlatformRect work_area, int width, int height);

// Whether the pointer is in the hot region of the box for the corner.
bool popup_in_hot_region(uint32_t corner, PlatformRect box, int px, int py);

// The DisplayMode for the pointer's column: equal bands from the corner's
// screen edge inward, mode 4 skipped when only PHT is enabled. A column
// beyond the box's edge takes the nearest band: the outermost beyond the
// outer edge (between a panel and the screen's edge), the innermost beyond
// the inner one.
int popup_display_mode(uint32_t corner, PlatformRect box, int px, bool tev_date_enabled, bool pht_enabled);

// How far the pointer is from the hot region, in pixels in a straight line;
// 0 inside it.
double popup_hot_region_distance(uint32_t corner, PlatformRect box, int px, int py);

// How long the loop, with the box hidden, may rest after a wake by input
// before it looks at the pointer again: the time the pointer needs to reach
// the hot region at `speed` pixels a millisecond, plus ARRIVAL_ALLOWANCE_MS,
// at most POINTER_REST_MS. POINTER_REST_MS where the box cannot show before
// the rest ends anyway (no box, a suppression still running at `now`) or
// the speed is unknown (0).
uint32_t popup_rest_ms(uint32_t corner, PlatformRect box, int px, int py, double speed, double now,
                       double suppressed_until);

// Whether the pointer is over the strip that reveals the close box: the
// box's rightmost strip_width columns.
bool popup_over_close_strip(PlatformRect box, int px, int py, int strip_width = CLOSE_BOX_SIZE);
