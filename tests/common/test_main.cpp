// Entry point of every test program. The system opens files by bare names in
// the working directory, and ctest runs test cases side by side as separate
// processes, so each process first moves into a scratch folder of its own
// (removed again at the end) and no two cases share a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string pattern = std::filesystem::current_path().string() + "/run-XXXXXX";
  char* scratch = mkdtemp(pattern.data());
  if (!scratch || chdir(scratch) != 0) {
    std::perror("test scratch folder");
    return 2;
  }
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::current_path("..", ignored);
  std::filesystem::remove_all(scratch, ignored);
  return result;
}
