// The default font built beside the program: the popup's longest readings
// fit its box, measured by the library's own text measuring, and the next
// size up would not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "font/font_store.h"
#include "font/mixing_tables.h"
#include "font/text.h"
#include "tests/tools/tool_support.h"

namespace {

constexpr int POPUP_WIDTH = 150;
constexpr int TEXT_LEFT = 3;  // the popup draws its reading from column 3

const char* const LONGEST_READINGS[] = {"999 days 23:59:59.999", "No High-Res Counter",
                                        "Day 99999.999999"};
const char* const LONGEST_PHT = "FF-FF-FF-FF PHT";  // drawn in monospace cells

struct Fit {
  int widest = 0;  // widest reading, in pixels
  int popup_height = 0;
};

// Loads a font file alone into the store and measures the readings with it.
Fit measure_readings(const std::string& path) {
  font_store_reset();
  mixing_tables_reset();
  text_monospace = 0;
  Fit fit;
  EXPECT_EQ(font_load(path.c_str(), "normal"), 1) << path;
  for (const char* reading : LONGEST_READINGS) fit.widest = std::max(fit.widest, text_width(reading));
  text_monospace = 1;
  fit.widest = std::max(fit.widest, text_width(LONGEST_PHT));
  text_monospace = 0;
  fit.popup_height = current_max_height + 6;
  font_store_reset();
  return fit;
}

// The reading fits when it ends with as much room to the box's right edge
// as it starts from the left one.
bool fits(const Fit& fit) { return TEXT_LEFT + fit.widest + TEXT_LEFT <= POPUP_WIDTH; }

TEST(DefaultFont, LongestReadingsFitThePopupAtTheLargestSizeThatDoes) {
  Fit built = measure_readings(VANTELO_DEFAULT_FONT);
  EXPECT_TRUE(fits(built)) << "widest reading " << built.widest << " pixels";
  EXPECT_GE(built.popup_height, 18);
  EXPECT_LE(built.popup_height, 22);

  ToolRun larger = run_tool(VANTELO_FONTCONV, {VANTELO_DEJAVU_SANS,
                                               std::to_string(VANTELO_DEFAULT_FONT_SIZE + 1), "larger.dat"});
  ASSERT_EQ(larger.status, 0) << larger.err;
  Fit next = measure_readings("larger.dat");
  EXPECT_FALSE(fits(next)) << "one pixel larger still fits: widest reading " << next.widest;
}

}  // namespace
