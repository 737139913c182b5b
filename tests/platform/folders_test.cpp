// Folders: making them, the program's own folder, absolute paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folders.h"
#include "tests/common/environment.h"

namespace fs = std::filesystem;

namespace {

// platform_make_folder returns 1 once the whole path exists, whether it made the levels or found
// them already there.
TEST(Folders, MakeFolderMakesEveryMissingLevelAndAcceptsAnExistingOne) {
  const fs::path deep = fs::current_path() / "a" / "b" / "c";
  ASSERT_EQ(platform_make_folder(deep.string().c_str()), 1);
  EXPECT_TRUE(fs::is_directory(deep));
#ifndef _WIN32
  // Settings are the user's own: each new level is closed to others.
  EXPECT_EQ(fs::status(fs::current_path() / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(deep).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_EQ(platform_make_folder(deep.string().c_str()), 1) << "an existing folder";
  EXPECT_EQ(platform_make_folder((deep.string() + "/").c_str()), 1) << "a trailing slash";
  // Doubled and trailing slashes are accepted, and a relative path resolves against the working
  // folder.
  EXPECT_EQ(platform_make_folder("relative//x/"), 1) << "relative to the working folder, doubled slashes";
  EXPECT_TRUE(fs::is_directory("relative/x"));
}

// A regular file at the path, or above it, makes the call return 0 without creating anything
// beneath it; empty and null paths also return 0.
TEST(Folders, MakeFolderFailsOnAFileInTheWay) {
  std::ofstream("file") << "x";
  EXPECT_EQ(platform_make_folder("file"), 0);
  EXPECT_EQ(platform_make_folder("file/below"), 0);
  EXPECT_FALSE(fs::exists("file/below"));
  EXPECT_EQ(platform_make_folder(""), 0);
  EXPECT_EQ(platform_make_folder(nullptr), 0);
}

TEST(Folders, ChangeFolderMovesTheWorkingFolder) {
  ScopedEnvironment scope;
  fs::create_directory("there");
  // canonical gives the absolute form that current_path reports after the move, so the two compare
  // equal.
  const fs::path there = fs::canonical("there");
  ASSERT_EQ(platform_change_folder("there"), 1);
  EXPECT_EQ(fs::current_path(), there);
  // A failed change returns 0 and leaves the working folder where it was.
  EXPECT_EQ(platform_change_folder("missing"), 0);
  EXPECT_EQ(fs::current_path(), there);
}

TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
  const std::string folder = take(platform_program_folder());
  // The folder is absolute and has no trailing slash, and the test executable itself must sit
  // directly inside it.
  ASSERT_EQ(platform_path_is_absolute(folder.c_str()), 1) << folder;
  EXPECT_NE(folder.back(), '/');
#ifdef _WIN32
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "platform_tests.exe")) << folder;
#else
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "platform_tests")) << folder;
#endif
}

TEST(Folders, HomeFolderComesFromTheEnvironmentFirst) {
  ScopedEnvironment scope;
#ifdef _WIN32
  // USERPROFILE wins when set; once it is removed, HOMEDRIVE and HOMEPATH are joined as they
  // stand, "D:" + "\home\else".
  scope.set("USERPROFILE", std::string("C:\\Users\\someone"));
  EXPECT_EQ(take(platform_home_folder()), "C:\\Users\\someone");
  scope.set("USERPROFILE", std::nullopt);
  scope.set("HOMEDRIVE", std::string("D:"));
  scope.set("HOMEPATH", std::string("\\home\\else"));
  EXPECT_EQ(take(platform_home_folder()), "D:\\home\\else");
#else
  scope.set("HOME", std::string("/home/someone"));
  EXPECT_EQ(take(platform_home_folder()), "/home/someone");
  // Without HOME the password database still names one.
  scope.set("HOME", std::nullopt);
  // The fallback result is only checked for being absolute, since the password database entry
  // varies by machine.
  const std::string from_passwd = take(platform_home_folder());
  EXPECT_EQ(platform_path_is_absolute(from_passwd.c_str()), 1) << from_passwd;
#endif
}

TEST(Folders, AbsolutePaths) {
  struct Case {
    const char* path;
    int absolute;
  };
#ifdef _WIN32
  // Windows needs a drive letter with a separator of either kind, or a two-separator UNC prefix;
  // "C:x" is drive-relative and "\x" has no drive, so both count as relative.
  const Case cases[] = {{"C:\\x", 1}, {"c:/x", 1}, {"\\\\server\\share", 1}, {"//server/share", 1},
                        {"C:x", 0},   {"x\\y", 0}, {"\\x", 0},               {"", 0}};
#else
  // Only a leading slash makes a path absolute; "~/x" is not expanded.
  const Case cases[] = {{"/x", 1}, {"/", 1}, {"x/y", 0}, {"./x", 0}, {"~/x", 0}, {"", 0}};
#endif
  for (const Case& c : cases) EXPECT_EQ(platform_path_is_absolute(c.path), c.absolute) << c.path;
  EXPECT_EQ(platform_path_is_absolute(nullptr), 0);
}

}  // namespace
