// The monotonic clock and the sleep the POSIX backends share (see
// backend_common.h).
#include <cerrno>
#include <ctime>

#include "platform/backend_common.h"

uint64_t platform_monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t platform_monotonic_ms() { return platform_monotonic_ns() / 1000000u; }

void platform_sleep_ns(uint64_t ns) {
  timespec wait{};
  wait.tv_sec = time_t(ns / 1000000000u);
  wait.tv_nsec = long(ns % 1000000000u);
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
