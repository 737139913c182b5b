// The lock that keeps one program per settings folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/instance_lock.h"
#include "tests/common/environment.h"
#include "tests/common/windows_skip.h"

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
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
  SKIP_ON_WINDOWS("a second process is made by fork");
#ifndef _WIN32
  ScopedEnvironment scope;
  const fs::path one = fs::current_path() / "lock_one";
  const fs::path other = fs::current_path() / "lock_other";
  fs::create_directories(one);
  fs::create_directories(other);
  fs::current_path(one);

  ASSERT_EQ(platform_instance_lock_take(), PLATFORM_INSTANCE_LOCK_HELD);
  EXPECT_EQ(platform_instance_lock_take(), PLATFORM_INSTANCE_LOCK_HELD);  // held already
  EXPECT_EQ(take_in_other_process(one), PLATFORM_INSTANCE_LOCK_TAKEN);
  EXPECT_EQ(take_in_other_process(other), PLATFORM_INSTANCE_LOCK_HELD);
  // The same folder by another path is the same folder.
  const fs::path link = scope.folder / "lock_link";
  fs::remove(link);
  fs::create_directory_symlink(one, link);
  EXPECT_EQ(take_in_other_process(link), PLATFORM_INSTANCE_LOCK_TAKEN);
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
  fs::current_path(scope.folder);
  fs::remove(link);
#endif
}

}  // namespace
