// Entry point of every test program. The system opens files by bare names in
// the working directory, and ctest runs test cases side by side as separate
// processes, so each process first moves into a scratch folder of its own
// (removed again at the end) and no two cases share a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

// Creates a new folder "run-XXXXXXXX" (random hexadecimal) in the current
// folder; creating it is what claims the name, so two processes never share
// one. Empty on failure.
static fs::path make_scratch_folder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (error) return {};
  for (int attempt = 0; attempt < 100; attempt++) {
    char name[32];
    std::snprintf(name, sizeof name, "run-%08llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    fs::path folder = here / name;
    if (fs::create_directory(folder, error)) return folder;
  }
  return {};
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const fs::path scratch = make_scratch_folder();
  std::error_code error;
  if (scratch.empty() || (fs::current_path(scratch, error), error)) {
    std::perror("test scratch folder");
    return 2;
  }
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  fs::current_path(scratch.parent_path(), ignored);
  fs::remove_all(scratch, ignored);
  return result;
}
