// Special files in place of the files the system reads: a FIFO (whose
// ordinary open waits for a writer for ever), endless devices and a folder.
// A reader is run in a child process under an alarm, so that one that hangs
// fails its test instead of stopping the whole suite.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace special_files {

struct Special {
  const char* kind;
  // Puts such a file at path (removing what was there); false on failure.
  bool (*make)(const char* path);
};

inline bool make_fifo(const char* path) {
  std::remove(path);
  return mkfifo(path, 0600) == 0;
}
inline bool make_zero(const char* path) {
  std::remove(path);
  return symlink("/dev/zero", path) == 0;
}
inline bool make_urandom(const char* path) {
  std::remove(path);
  return symlink("/dev/urandom", path) == 0;
}
inline bool make_folder(const char* path) {
  std::remove(path);
  return mkdir(path, 0700) == 0;
}

inline const std::vector<Special>& all() {
  static const std::vector<Special> kinds = {
      {"fifo", make_fifo}, {"dev_zero", make_zero}, {"dev_urandom", make_urandom}, {"folder", make_folder}};
  return kinds;
}

// Seconds a reader gets before its child process is killed.
constexpr unsigned READER_SECONDS = 10;

}  // namespace special_files

// Runs `body` in a child process that must finish, and pass the checks in
// it, within READER_SECONDS. A failed check exits with status 1.
#define EXPECT_RETURNS_IN_TIME(body)                                                           \
  EXPECT_EXIT(                                                                                 \
      {                                                                                        \
        alarm(special_files::READER_SECONDS);                                                  \
        body;                                                                                  \
        std::exit(::testing::Test::HasFailure() ? 1 : 0);                                      \
      },                                                                                       \
      ::testing::ExitedWithCode(0), "")
