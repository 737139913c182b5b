// The settings table: what prefs.txt may say and what the popup makes of it.
#include <gtest/gtest.h>

#include <string>

#include "loop_fixture.h"
#include "popup/settings.h"
#include "raster/paint.h"

namespace {

TEST(Settings, StartValuesAreTheDefaultsTheFileWouldGet) {
  const PopupSettings start = settings_start();
  EXPECT_EQ(start.text_colour, 0x80FFC0u);
  EXPECT_EQ(start.background_colour, 0u);
  EXPECT_EQ(start.blend_style, BlendStyle::Plain);
  EXPECT_EQ(start.paint_mode, PAINT_LIGHTEN);
  EXPECT_EQ(start.corner, 3u);
  EXPECT_FALSE(start.tev_date_enabled);
  EXPECT_FALSE(start.pht_enabled);
}

TEST(Settings, EveryKeyIsFoundByItsLookupAndNoOtherRowsLookup) {
  for (int i = 0; i < SETTING_ROW_COUNT; i++) {
    PrefsTable table = dynarray_create(sizeof(PrefsEntry));
    prefs_add_default(&table, SETTING_ROWS[i].key, "v");
    for (int j = 0; j < SETTING_ROW_COUNT; j++) {
      const char* found = prefs_lookup(table, SETTING_ROWS[j].lookup);
      EXPECT_EQ(found != nullptr, i == j) << SETTING_ROWS[i].key << " by " << SETTING_ROWS[j].lookup;
    }
    prefs_free(table);
  }
}

TEST(Settings, ReadingAppliesTheFileAndLeavesTheWriteToTheCaller) {
  fresh_libraries();
  write_text_file(PREFS_FILE_NAME, "Corner number (hint- look at NumPad): 7\nPHT:\n");
  PopupSettings settings = settings_start();
  PrefsTable table;
  ASSERT_EQ(settings_read(&settings, &table), 1);
  EXPECT_EQ(settings.corner, 7u);
  EXPECT_TRUE(settings.pht_enabled);
  // The file is untouched; the table holds the defaults the write would add.
  EXPECT_EQ(read_text_file(PREFS_FILE_NAME), "Corner number (hint- look at NumPad): 7\nPHT:\n");
  EXPECT_EQ(table.count, 5u);  // the two lines and the three defaults missing
  settings_write(table);
  prefs_free(table);
  EXPECT_NE(read_text_file(PREFS_FILE_NAME).find("Text colour (RRGGBB): 80FFC0"), std::string::npos);

  // An empty file applies nothing and asks for no write.
  write_text_file(PREFS_FILE_NAME, "\n\n");
  settings = settings_start();
  settings.corner = 1;
  ASSERT_EQ(settings_read(&settings, &table), 0);
  prefs_free(table);
  EXPECT_EQ(settings.corner, 1u);
  fresh_libraries();
}

}  // namespace
