// The plan of a pass: where the box goes, where the pointer shows it, which
// band it is over, whether the close strip is under it.
#include <gtest/gtest.h>

#include <string>

#include "popup/plan.h"

namespace {

const int W = POPUP_WIDTH;
const int H = 20;

TEST(Placement, AllNineCornersInTheWorkArea) {
  // Spans of 851 x 681 pixels around the box: the centred places drop the
  // remainder of the halving.
  const PlatformRect work = {10, 20, 10 + W + 851, 20 + H + 681};
  struct Case {
    uint32_t corner;
    int x0;
    int y0;
  } cases[] = {
      {7, 10, 20},  {8, 435, 20},  {9, 861, 20},  {4, 10, 360}, {5, 435, 360},
      {6, 861, 360}, {1, 10, 701}, {2, 435, 701}, {3, 861, 701},
  };
  for (const Case& c : cases) {
    PlatformRect box = popup_place_box(c.corner, work, W, H);
    EXPECT_EQ(box.left, c.x0) << "corner " << c.corner;
    EXPECT_EQ(box.top, c.y0) << "corner " << c.corner;
    EXPECT_EQ(box.right, c.x0 + W) << "corner " << c.corner;
    EXPECT_EQ(box.bottom, c.y0 + H) << "corner " << c.corner;
  }
}

TEST(Placement, WorkAreaNarrowerThanTheBoxWrapsAsUnsigned) {
  // 100 pixels wide: the span is -50 as a 32-bit unsigned number. The left
  // column still starts at the work area's left; the others land near 2^31,
  // far off the screen, or where the box's right edge would pass the range
  // of int, which gives an empty box.
  const PlatformRect work = {0, 0, 100, 300};
  PlatformRect left = popup_place_box(7, work, W, H);
  EXPECT_EQ(left.left, 0);
  EXPECT_EQ(left.right, W);
  for (uint32_t corner : {8u, 9u}) {
    PlatformRect box = popup_place_box(corner, work, W, H);
    EXPECT_EQ(box.right - box.left, 0) << corner;
  }
  const PlatformRect shifted = {-300, 0, -200, 300};
  EXPECT_EQ(popup_place_box(9, shifted, W, H).left, int32_t(0x80000000u - 350u));
}

// Probes around the box: inside, one pixel beyond each side.
std::string hot_probes(uint32_t corner, PlatformRect box) {
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  const int probes[][2] = {
      {cx, cy},
      {box.left, box.top},
      {box.right - 1, box.bottom - 1},
      {box.left - 1, cy},
      {box.right, cy},
      {cx, box.top - 1},
      {cx, box.bottom},
  };
  std::string marks;
  for (const auto& p : probes) marks += popup_in_hot_region(corner, box, p[0], p[1]) ? 'Y' : '.';
  return marks;
}

TEST(HotRegion, SidesOnTheWorkAreaBorderRunOnToTheScreenEdge) {
  // Columns: inside, top-left pixel, bottom-right pixel, then beyond the
  // left, right, top and bottom sides.
  const PlatformRect box = {400, 300, 400 + W, 300 + H};
  struct Case {
    uint32_t corner;
    const char* marks;
  } cases[] = {
      {7, "YYYY.Y."}, {8, "YYY..Y."}, {9, "YYY.YY."}, {4, "YYYY..."}, {5, "YYY...."},
      {6, "YYY.Y.."}, {1, "YYYY..Y"}, {2, "YYY...Y"}, {3, "YYY.Y.Y"},
  };
  for (const Case& c : cases) EXPECT_EQ(hot_probes(c.corner, box), c.marks) << "corner " << c.corner;
}

TEST(HotRegion, FarOverATaskbarBesideTheBox) {
  // Corner 3 above a bottom taskbar and beside a right one: the pointer
  // anywhere below and to the right shows the popup.
  const PlatformRect box = {1000, 700, 1000 + W, 700 + H};
  EXPECT_TRUE(popup_in_hot_region(3, box, 1000 + W + 60, 700 + H + 39));
  EXPECT_FALSE(popup_in_hot_region(3, box, 999, 700 + H + 39));
  // Corner 2: below the box, only within its columns.
  EXPECT_TRUE(popup_in_hot_region(2, box, 1000, 760));
  EXPECT_FALSE(popup_in_hot_region(2, box, 1000 + W, 760));
}

TEST(Bands, ModesAcrossTheBox) {
  const PlatformRect box = {400, 300, 400 + W, 300 + H};
  struct Case {
    const char* name;
    uint32_t corner;
    bool tev;
    bool pht;
    int d;  // columns in from the corner's screen edge
    int mode;
  } cases[] = {
      {"four bands: outermost column", 9, false, false, 0, 0},
      {"four bands: innermost column", 9, false, false, 149, 3},
      {"four bands: last column of band 0 (37.5 wide)", 3, false, false, 37, 0},
      {"four bands: first column of band 1", 3, false, false, 38, 1},
      {"left column counts from the left", 7, false, false, 0, 0},
      {"left column innermost", 1, false, false, 149, 3},
      {"centre counts from the right", 8, false, false, 149, 3},
      {"PHT only: band 3 ends at 119", 3, false, true, 119, 3},
      {"PHT only: innermost band skips Tev date", 3, false, true, 120, 5},
      {"PHT only: innermost column", 3, false, true, 149, 5},
      {"Tev date only: innermost band", 3, true, false, 120, 4},
      {"both: band 4 ends at 124", 3, true, true, 124, 4},
      {"both: innermost band", 3, true, true, 125, 5},
      // Beyond the box's edges the nearest band's reading.
      {"beyond the outer edge, within one band", 3, false, false, -37, 0},
      {"beyond the outer edge, further", 3, false, false, -38, 0},
      {"left column beyond the outer edge", 7, false, false, -38, 0},
      {"far beyond the outer edge", 9, false, true, -200, 0},
      {"the width of the screen beyond", 1, true, true, -2147483000, 0},
      {"beyond the inner edge", 9, false, false, 150, 3},
      {"PHT only, beyond the inner edge", 3, false, true, 400, 5},
      {"both, beyond the inner edge", 7, true, true, 151, 5},
  };
  for (const Case& c : cases) {
    const int px = c.corner % 3 == 1 ? box.left + c.d : box.right - 1 - c.d;
    EXPECT_EQ(popup_display_mode(c.corner, box, px, c.tev, c.pht), c.mode) << c.name;
  }
}

TEST(CloseStrip, RightmostNineColumnsOverTheFullHeight) {
  const PlatformRect box = {400, 300, 400 + W, 300 + H};
  EXPECT_TRUE(popup_over_close_strip(box, box.right - 9, box.top));
  EXPECT_TRUE(popup_over_close_strip(box, box.right - 1, box.bottom - 1));
  EXPECT_FALSE(popup_over_close_strip(box, box.right - 10, box.top));
  EXPECT_FALSE(popup_over_close_strip(box, box.right, box.top));
  EXPECT_FALSE(popup_over_close_strip(box, box.right - 1, box.top - 1));
  EXPECT_FALSE(popup_over_close_strip(box, box.right - 1, box.bottom));
}

// The whole plan from its inputs: a 400 x 260 work area (a 40-pixel
// taskbar under it), a box of 150 x 20, the clock at 100 s.
TEST(Plan, FromSettingsPointerWorkAreaAndClock) {
  struct Case {
    const char* name;
    uint32_t corner;
    bool pht;
    int px, py;
    double suppressed_until;
    PlatformRect box;
    bool shown;
    int mode;
    bool close_strip;
  } cases[] = {
      {"corner 3, over the outermost band", 3, false, 399, 250, 0, {250, 240, 400, 260}, true, 0, true},
      {"corner 3, over the taskbar below", 3, false, 399, 299, 0, {250, 240, 400, 260}, true, 0, false},
      {"corner 3, innermost band, PHT offered", 3, true, 250, 245, 0, {250, 240, 400, 260}, true, 5, false},
      {"corner 3, one pixel left of the box", 3, false, 249, 250, 0, {250, 240, 400, 260}, false, 3, false},
      {"corner 3, the close strip's first column", 3, false, 391, 240, 0, {250, 240, 400, 260}, true, 0, true},
      {"corner 3, left of the close strip", 3, false, 390, 240, 0, {250, 240, 400, 260}, true, 0, false},
      {"corner 3, suppressed until later", 3, false, 399, 250, 100.5, {250, 240, 400, 260}, false, 0, true},
      {"corner 3, suppression just run out", 3, false, 399, 250, 100.0, {250, 240, 400, 260}, true, 0, true},
      {"corner 7, top left", 7, false, 0, 0, 0, {0, 0, 150, 20}, true, 0, false},
      {"corner 5, the middle", 5, true, 200, 130, 0, {125, 120, 275, 140}, true, 2, false},
      {"corner 5, pointer above the box", 5, true, 200, 119, 0, {125, 120, 275, 140}, false, 2, false},
  };
  for (const Case& c : cases) {
    PopupSettings settings = settings_start();
    settings.corner = c.corner;
    settings.pht_enabled = c.pht;
    const PopupPlanInput input = {&settings, {0, 0, 400, 260}, c.px, c.py, 100.0, c.suppressed_until, W, H, CLOSE_BOX_SIZE, false, 0, 0.0};
    const PopupPlan plan = popup_plan(&input);
    EXPECT_EQ(plan.box.left, c.box.left) << c.name;
    EXPECT_EQ(plan.box.top, c.box.top) << c.name;
    EXPECT_EQ(plan.box.right, c.box.right) << c.name;
    EXPECT_EQ(plan.box.bottom, c.box.bottom) << c.name;
    EXPECT_EQ(plan.shown, c.shown) << c.name;
    EXPECT_EQ(plan.display_mode, c.mode) << c.name;
    EXPECT_EQ(plan.over_close_strip, c.close_strip) << c.name;
  }
}

// The keys: which the plan asks for, and what they then decide. They act
// on a box seen on the pass (on screen when it began, or coming up): a
// button over the close strip keeps the popup away for five minutes from
// the clock's reading, S over the PHT reading asks for the export. Work
// area 400 x 260, box 150 x 20, PHT offered, the clock at 100 s.
TEST(Plan, KeysActOnlyOnTheBoxSeenAndOnlyWhereTheyMatter) {
  const int B = POPUP_KEY_BUTTONS, S = POPUP_KEY_S;
  struct Case {
    const char* name;
    uint32_t corner;
    int px, py;
    double suppressed_until;
    bool on_screen;
    int keys_down;
    int wanted;
    double suppressed_after;
    bool export_pht;
  } cases[] = {
      {"button in the strip of the box on screen", 3, 399, 250, 0, true, B, B, 400, false},
      {"button in the strip as the box comes up", 3, 399, 250, 0, false, B, B, 400, false},
      {"strip, no button", 3, 399, 250, 0, true, 0, B, 0, false},
      {"button left of the strip", 3, 390, 250, 0, true, B, 0, 0, false},
      {"button in the strip while kept away, box gone", 3, 399, 250, 150, false, B, 0, 150, false},
      {"button in the strip as the kept-away box goes", 3, 399, 250, 150, true, B, B, 400, false},
      {"S over PHT", 3, 250, 245, 0, true, S, S, 0, true},
      {"S over PHT as the box comes up", 3, 250, 245, 0, false, S, S, 0, true},
      {"PHT without S", 3, 250, 245, 0, true, 0, S, 0, false},
      {"S over another reading", 3, 399, 245, 0, true, S, B, 0, false},
      {"S over PHT while kept away, box gone", 3, 250, 245, 150, false, S, 0, 150, false},
      {"S and a button over PHT beside the strip (corner 7)", 7, 149, 5, 0, true, B | S, B | S, 400, true},
      {"pointer away, keys down", 3, 10, 10, 0, false, B | S, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupSettings settings = settings_start();
    settings.corner = c.corner;
    settings.pht_enabled = true;
    PopupPlanInput input = {&settings, {0, 0, 400, 260}, c.px, c.py, 100.0, c.suppressed_until, W, H,
                            CLOSE_BOX_SIZE, c.on_screen, 0, 0.0};
    // With no key read, the plan names the keys it depends on and decides
    // nothing with them.
    const PopupPlan first = popup_plan(&input);
    EXPECT_EQ(first.keys_wanted, c.wanted);
    EXPECT_EQ(first.suppressed_until, c.suppressed_until);
    EXPECT_FALSE(first.export_pht);
    input.keys_down = c.keys_down;
    const PopupPlan plan = popup_plan(&input);
    EXPECT_EQ(plan.keys_wanted, c.wanted);
    EXPECT_EQ(plan.suppressed_until, c.suppressed_after);
    EXPECT_EQ(plan.export_pht, c.export_pht);
    // The press acts from the next pass on: this one shows as planned.
    EXPECT_EQ(plan.shown, first.shown);
  }
}

// How long the hidden loop may rest after a wake by input: no longer than a
// pointer at the top speed takes to reach the hot region, plus the arrival
// allowance; the far rest once that is longer, or where the box cannot show
// before the rest ends. Work area 400 x 260 on a 1280 x 300 screen, box
// 150 x 20; the hot region runs on past the sides on the work area's
// border. Speed 6 pixels a millisecond, the clock at 100 s.
TEST(Plan, TheRestFollowsHowFarThePointerIsFromTheHotRegion) {
  const uint32_t A = ARRIVAL_ALLOWANCE_MS, FAR = POINTER_REST_MS;
  struct Case {
    const char* name;
    uint32_t corner;
    int px, py;
    double speed;
    double suppressed_until;
    double distance;
    uint32_t rest_ms;
  } cases[] = {
      {"inside the region, kept away: nothing to look for until it ends", 3, 300, 250, 6, 150, 0, FAR},
      {"inside the region, kept away until now: looked at as it moves", 3, 300, 250, 6, 100, 0, A},
      {"one column left of corner 3's box", 3, 249, 250, 6, 0, 1, 1 + A},
      {"60 pixels left of it: 10 ms away", 3, 190, 250, 6, 0, 60, 10 + A},
      {"straight above it: only the height counts", 3, 300, 180, 6, 0, 60, 10 + A},
      {"below the work area, over a taskbar: inside", 3, 399, 299, 6, 0, 0, A},
      {"right of the work area, on another monitor: inside", 3, 900, 250, 6, 0, 0, A},
      {"diagonally off the box's corner: 30, 40 gives 50", 3, 220, 200, 6, 0, 50, 9 + A},
      {"a fraction of a millisecond rounds up", 3, 243, 250, 6, 0, 7, 2 + A},
      {"504 pixels away: the far rest", 3, 250 - 504, 250, 6, 0, 504, FAR},
      {"450 pixels away: just under it", 3, 250 - 450, 250, 6, 0, 450, 75 + A},
      {"twice the speed (a desktop at 200 %): half the time", 3, 190, 250, 12, 0, 60, 5 + A},
      {"speed unknown: the far rest", 3, 249, 250, 0, 0, 1, FAR},
      {"corner 5, to the right of the box", 5, 300, 130, 6, 0, 26, 5 + A},
      {"corner 5, below the box", 5, 200, 145, 6, 0, 6, 1 + A},
      {"corner 7, right of the box", 7, 170, 5, 6, 0, 21, 4 + A},
      {"corner 8, left of the box, over the top edge", 8, 100, -50, 6, 0, 25, 5 + A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupSettings settings = settings_start();
    settings.corner = c.corner;
    const PlatformRect box = popup_place_box(c.corner, {0, 0, 400, 260}, W, H);
    EXPECT_DOUBLE_EQ(popup_hot_region_distance(c.corner, box, c.px, c.py), c.distance);
    PopupPlanInput input = {&settings, {0, 0, 400, 260}, c.px, c.py, 100.0, c.suppressed_until, W, H,
                            CLOSE_BOX_SIZE, false, 0, c.speed};
    EXPECT_EQ(popup_plan(&input).rest_ms, c.rest_ms);
  }
  // A box that cannot be placed shows nowhere: the far rest.
  PopupSettings settings = settings_start();
  settings.corner = 9;
  const PopupPlanInput narrow = {&settings, {0, 0, 100, 300}, 99, 0, 1.0, 0.0, W, H, CLOSE_BOX_SIZE, false, 0, 6.0};
  EXPECT_EQ(popup_plan(&narrow).rest_ms, FAR);
}

TEST(Plan, ABoxThatCannotBePlacedIsNeverShown) {
  // A work area narrower than the box: corner 9's box leaves the range of
  // int and comes back empty, wherever the pointer is.
  PopupSettings settings = settings_start();
  settings.corner = 9;
  for (int px : {0, 50, 99, 1 << 30}) {
    const PopupPlanInput input = {&settings, {0, 0, 100, 300}, px, 0, 1.0, 0.0, W, H, CLOSE_BOX_SIZE, false, 0, 0.0};
    EXPECT_FALSE(popup_plan(&input).shown) << px;
  }
}

}  // namespace
