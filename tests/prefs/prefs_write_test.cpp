#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/file_stamp.h"
#include "prefs/prefs.h"
#include "prefs/test_files.h"
#include "tests/common/text_mode.h"
#include "tests/common/windows_skip.h"

using prefs_test::Entries;
using prefs_test::fresh_folder;
using prefs_test::read_bytes;
using prefs_test::table_of;
using prefs_test::write_bytes;
namespace fs = std::filesystem;

namespace {

void write_table(const Entries& entries, const std::string& path) {
  PrefsTable table = table_of(entries);
  prefs_write(table, path.c_str());
  prefs_free(table);
}

// The temporary files in the folder: names ending in ".tmp".
std::vector<std::string> temp_files(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
  return found;
}

mode_t mode_of(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PrefsWrite, WritesEveryEntryAsKeyColonSpaceValue) {
  std::string path = fresh_folder() + "/prefs.txt";
  write_bytes(path, "old text that is longer than the new one\n");
  write_table({{"Text colour (RRGGBB)", "FF0000"}, {"", ""}, {"a:b", "c: d"}, {"\xE9", "\xFF"}},
              path);
  EXPECT_EQ(read_bytes(path), as_written("Text colour (RRGGBB): FF0000\n: \na:b: c: d\n\xE9: \xFF\n"));
  write_table({}, path);
  EXPECT_EQ(read_bytes(path), "");
  EXPECT_TRUE(temp_files(fs::path(path).parent_path().string()).empty());
}

TEST(PrefsWrite, CreatesAMissingFileAndTakesBareNames) {
  std::string folder = fresh_folder();
#ifdef _WIN32
  // No umask and no group or other bits on Windows: the content alone.
  write_table({{"PHT", ""}}, folder + "/prefs.txt");
  EXPECT_EQ(read_bytes(folder + "/prefs.txt"), as_written("PHT: \n"));
#else
  const mode_t old_mask = umask(027);
  write_table({{"PHT", ""}}, folder + "/prefs.txt");
  umask(old_mask);
  EXPECT_EQ(read_bytes(folder + "/prefs.txt"), as_written("PHT: \n"));
  EXPECT_EQ(mode_of(folder + "/prefs.txt"), 0640) << "a new file gets 0666 less the umask";
#endif

  // The program names the file without a folder: its folder is ".".
  fs::path was = fs::current_path();
  fs::current_path(folder);
  write_table({{"Tev date", "1"}}, PREFS_FILE_NAME);
  fs::current_path(was);
  EXPECT_EQ(read_bytes(folder + "/prefs.txt"), as_written("Tev date: 1\n"));
}

TEST(PrefsWrite, KeepsThePermissionsOfTheOldFile) {
  SKIP_ON_WINDOWS("Windows files have a read-only flag, not permission bits");
  std::string path = fresh_folder() + "/prefs.txt";
  for (mode_t mode : {0600, 0640, 0664, 0604}) {
    write_bytes(path, "a: 1\n");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    write_table({{"b", "2"}}, path);
    EXPECT_EQ(read_bytes(path), "b: 2\n");
    EXPECT_EQ(mode_of(path), mode);
  }
}

// Each case makes the target unwritable in some way; the write must leave
// every byte, the mode, and the folder's listing exactly as they were.
// The checks go by permission bits, so they hold even for root.
TEST(PrefsWrite, LeavesAnUnwritableFileAlone) {
  SKIP_ON_WINDOWS("permission bits of files and folders are POSIX; a read-only file is tried by "
                  "Readings.ExportThatCannotWriteChangesNothing");
  struct Case {
    const char* name;
    mode_t file_mode, folder_mode;
  };
  const Case cases[] = {
      {"read_only_file", 0444, 0755},
      {"file_without_any_write_bit", 0500, 0755},
      {"read_only_folder", 0644, 0555},
  };
  std::string base = fresh_folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = base + "/" + c.name;
    fs::create_directory(folder);
    std::string path = folder + "/prefs.txt";
    write_bytes(path, "Corner number: 7\r\n; kept\r\n");
    ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    write_table({{"Corner number", "1"}}, path);
    EXPECT_EQ(read_bytes(path), "Corner number: 7\r\n; kept\r\n");
    EXPECT_EQ(mode_of(path), c.file_mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    chmod(folder.c_str(), 0755);
  }
  std::string not_a_file = base + "/folder_named_prefs";
  fs::create_directory(not_a_file);
  write_table({{"a", "1"}}, not_a_file);
  EXPECT_TRUE(fs::is_directory(not_a_file));
  EXPECT_TRUE(temp_files(base).empty());
}

TEST(PrefsWrite, WritesThroughASymbolicLinkAndKeepsIt) {
  SKIP_ON_WINDOWS("symbolic links are not followed on Windows (making one needs an administrator)");
  std::string folder = fresh_folder();
  fs::create_directory(folder + "/dotfiles");
  write_bytes(folder + "/dotfiles/settings.txt", "a: 1\n");
  fs::create_symlink("dotfiles/settings.txt", folder + "/prefs.txt");
  write_table({{"b", "2"}}, folder + "/prefs.txt");
  EXPECT_TRUE(fs::is_symlink(folder + "/prefs.txt"));
  EXPECT_EQ(read_bytes(folder + "/dotfiles/settings.txt"), "b: 2\n");
}

// Whatever sits at "<name>.tmp" (a leftover, a file of the user's, a link)
// is neither written through nor removed: the temporary file has a name of
// its own.
TEST(PrefsWrite, AnExistingTemporaryNameIsNeitherFollowedNorRemoved) {
  SKIP_ON_WINDOWS("the file here is a symbolic link, which Windows does not let a user make");
  std::string folder = fresh_folder();
  std::string path = folder + "/prefs.txt";
  write_bytes(folder + "/victim.txt", "untouched");
  fs::create_symlink("victim.txt", path + ".tmp");
  write_table({{"a", "1"}}, path);
  EXPECT_EQ(read_bytes(path), "a: 1\n");
  EXPECT_EQ(read_bytes(folder + "/victim.txt"), "untouched");
  EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
  EXPECT_EQ(temp_files(folder), std::vector<std::string>{path + ".tmp"});
}

// A child process rewrites the file in a loop, two contents in turn, and is
// killed at seeded random moments. Whatever the moment, the file must hold
// one of the two contents whole, and a temporary file left behind must be
// owner-only (or, killed between the two last steps, have the old file's
// mode 0640): never the 0644 that umask 022 gives a plain new file, which
// would let others read the settings while they are written.
TEST(PrefsWrite, KillDuringWriteLeavesTheOldOrTheNewFile) {
#ifdef _WIN32
  GTEST_SKIP() << "kills a forked child that writes in a loop; Windows has no fork";
#else
  std::string path = fresh_folder() + "/prefs.txt";
  Entries first, second;
  std::string first_text, second_text;
  for (int i = 0; i < 300; i++) {
    std::string key = "Setting number " + std::to_string(i);
    first.emplace_back(key, "first value " + std::to_string(i * 7));
    second.emplace_back(key, "the second, longer value " + std::to_string(i * 13));
    first_text += first.back().first + ": " + first.back().second + "\n";
    second_text += second.back().first + ": " + second.back().second + "\n";
  }
  const mode_t old_mask = umask(022);
  write_table(first, path);
  ASSERT_EQ(read_bytes(path), first_text);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  // Kill moments spread over about two writes; a write's time varies a lot
  // between builds (sanitizers) and machines, so measure it here.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; i++) write_table(i % 2 ? first : second, path);
  auto write_us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start).count() / 4;
  const unsigned spread_us = static_cast<unsigned>(2 * write_us + 500);

  std::mt19937 random(1215);
  int interrupted = 0, changed = 0;
  std::string previous = read_bytes(path);
  const int rounds = 100;
  start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; round++) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The first write pays for the fork's copied pages; only then tell
      // the parent to start its clock.
      write_table(second, path);
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      for (unsigned n = 0;; n++) write_table(n % 2 ? first : second, path);
    }
    char byte = 0;
    ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    usleep(static_cast<useconds_t>(random() % spread_us));
    kill(child, SIGKILL);  // before any assertion: no child may outlive the test
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(got, 1);
    std::string now = read_bytes(path);
    ASSERT_TRUE(now == first_text || now == second_text)
        << "round " << round << ": " << now.size() << " bytes";
    const std::vector<std::string> left = temp_files(fs::path(path).parent_path().string());
    if (!left.empty()) interrupted++;
    for (const std::string& temp : left) {
      const mode_t temp_mode = mode_of(temp);
      EXPECT_TRUE(temp_mode == 0600 || temp_mode == 0640) << "round " << round << ": mode 0" << std::oct << temp_mode;
      std::remove(temp.c_str());
    }
    if (now != previous) changed++;
    previous = now;
  }
  umask(old_mask);
  EXPECT_EQ(mode_of(path), 0640);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The kills must have hit writes in progress, or the test proved nothing.
  EXPECT_GT(interrupted, rounds / 10);
  EXPECT_GT(changed, 0);
  RecordProperty("interrupted_writes", interrupted);
  RecordProperty("seconds", std::to_string(seconds));
#endif
}

}  // namespace

// --- writing only what changes -----------------------------------------------------------

TEST(PrefsWriteIfChanged, MatchesOnlyTheBytesAWriteWouldGive) {
  const Entries entries = {{"Text colour (RRGGBB)", "FF0000"}, {"PHT", ""}};
  const std::string exact = as_written("Text colour (RRGGBB): FF0000\nPHT: \n");
  struct Case {
    const char* name;
    std::string bytes;
    bool matches;
  } cases[] = {
      {"as written", exact, true},
      {"one byte changed", as_written("Text colour (RRGGBB): FF0001\nPHT: \n"), false},
      {"last line end missing", exact.substr(0, exact.size() - 1), false},
      {"a byte more", exact + "x", false},
      {"a blank line more", exact + as_written("\n"), false},
      {"no space after the colon", as_written("Text colour (RRGGBB):FF0000\nPHT: \n"), false},
      {"other line ends", "Text colour (RRGGBB): FF0000\rPHT: \r", false},
      {"empty", "", false},
  };
  const std::string path = fresh_folder() + "/prefs.txt";
  PrefsTable table = table_of(entries);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path, c.bytes);
    EXPECT_EQ(prefs_file_matches(table, path.c_str()), c.matches ? 1 : 0);
  }
  fs::remove(path);
  EXPECT_EQ(prefs_file_matches(table, path.c_str()), 0) << "missing file";
  prefs_free(table);
}

TEST(PrefsWriteIfChanged, LeavesAMatchingFileUntouchedAndReplacesAnotherOne) {
  const std::string folder = fresh_folder();
  const std::string path = folder + "/prefs.txt";
  PrefsTable table = table_of({{"Corner number", "7"}});
  const std::string written = as_written("Corner number: 7\n");
  write_bytes(path, written);
  // An old time, so that any rewrite shows in it.
  const auto old_time = fs::last_write_time(path) - std::chrono::hours(24 * 400);
  fs::last_write_time(path, old_time);
  PlatformFileStamp before, after;
  platform_file_stamp(path.c_str(), &before);
  prefs_write_if_changed(table, path.c_str());
  platform_file_stamp(path.c_str(), &after);
  EXPECT_EQ(platform_file_stamps_equal(&before, &after), 1);
  EXPECT_EQ(read_bytes(path), written);

  write_bytes(path, "Corner number: 3\n");
  prefs_write_if_changed(table, path.c_str());
  EXPECT_EQ(read_bytes(path), written);
  EXPECT_TRUE(temp_files(folder).empty());
  prefs_free(table);
}
