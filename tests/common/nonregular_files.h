// NonRegular files in place of the files the system reads or writes: a FIFO
// (whose ordinary open waits for a writer, or a reader, for ever), endless
// devices and a folder. A reader or writer is run in a child process under an
// alarm, so that one that hangs fails its test instead of stopping the whole
// suite.
//
// On Windows only the folder is made: a Windows file system has no FIFOs,
// and its devices (NUL, CON) cannot be placed at a path by a link, so those
// kinds are not tried there (the POSIX build covers them).
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nonregular_files {

struct NonRegular {
  const char* kind;
  // Puts such a file at path (removing what was there); false on failure.
  bool (*make)(const char* path);
};

// Removes what is at path, a file or an empty folder alike (std::remove
// takes no folder on Windows).
inline void clear(const char* path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

#ifndef _WIN32
inline bool make_fifo(const char* path) {
  clear(path);
  return mkfifo(path, 0600) == 0;
}
inline bool make_zero(const char* path) {
  clear(path);
  return symlink("/dev/zero", path) == 0;
}
inline bool make_urandom(const char* path) {
  clear(path);
  return symlink("/dev/urandom", path) == 0;
}
#endif
inline bool make_folder(const char* path) {
  clear(path);
  std::error_code error;
  return std::filesystem::create_directory(path, error);
}

inline const std::vector<NonRegular>& all() {
#ifdef _WIN32
  static const std::vector<NonRegular> kinds = {{"folder", make_folder}};
#else
  static const std::vector<NonRegular> kinds = {
      {"fifo", make_fifo}, {"dev_zero", make_zero}, {"dev_urandom", make_urandom}, {"folder", make_folder}};
#endif
  return kinds;
}

// Whether path is still no regular file (a writer must have left it alone).
inline bool still_special(const char* path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// Seconds a reader gets before its child process is killed.
constexpr unsigned READER_SECONDS = 10;

}  // namespace nonregular_files

#ifdef _WIN32
// Only a folder is tried on Windows, and opening one cannot hang: the body
// runs in the test itself. (A death-test child would start the program anew
// in a scratch folder of its own, away from the files the test made.)
#define EXPECT_RETURNS_IN_TIME(body) \
  do {                               \
    body;                            \
  } while (0)
#else
// Runs `body` in a child process that must finish, and pass the checks in
// it, within READER_SECONDS. A failed check exits with status 1.
#define EXPECT_RETURNS_IN_TIME(body)                                                           \
  EXPECT_EXIT(                                                                                 \
      {                                                                                        \
        alarm(nonregular_files::READER_SECONDS);                                                  \
        body;                                                                                  \
        std::exit(::testing::Test::HasFailure() ? 1 : 0);                                      \
      },                                                                                       \
      ::testing::ExitedWithCode(0), "")
#endif
