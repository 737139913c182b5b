#include "platform/instance_lock.h"

#include <cstdint>
#include <cstdio>

#include <windows.h>

namespace {

// The mutex while the lock is held; null otherwise.
HANDLE held_mutex = nullptr;

// FNV-1a over the path with ASCII letters folded and both slashes alike:
// Windows paths are compared without case.
uint64_t folded_path_hash(const char* path) {
  uint64_t hash = 14695981039346656037ull;
  for (const char* p = path; *p; p++) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c == '/') c = '\\';
    hash = (hash ^ uint8_t(c)) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

PlatformInstanceLock platform_instance_lock_take() {
  if (held_mutex) return PLATFORM_INSTANCE_LOCK_HELD;
  char folder[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryA(DWORD(sizeof folder), folder);
  if (length == 0 || length >= sizeof folder) return PLATFORM_INSTANCE_LOCK_UNKNOWN;
  // A trailing slash (C:\) names the same folder as none would.
  if (length > 3 && (folder[length - 1] == '\\' || folder[length - 1] == '/')) folder[length - 1] = '\0';
  // Local\: one instance per folder in each user's session.
  char name[64];
  std::snprintf(name, sizeof name, "Local\\vantelo-%016llx", (unsigned long long)folded_path_hash(folder));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (!mutex) return GetLastError() == ERROR_ACCESS_DENIED ? PLATFORM_INSTANCE_LOCK_TAKEN
                                                            : PLATFORM_INSTANCE_LOCK_UNKNOWN;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return PLATFORM_INSTANCE_LOCK_TAKEN;
  }
  held_mutex = mutex;
  return PLATFORM_INSTANCE_LOCK_HELD;
}

PlatformInstanceLock platform_instance_lock_move() {
  if (!held_mutex) return PLATFORM_INSTANCE_LOCK_UNKNOWN;
  platform_instance_lock_release();
  return platform_instance_lock_take();
}

void platform_instance_lock_release() {
  if (!held_mutex) return;
  CloseHandle(held_mutex);
  held_mutex = nullptr;
}
