#include "platform/instance_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The working folder, open while the lock is held; -1 otherwise.
int held_folder = -1;

}  // namespace

PlatformInstanceLock platform_instance_lock_take() {
  if (held_folder >= 0) return PLATFORM_INSTANCE_LOCK_HELD;
  // O_CLOEXEC: a program this one starts must not carry the lock on.
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return PLATFORM_INSTANCE_LOCK_UNKNOWN;
  int result;
  do {
    result = flock(folder, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    held_folder = folder;
    return PLATFORM_INSTANCE_LOCK_HELD;
  }
  const int error = errno;
  close(folder);
  return error == EWOULDBLOCK ? PLATFORM_INSTANCE_LOCK_TAKEN : PLATFORM_INSTANCE_LOCK_UNKNOWN;
}

PlatformInstanceLock platform_instance_lock_move() {
  if (held_folder < 0) return PLATFORM_INSTANCE_LOCK_UNKNOWN;
  platform_instance_lock_release();
  return platform_instance_lock_take();
}

void platform_instance_lock_release() {
  if (held_folder < 0) return;
  close(held_folder);
  held_folder = -1;
}
