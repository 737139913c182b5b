// The lock that keeps one program per settings folder.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/instance_lock.h"
#include "tests/common/environment.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char CHILD_FOLDER_VARIABLE[] = "VANTELO_LOCK_TEST_FOLDER";

// The second process of the test below: this program again, running only
// this test, which takes the lock in the folder it is given and ends with
// the result. Skipped when the program runs as usual.
TEST(InstanceLock, TakenByASecondProcess) {
  const char* folder = std::getenv(CHILD_FOLDER_VARIABLE);
  if (!folder) GTEST_SKIP() << "the second process of InstanceLock.OneHolderPerFolderUntilItLetsGo";
  if (_chdir(folder) != 0) std::exit(100);
  std::exit(platform_instance_lock_take() + 10);
}

// What platform_instance_lock_take gives in another process working in
// `folder`, as the program started a second time would see it.
// The child starts in a folder of its own, where the test program makes
// its scratch folder (and, ending early, leaves it).
int take_in_other_process(const fs::path& folder) {
  const fs::path here = fs::current_path();
  const fs::path start = here.parent_path() / "lock_children";
  fs::create_directories(start);
  fs::current_path(start);
  set_environment(CHILD_FOLDER_VARIABLE, folder.string());
  const std::string program = ::testing::internal::GetArgvs()[0];
  const intptr_t code = _spawnl(_P_WAIT, program.c_str(), program.c_str(),
                                "--gtest_filter=InstanceLock.TakenByASecondProcess", nullptr);
  set_environment(CHILD_FOLDER_VARIABLE, std::nullopt);
  fs::current_path(here);
  return int(code) - 10;
}
#else
// What platform_instance_lock_take gives in another process working in
// `folder`, as the program started a second time would see it. The child
// lets go of what it inherited first: a copy of this process's descriptor
// would hold the very same lock.
int take_in_other_process(const fs::path& folder) {
  const pid_t child = fork();
  if (child == 0) {
    platform_instance_lock_release();
    if (chdir(folder.c_str()) != 0) _exit(100);
    _exit(platform_instance_lock_take() + 10);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -100;
  return WEXITSTATUS(status) - 10;
}
#endif

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
  ScopedEnvironment scope;
  const fs::path one = scope.folder / "lock_one";
  const fs::path other = scope.folder / "lock_other";
  fs::create_directories(one);
  fs::create_directories(other);
  fs::current_path(one);

  ASSERT_EQ(platform_instance_lock_take(), PLATFORM_INSTANCE_LOCK_HELD);
  EXPECT_EQ(platform_instance_lock_take(), PLATFORM_INSTANCE_LOCK_HELD);  // held already
  EXPECT_EQ(take_in_other_process(one), PLATFORM_INSTANCE_LOCK_TAKEN);
  EXPECT_EQ(take_in_other_process(other), PLATFORM_INSTANCE_LOCK_HELD);
  // The same folder by another path is the same folder.
#ifdef _WIN32
  std::string shouted = one.string();
  for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(take_in_other_process(shouted), PLATFORM_INSTANCE_LOCK_TAKEN);
#else
  const fs::path link = scope.folder / "lock_link";
  fs::remove(link);
  fs::create_directory_symlink(one, link);
  EXPECT_EQ(take_in_other_process(link), PLATFORM_INSTANCE_LOCK_TAKEN);
  fs::remove(link);
#endif
  // Nothing is written into the folder.
  EXPECT_TRUE(fs::is_empty(one));

  // Moved to another working folder: that one is held, the first let go.
  fs::current_path(other);
  EXPECT_EQ(platform_instance_lock_move(), PLATFORM_INSTANCE_LOCK_HELD);
  EXPECT_EQ(take_in_other_process(other), PLATFORM_INSTANCE_LOCK_TAKEN);
  EXPECT_EQ(take_in_other_process(one), PLATFORM_INSTANCE_LOCK_HELD);

  platform_instance_lock_release();
  EXPECT_EQ(take_in_other_process(other), PLATFORM_INSTANCE_LOCK_HELD);
  // Nothing held: a move takes nothing.
  EXPECT_EQ(platform_instance_lock_move(), PLATFORM_INSTANCE_LOCK_UNKNOWN);
  EXPECT_EQ(take_in_other_process(other), PLATFORM_INSTANCE_LOCK_HELD);
}

}  // namespace
