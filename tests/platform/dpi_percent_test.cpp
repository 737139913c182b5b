// The desktop's dots per inch as the percent the popup scales by.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/display.h"

namespace {

TEST(DpiPercent, KnownSettingsAndValuesThatStateNoScale) {
  struct Case {
    const char* name;
    double dpi;
    int percent;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"100 %", 96, 100},
      {"125 %", 120, 125},
      {"150 %", 144, 150},
      {"175 %", 168, 175},
      {"200 %", 192, 200},
      {"250 %", 240, 250},
      {"300 %", 288, 300},
      {"below 100 %", 72, 75},
      {"rounds down below a half", 95, 99},
      {"rounds up above a half", 97, 101},
      {"an exact half rounds up", 12, 13},
      {"a fraction of a dot (an X resource)", 144.5, 151},
      {"the smallest count", 1, 1},
      {"just under a million", 999999, 1041666},
      {"zero", 0, 0},
      {"negative", -96, 0},
      {"a million and more", 1e6, 0},
      {"an unsigned -1 read as a count", 4294967295.0, 0},
      {"infinite", infinity, 0},
      {"minus infinity", -infinity, 0},
      {"not a number", std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(platform_dpi_percent(c.dpi), c.percent) << c.name;
}

TEST(DpiPercent, WholeDotCountsMatchIntegerRounding) {
  // The value Windows hands over is a whole count: the double arithmetic
  // must round exactly as the integer form does, at every half.
  for (int dpi = 1; dpi <= 4000; dpi++) {
    ASSERT_EQ(platform_dpi_percent(dpi), (dpi * 100 + 48) / 96) << dpi << " dpi";
  }
}

}  // namespace
