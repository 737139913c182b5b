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
#include <vector>

#include "platform/sim.h"
#include "prefs/prefs.h"
#include "popup/readings.h"
#include "popup/seconds_clock.h"

#ifdef __linux__
#include <sys/syscall.h>

// Every fsync this test program makes is counted here on its way to the
// system: the program's definition takes the place of the C library's.
static int fsync_calls = 0;
extern "C" int fsync(int fd) {
  fsync_calls++;
  return int(syscall(SYS_fsync, fd));
}
#endif

namespace {

// Names ending in ".tmp" in the working folder.
std::vector<std::string> temp_files() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().extension() == ".tmp") found.push_back(entry.path().filename().string());
  return found;
}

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

// How long a reading's text stays as it is: the uptime in hours keeps its
// text until just that long has passed (read back through the text itself,
// a millisecond either side), the fast readings not at all, a mode outside
// the six (whose text is kept) a day.
TEST_F(Readings, SteadyTimeIsHowLongTheTextStaysTheSame) {
  platform_sim_set_counter_frequency(1000, 1);
  seconds_clock_reset();
  auto at_ms = [](double seconds) { platform_sim_set_counter(uint64_t(seconds * 1000.0 + 0.5), 1); };
  for (double t : {0.0, 17.0, 100.0, 125.5, 5399.9, 5418.0, 86400.0 * 3 + 1.0}) {
    SCOPED_TRACE(t);
    const double steady = reading_steady_seconds(DISPLAY_UPTIME_HOURS, t);
    EXPECT_GE(steady, 0.0);
    EXPECT_LE(steady, 36.0);
    at_ms(t);
    const std::string now = fill(DISPLAY_UPTIME_HOURS);
    at_ms(t + steady - 0.001);
    EXPECT_EQ(fill(DISPLAY_UPTIME_HOURS), now);
    at_ms(t + steady + 0.001);
    EXPECT_NE(fill(DISPLAY_UPTIME_HOURS), now);
  }
  for (int mode : {DISPLAY_UPTIME, DISPLAY_TICK_COUNT, DISPLAY_COUNTER, DISPLAY_TEV_DATE, DISPLAY_PHT})
    EXPECT_EQ(reading_steady_seconds(mode, 100.0), 0.0) << mode;
  EXPECT_EQ(reading_steady_seconds(-1, 100.0), 86400.0);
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
  EXPECT_TRUE(temp_files().empty());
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
  EXPECT_TRUE(temp_files().empty());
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

// The export runs on every pass while S is held: the move alone keeps readers
// from a cut file, so it is not pushed to the disk. The settings still are.
TEST_F(Readings, ExportIsNotSyncedTheSettingsAre) {
#ifndef __linux__
  GTEST_SKIP() << "counts fsync calls through the C library's symbol (Linux)";
#else
  set_uptime(0.0);
  fsync_calls = 0;
  ASSERT_EQ(pht_export(0.0), 1);
  ASSERT_EQ(pht_export(0.0), 1);
  EXPECT_EQ(fsync_calls, 0);
  PrefsTable table = dynarray_create(sizeof(PrefsEntry));
  prefs_add_default(&table, "Corner number", "3");
  prefs_write(table, "synced.txt");
  prefs_free(table);
  EXPECT_EQ(fsync_calls, 1);
  std::remove("synced.txt");
#endif
}

// A file of the user's that happens to sit at "PFX-PHT32.txt.tmp" is kept:
// the temporary file is made under a name of its own, exclusively.
TEST_F(Readings, ExportKeepsAFileAtTheTemporaryName) {
  set_uptime(0.0);
  {
    std::ofstream mine("PFX-PHT32.txt.tmp");
    mine << "mine";
  }
  ASSERT_EQ(pht_export(0.5 * 365.25 * 86400.0), 1);
  EXPECT_EQ(file_text(PHT_EXPORT_FILE_NAME), "1970 80-00-00-00 PHT");
  EXPECT_EQ(file_text("PFX-PHT32.txt.tmp"), "mine");
  EXPECT_EQ(temp_files(), std::vector<std::string>{"PFX-PHT32.txt.tmp"});
  std::remove("PFX-PHT32.txt.tmp");
}

// In a folder that is not writable no temporary file can be made, but a
// writable PFX-PHT32.txt there is written in place; without one, or with a
// read-only one, nothing changes.
TEST_F(Readings, ExportInAFolderThatIsNotWritableWritesTheFileInPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "folder permission bits are POSIX";
#else
  set_uptime(0.0);
  struct Case {
    const char* name;
    const char* old_text;  // null: no file
    mode_t file_mode;
    int written;
    const char* text_after;  // null: no file
  } cases[] = {
      {"writable file", "old", 0644, 1, "1970 80-00-00-00 PHT"},
      {"read-only file", "old", 0444, 0, "old"},
      {"no file", nullptr, 0, 0, nullptr},
  };
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory("locked");
    if (c.old_text) {
      std::ofstream old(std::string("locked/") + PHT_EXPORT_FILE_NAME);
      old << c.old_text;
    }
    if (c.old_text) chmod((std::string("locked/") + PHT_EXPORT_FILE_NAME).c_str(), c.file_mode);
    ASSERT_EQ(chmod("locked", 0555), 0);
    ASSERT_EQ(chdir("locked"), 0);
    const int written = pht_export(0.5 * 365.25 * 86400.0);
    const bool exists = std::filesystem::exists(PHT_EXPORT_FILE_NAME);
    const std::string text = exists ? file_text(PHT_EXPORT_FILE_NAME) : "";
    const size_t entries = size_t(std::distance(std::filesystem::directory_iterator("."), {}));
    ASSERT_EQ(chdir(here), 0);
    chmod("locked", 0755);
    chmod((std::string("locked/") + PHT_EXPORT_FILE_NAME).c_str(), 0644);
    std::filesystem::remove_all("locked");
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(exists, c.text_after != nullptr);
    if (c.text_after) {
      EXPECT_EQ(text, c.text_after);
    }
    EXPECT_EQ(entries, c.old_text ? 1u : 0u);
  }
#endif
}

}  // namespace
