// One running program per settings folder: a lock on the working folder,
// held from the start to the end of the process.
//
// POSIX: an advisory lock (flock) on the working folder itself, through a
// descriptor kept open for the process's life. Nothing is written into the
// folder, and the kernel lets go of the lock when the process ends, however
// it ends, so no stale lock is ever left behind.
// Windows: a named mutex whose name is made from the working folder's full
// path (letters folded, so that C:\Users\A and c:\users\a are one folder);
// the system closes it with the process.
#pragma once

// What platform_instance_lock_take found.
enum PlatformInstanceLock {
  PLATFORM_INSTANCE_LOCK_HELD = 1,     // this process holds the lock now
  PLATFORM_INSTANCE_LOCK_TAKEN = 0,    // another process holds it
  PLATFORM_INSTANCE_LOCK_UNKNOWN = -1, // it could not be tried (the file system or system refused)
};

// Takes the lock for the working folder without waiting. Taking it again
// while held returns HELD.
PlatformInstanceLock platform_instance_lock_take();

// Lets go of the lock (the process's end does the same).
void platform_instance_lock_release();

// After the working folder changed: when this process holds a lock, lets go
// of it and takes the working folder's instead, and returns what that take
// gives; otherwise takes nothing and returns UNKNOWN.
PlatformInstanceLock platform_instance_lock_move();
