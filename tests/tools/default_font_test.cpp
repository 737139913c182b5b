// The default font built beside the program: the popup's longest readings
// fit its box, measured by the library's own text measuring, and the next
// size up would not fit. The same holds of each scaled font at its scale's
// box, and its glyphs are as much higher as the scale says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <string>

#include "font/font_store.h"
#include "font/mixing_tables.h"
#include "font/text.h"
#include "popup/scale.h"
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
  int font_height = 0;  // the tallest glyph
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
  fit.font_height = current_max_height;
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

// Each font the popup looks for at a scale is built beside font.dat; its
// readings fit the box of that scale with the scaled margin on either side,
// one pixel size larger they would not, and its tallest glyph is the 100 %
// font's scaled, within 2 pixels (DejaVu Sans's tallest glyph grows a little
// slower than its size, 15 pixels at 12 and 43 at 36, and at 125 % the font
// is a size smaller than the scale's, 14 pixels: 17 high, not 18.75).
TEST(DefaultFont, EachScaledFontFitsItsScalesBoxAtTheLargestSizeThatDoes) {
  const Fit base = measure_readings(VANTELO_DEFAULT_FONT);
  std::vector<int> sizes;
  const std::string listed = VANTELO_SCALED_FONT_SIZES;
  for (size_t at = 0; at < listed.size(); at = listed.find(',', at) == std::string::npos ? listed.size() : listed.find(',', at) + 1)
    sizes.push_back(std::atoi(listed.c_str() + at));
  size_t next_size = 0;
  for (int percent : FONT_SCALES) {
    if (percent == 100) continue;
    ASSERT_LT(next_size, sizes.size()) << "no size given for " << percent << " %";
    const int size = sizes[next_size++];
    char path[4096];
    ASSERT_TRUE(scale_font_path(VANTELO_DEFAULT_FONT, percent, path, int(sizeof path)));
    const PopupMetrics metrics = popup_metrics(percent);
    const Fit fit = measure_readings(path);
    EXPECT_LE(metrics.text_offset + fit.widest + metrics.text_offset, metrics.width)
        << percent << " %: widest reading " << fit.widest << " pixels in a box " << metrics.width << " wide";
    const double expected_height = base.font_height * percent / 100.0;
    EXPECT_NEAR(fit.font_height, expected_height, 2.0) << percent << " %";

    ToolRun larger = run_tool(VANTELO_FONTCONV, {VANTELO_DEJAVU_SANS, std::to_string(size + 1), "larger.dat"});
    ASSERT_EQ(larger.status, 0) << larger.err;
    const Fit next = measure_readings("larger.dat");
    EXPECT_GT(metrics.text_offset + next.widest + metrics.text_offset, metrics.width)
        << percent << " %: " << size + 1 << " pixels still fit";
  }
}

}  // namespace
