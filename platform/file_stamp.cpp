/*
 * Describes a file from outside, without reading it, and compares two such descriptions. POSIX
 * takes them from stat; Windows takes them from the attributes of a handle opened for no access.
 * Both builds zero the stamp first, so any failure leaves exists 0 and every other field 0. Times
 * are turned into nanoseconds since 1970 and set against the present, read on the same scale, to
 * mark a stamp unsettled.
 */
#include "platform/file_stamp.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <time.h>
#endif

namespace {

// Coarser than any file system's time step but FAT's two seconds.
constexpr int64_t UNSETTLED_NS = 3000000000LL;

// File times count 100 ns from 1601; 11644473600 s separate that from 1970.
[[maybe_unused]] int64_t filetime_to_unix_ns(uint64_t filetime) {
  // The file-time epoch offset is subtracted before scaling to nanoseconds: 116444736000000000
  // gives 0, and 10,000,000 more (one second) gives 1,000,000,000.
  return (int64_t(filetime) - 116444736000000000LL) * 100;
}

#ifdef _WIN32
int64_t now_ns() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return filetime_to_unix_ns((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}
#else
int64_t now_ns() {
  timespec now;
  // When the clock cannot be read, 0 is returned; the present then counts as 1970, so any later
  // modification time comes out unsettled.
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
#endif

}  // namespace

#ifdef _WIN32
const char PLATFORM_TEXT_LINE_END[] = "\r\n";

void platform_file_stamp(const char* path, PlatformFileStamp* out) {
  std::memset(out, 0, sizeof *out);
  if (!path) return;
  // Opened for no access at all: only the attributes are read, and a file
  // another program holds open for writing can still be examined.
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  const BOOL ok = GetFileInformationByHandle(file, &info);
  // When this second query fails, changed_ns keeps the 0 set by the memset.
  const BOOL have_change = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
  CloseHandle(file);
  // A file that opened but whose attributes could not be read still reports exists 0.
  if (!ok) return;
  out->exists = 1;
  out->device = info.dwVolumeSerialNumber;
  out->file_number = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out->size = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  const uint64_t filetime = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  out->modified_ns = filetime_to_unix_ns(filetime);
  if (have_change) out->changed_ns = filetime_to_unix_ns(uint64_t(basic.ChangeTime.QuadPart));
  // Modified within the last three seconds: a file written at 8.5 s and stamped at 10.0 s is 1.5e9
  // ns old, under 3e9, so it is unsettled. A modification time ahead of the clock gives a negative
  // age and is unsettled too.
  out->unsettled = now_ns() - out->modified_ns < UNSETTLED_NS;
}
#else
const char PLATFORM_TEXT_LINE_END[] = "\n";

void platform_file_stamp(const char* path, PlatformFileStamp* out) {
  std::memset(out, 0, sizeof *out);
  struct stat info;
  // stat follows symbolic links. A null path or a failed stat leaves the all-zero stamp.
  if (!path || stat(path, &info) != 0) return;
  out->exists = 1;
  out->device = uint64_t(info.st_dev);
  out->file_number = uint64_t(info.st_ino);
  out->size = int64_t(info.st_size);
  out->modified_ns = int64_t(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  out->changed_ns = int64_t(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
  out->unsettled = now_ns() - out->modified_ns < UNSETTLED_NS;
}
#endif

// Two stamps of missing files are both all zero and so compare equal. The unsettled mark is left
// out.
int platform_file_stamps_equal(const PlatformFileStamp* a, const PlatformFileStamp* b) {
  return a->exists == b->exists && a->device == b->device && a->file_number == b->file_number &&
         a->size == b->size && a->modified_ns == b->modified_ns && a->changed_ns == b->changed_ns;
}
