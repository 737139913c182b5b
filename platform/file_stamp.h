// What a file looks like from outside, without reading it: enough to tell
// that a settings file may have changed since it was last read.
//
// A stamp holds the file's identity (the device and the file's number on it;
// on Windows the volume serial number and the file index), its size, its
// modification time and its change time. An editor that saves by writing a
// new file and renaming it over the old one changes the identity even when
// the size and time come out the same; one that rewrites in place changes the
// size or the time. A change of permissions (a file made readable again)
// moves the change time alone.
//
// The time a file system records moves in steps (a few milliseconds, up to
// two seconds on FAT), so a file changed twice within one step can keep its
// stamp. A stamp taken while the file's time is that close to the present is
// marked unsettled: a caller must not trust it to stand for the content.
#pragma once

#include <cstdint>

struct PlatformFileStamp {
  int exists;            // 0: no file there (the other fields are zero)
  uint64_t device;
  uint64_t file_number;
  int64_t size;
  int64_t modified_ns;   // modification time, nanoseconds since 1970 UTC
  int64_t changed_ns;    // change time (content or attributes), the same scale
  int unsettled;         // modified within the last few seconds
};

// The stamp of the file (or folder) at path (symbolic links followed). A
// path that cannot be examined gives exists 0.
void platform_file_stamp(const char* path, PlatformFileStamp* out);

// 1 when the two stamps describe the same file with the same size and times
// (existence included). The unsettled mark is not compared.
int platform_file_stamps_equal(const PlatformFileStamp* a, const PlatformFileStamp* b);

// What a stream opened in text mode writes for "\n": "\r\n" on Windows, "\n"
// elsewhere.
extern const char PLATFORM_TEXT_LINE_END[];
