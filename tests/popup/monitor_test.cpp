// The monitor whose corner the box takes: the primary one, or with
// "Monitor: pointer" the one the pointer is on, on a simulated screen of two
// monitors (400 x 300: the primary on the left, 240 wide, a 40-pixel
// taskbar at its foot; beside it one 160 x 200 with a 20-pixel panel at its
// foot; below that, no monitor).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop_fixture.h"

namespace {

constexpr char MONITOR_KEY[] = "Monitor (primary or pointer)";
const PlatformRect PRIMARY_AREA = {0, 0, 240, 260};
const PlatformRect OTHER = {240, 0, 400, 200};
const PlatformRect OTHER_AREA = {240, 0, 400, 180};

TEST(MonitorSetting, PointerCaseIgnoredIsThePointersMonitorAnythingElseThePrimary) {
  struct Case {
    const char* value;  // null: no line
    PlatformMonitor monitor;
  } cases[] = {
      {nullptr, PLATFORM_MONITOR_PRIMARY},    {"primary", PLATFORM_MONITOR_PRIMARY},
      {"pointer", PLATFORM_MONITOR_POINTER},  {" POINTER \r", PLATFORM_MONITOR_POINTER},
      {"Pointer\t", PLATFORM_MONITOR_POINTER}, {"pointers", PLATFORM_MONITOR_PRIMARY},
      {"point", PLATFORM_MONITOR_PRIMARY},    {"", PLATFORM_MONITOR_PRIMARY},
      {"pointer x", PLATFORM_MONITOR_PRIMARY},
  };
  fresh_libraries();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value ") + (c.value ? "\"" + std::string(c.value) + "\"" : "none"));
    PopupSettings settings = settings_start();
    // A bad value or no line does not keep what was there.
    settings.monitor = PLATFORM_MONITOR_POINTER;
    write_text_file(PREFS_FILE_NAME, std::string(CORNER_KEY) + ": 3\n" +
                                         (c.value ? std::string(MONITOR_KEY) + ": " + c.value + "\n" : ""));
    PrefsTable table;
    ASSERT_EQ(settings_read(&settings, &table), 1);
    prefs_free(table);
    EXPECT_EQ(settings.monitor, c.monitor);
  }
  // The default is the primary monitor, and a refresh does not write it.
  EXPECT_EQ(settings_start().monitor, PLATFORM_MONITOR_PRIMARY);
  write_text_file(PREFS_FILE_NAME, std::string(CORNER_KEY) + ": 3\n");
  PopupSettings settings = settings_start();
  settings_refresh(&settings);
  const std::string written = read_text_file(PREFS_FILE_NAME);
  EXPECT_NE(written.find("Text colour (RRGGBB): 80FFC0"), std::string::npos) << written;
  EXPECT_EQ(written.find("Monitor"), std::string::npos) << written;
  fresh_libraries();
}

struct PopupMonitors : PopupScreen {
  // Starts the loop with the two monitors and the Monitor line (none when
  // null); the one before, if any, is shut down first.
  void start_with(const char* monitor) {
    if (started) popup_shutdown(&loop);
    started = false;
    platform_sim_install();
    set_uptime(5.0);
    use_screen(32, 0);
    platform_sim_set_work_area(PRIMARY_AREA);
    ASSERT_EQ(platform_sim_add_monitor(OTHER, OTHER_AREA), 1);
    write_prefs(std::string(CORNER_KEY) + ": 3\n" + (monitor ? std::string(MONITOR_KEY) + ": " + monitor + "\n" : ""));
    start();
  }
  PlatformRect box_in(PlatformRect area) const {
    return popup_place_box(3, area, loop.popup_width, loop.popup_height);
  }
};

TEST_F(PopupMonitors, TheBoxTakesTheCornerOfTheChosenMonitor) {
  enum Where { NOWHERE, ON_PRIMARY, ON_OTHER };
  // Pointer places: in the box of a monitor's corner 3, below it over that
  // monitor's panel, and points given outright.
  enum Kind { IN_BOX, OVER_PANEL, POINT };
  struct Place {
    const char* name;
    bool on_other;  // the place is on the other monitor
    Kind kind;
    int x, y;       // for POINT
  };
  const Place places[] = {
      {"primary's box", false, IN_BOX, 0, 0},
      {"primary's taskbar, below the box", false, OVER_PANEL, 0, 0},
      {"other's box", true, IN_BOX, 0, 0},
      {"other's panel, below the box", true, OVER_PANEL, 0, 0},
      {"other's corner pixel", true, POINT, 399, 199},
      {"primary's middle", false, POINT, 100, 100},
      {"other's middle", true, POINT, 320, 90},
  };
  struct Case {
    const char* setting;
    Where where[7];  // per place above
  } cases[] = {
      {nullptr, {ON_PRIMARY, ON_PRIMARY, NOWHERE, NOWHERE, NOWHERE, NOWHERE, NOWHERE}},
      {"primary", {ON_PRIMARY, ON_PRIMARY, NOWHERE, NOWHERE, NOWHERE, NOWHERE, NOWHERE}},
      {"pointer", {ON_PRIMARY, ON_PRIMARY, ON_OTHER, ON_OTHER, ON_OTHER, NOWHERE, NOWHERE}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 7; i++) {
      const Place& p = places[i];
      SCOPED_TRACE(std::string("Monitor ") + (c.setting ? c.setting : "(no line)") + ", pointer on the " + p.name);
      start_with(c.setting);
      const std::vector<uint8_t> original = screen();
      const PlatformRect area = p.on_other ? OTHER_AREA : PRIMARY_AREA;
      const PlatformRect near = box_in(area);
      int x = p.x, y = p.y;
      if (p.kind == IN_BOX) x = near.left + 20, y = near.top + 2;
      if (p.kind == OVER_PANEL) x = near.left + 40, y = area.bottom + 5;
      // The first pass, with the pointer at rest there already.
      const PopupPassKind kind = pass(x, y);
      if (c.where[i] == NOWHERE) {
        EXPECT_EQ(kind, POPUP_PASS_HIDDEN);
        EXPECT_EQ(screen(), original);
        continue;
      }
      const PlatformRect want = box_in(c.where[i] == ON_OTHER ? OTHER_AREA : PRIMARY_AREA);
      ASSERT_EQ(kind, POPUP_PASS_APPEARING);
      EXPECT_EQ(loop.screen.at.left, want.left);
      EXPECT_EQ(loop.screen.at.top, want.top);
      EXPECT_NE(pixels_of(want), std::vector<int>(size_t(want.right - want.left) * (want.bottom - want.top), 0));
      EXPECT_EQ(pass(100, 100), POPUP_PASS_DISAPPEARING);
      EXPECT_EQ(screen(), original);
    }
  }
}

TEST_F(PopupMonitors, WithThePointersMonitorTheBoxFollowsThePointerAcross) {
  start_with("pointer");
  const std::vector<uint8_t> original = screen();
  const PlatformRect on_primary = box_in(PRIMARY_AREA);
  const PlatformRect on_other = box_in(OTHER_AREA);
  const std::vector<int> primary_desktop = pixels_of(on_primary);
  const std::vector<int> other_desktop = pixels_of(on_other);
  EXPECT_EQ(pass(on_primary.right - 1, on_primary.top + 2), POPUP_PASS_APPEARING);
  EXPECT_NE(pixels_of(on_primary), primary_desktop);
  // Straight across the border into the other monitor's box: the box moves
  // there, and its old place is given back.
  EXPECT_EQ(pass(on_other.left + 1, on_other.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(loop.screen.at.left, on_other.left);
  EXPECT_EQ(loop.screen.at.top, on_other.top);
  EXPECT_EQ(pixels_of(on_primary), primary_desktop);
  EXPECT_NE(pixels_of(on_other), other_desktop);
  EXPECT_EQ(pass(on_primary.right - 1, on_primary.top + 2), POPUP_PASS_APPEARING);
  EXPECT_EQ(pixels_of(on_other), other_desktop);
  EXPECT_EQ(pass(100, 100), POPUP_PASS_DISAPPEARING);
  EXPECT_EQ(screen(), original);
}

}  // namespace
