// Clock readings and the PHT export, on simulated clocks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sim.h"
#include "popup/readings.h"
#include "popup/seconds_clock.h"

namespace {

std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A counter of 4 counts a second has an exact period (0.25 s), so uptimes in
// quarters of a second read back exactly.
struct Readings : ::testing::Test {
  void SetUp() override {
    platform_sim_install();
    seconds_clock_reset();
    readings_reset();
    platform_sim_set_counter_frequency(4, 1);
    std::remove(PHT_EXPORT_FILE_NAME);
  }
  void TearDown() override {
    platform_install(nullptr);
    seconds_clock_reset();
    readings_reset();
    chmod(PHT_EXPORT_FILE_NAME, 0644);
    std::remove(PHT_EXPORT_FILE_NAME);
  }
  static void set_uptime(double seconds) { platform_sim_set_counter(uint64_t(seconds * 4), 1); }
  static std::string fill(int mode, double boot_epoch = 0.0) {
    char text[READING_TEXT_SIZE];
    std::memset(text, 'x', sizeof text);
    text[READING_TEXT_SIZE - 1] = 0;
    reading_fill(text, mode, boot_epoch);
    return text;
  }
};

TEST_F(Readings, UptimeTexts) {
  struct Case {
    double uptime;
    int mode;
    const char* text;
  } cases[] = {
      {3600.25, DISPLAY_UPTIME, "1:00:00.250"},
      {0.0, DISPLAY_UPTIME, "0:00:00.000"},
      {86399.75, DISPLAY_UPTIME, "23:59:59.750"},
      {86400.0, DISPLAY_UPTIME, "1 day 00:00:00.000"},
      {86400.0 + 3600 + 60 + 1.5, DISPLAY_UPTIME, "1 day 01:01:01.500"},
      {2 * 86400.0, DISPLAY_UPTIME, "2 days 00:00:00.000"},
      {40 * 86400.0 + 23 * 3600 + 59 * 60 + 59.75, DISPLAY_UPTIME, "40 days 23:59:59.750"},
      {5400.0, DISPLAY_UPTIME_HOURS, "1.50 hours"},
      {0.0, DISPLAY_UPTIME_HOURS, "0.00 hours"},
      {86400.0 * 3, DISPLAY_UPTIME_HOURS, "72.00 hours"},
  };
  for (const Case& c : cases) {
    set_uptime(c.uptime);
    EXPECT_EQ(fill(c.mode), c.text) << c.uptime << " s, mode " << c.mode;
  }
}

TEST_F(Readings, TickCountAndCounterTexts) {
  platform_sim_set_tick_count(255);
  EXPECT_EQ(fill(DISPLAY_TICK_COUNT), "000000FF");
  platform_sim_set_tick_count(0xFFFFFFFFu);
  EXPECT_EQ(fill(DISPLAY_TICK_COUNT), "FFFFFFFF");

  platform_sim_set_counter((uint64_t(1) << 32) + 10, 1);
  EXPECT_EQ(fill(DISPLAY_COUNTER), "00000001:0000000A");
  platform_sim_set_counter(0xFEDCBA9876543210ull, 1);
  EXPECT_EQ(fill(DISPLAY_COUNTER), "FEDCBA98:76543210");
  platform_sim_set_counter(12, 0);
  EXPECT_EQ(fill(DISPLAY_COUNTER), "No High-Res Counter");
}

TEST_F(Readings, ModesOutsideTheSixLeaveTheTextAlone) {
  for (int mode : {-1, -100, 6, 1000}) {
    char text[READING_TEXT_SIZE] = "previous";
    reading_fill(text, mode, 0.0);
    EXPECT_STREQ(text, "previous") << mode;
  }
}

TEST_F(Readings, PhtIsTheFractionOfTheJulianYear) {
  const double year = 365.25 * 86400.0;
  EXPECT_EQ(pht_value(56 * year), 0u);  // 2026-01-01 00:00 UTC
  EXPECT_EQ(pht_value(56.5 * year), 0x80000000u);
  EXPECT_EQ(pht_value(0.25 * year), 0x40000000u);
  EXPECT_EQ(pht_value(0.0), 0u);
  // One unit is a little over 7.3 ms: 7 ms is not yet one, 8 ms is.
  EXPECT_EQ(pht_value(56 * year + 0.007), 0u);
  EXPECT_EQ(pht_value(56 * year + 0.008), 1u);
  // Before 1970 the fraction counts back from the year's end.
  EXPECT_EQ(pht_value(-0.25 * year), 0xC0000000u);

  // The display adds the uptime to boot_epoch.
  set_uptime(1000.0);
  EXPECT_EQ(fill(DISPLAY_PHT, 56.5 * year - 1000.0), "80-00-00-00 PHT");
  EXPECT_EQ(fill(DISPLAY_PHT, 56 * year - 1000.0), "00-00-00-00 PHT");
  EXPECT_EQ(fill(DISPLAY_PHT, 0.75 * year - 1000.0), "C0-00-00-00 PHT");
}

TEST_F(Readings, TevEpochIsTakenAtTheFirstTevReading) {
  // Start-up happened long ago; only now is the Tev date first shown.
  platform_sim_set_wall_seconds(5253.7 * 86400.0 + 0.9);  // whole seconds count
  platform_sim_set_tick_count(2000);
  set_uptime(2.0);
  EXPECT_EQ(tev_epoch, 0.0);
  EXPECT_EQ(fill(DISPLAY_TEV_DATE), "Day 100.500000");
  EXPECT_DOUBLE_EQ(tev_epoch, 5253.7 * 86400.0 - 2.0);

  // Later readings keep that epoch and follow the uptime.
  platform_sim_set_wall_seconds(1e9);
  platform_sim_set_tick_count(0);
  set_uptime(2.0 + 86400.0 / 4);
  EXPECT_EQ(fill(DISPLAY_TEV_DATE), "Day 100.750000");
  EXPECT_DOUBLE_EQ(tev_epoch, 5253.7 * 86400.0 - 2.0);
}

TEST_F(Readings, ExportWritesYearAndPhtWithoutLineEnd) {
  const double year = 365.25 * 86400.0;
  struct Case {
    double wall;
    const char* text;
  } cases[] = {
      {56 * year, "2026 00-00-00-00 PHT"},
      {0.5 * year, "1970 80-00-00-00 PHT"},
      // Whole seconds: 0.75 s short of a quarter year is one second (136.1
      // units) short of it.
      {0.25 * year - 0.75, "1970 3F-FF-FF-77 PHT"},
  };
  set_uptime(10.0);
  for (const Case& c : cases) {
    EXPECT_EQ(pht_export(c.wall - 10.0), 1);
    EXPECT_EQ(file_text(PHT_EXPORT_FILE_NAME), c.text);
  }
  // The display keeps the fraction of the second: 0.75 s is 102.07 units.
  EXPECT_EQ(fill(DISPLAY_PHT, 0.25 * year - 0.75 - 10.0), "3F-FF-FF-99 PHT");
}

TEST_F(Readings, ExportReplacesTheFileInOneStep) {
  set_uptime(0.0);
  ASSERT_EQ(pht_export(0.5 * 365.25 * 86400.0), 1);
  // A reader holding the old file keeps its whole text: the new one is a new
  // file moved into place, never the old one cut and rewritten.
  std::error_code linked;
  std::filesystem::create_hard_link(PHT_EXPORT_FILE_NAME, "reader.txt", linked);
  ASSERT_FALSE(linked) << linked.message();
  ASSERT_EQ(pht_export(56 * 365.25 * 86400.0), 1);
  EXPECT_EQ(file_text("reader.txt"), "1970 80-00-00-00 PHT");
  EXPECT_EQ(file_text(PHT_EXPORT_FILE_NAME), "2026 00-00-00-00 PHT");
  EXPECT_FALSE(std::filesystem::exists("PFX-PHT32.txt.tmp"));
  std::remove("reader.txt");
}

TEST_F(Readings, ExportThatCannotWriteChangesNothing) {
  set_uptime(0.0);
  {
    std::ofstream old(PHT_EXPORT_FILE_NAME);
    old << "old";
  }
  chmod(PHT_EXPORT_FILE_NAME, 0444);
  EXPECT_EQ(pht_export(0.0), 0);
  EXPECT_EQ(file_text(PHT_EXPORT_FILE_NAME), "old");
  EXPECT_NE(access("PFX-PHT32.txt.tmp", F_OK), 0);
  chmod(PHT_EXPORT_FILE_NAME, 0644);
  std::remove(PHT_EXPORT_FILE_NAME);

  // A folder in the file's place is left alone too.
  ASSERT_TRUE(std::filesystem::create_directory(PHT_EXPORT_FILE_NAME));
  EXPECT_EQ(pht_export(0.0), 0);
  struct stat info;
  ASSERT_EQ(stat(PHT_EXPORT_FILE_NAME, &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  rmdir(PHT_EXPORT_FILE_NAME);
}

}  // namespace
