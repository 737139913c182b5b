#include "platform/regular_file.h"

#include <cstring>

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The modes offered: read, write (binary or text), append (text).
const char* const open_modes[] = {"rb", "wb", "w", "a"};

bool mode_known(const char* mode) {
  for (const char* known : open_modes)
    if (std::strcmp(known, mode) == 0) return true;
  return false;
}

}  // namespace

FILE* platform_open_regular_file(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  if (!mode_known(mode)) return nullptr;
#ifdef _WIN32
  // No FIFOs in the file system here; the check after opening turns away
  // devices such as NUL and CON.
  FILE* file = std::fopen(path, mode);
  if (!file) return nullptr;
  struct _stat info;
  if (_fstat(_fileno(file), &info) != 0 || !(info.st_mode & _S_IFREG)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
#else
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of
  // waiting for a writer, and for writing fails at once when no reader is
  // there. O_TRUNC leaves FIFOs and devices alone.
  const int flags = mode[0] == 'r'   ? O_RDONLY
                    : mode[0] == 'a' ? (O_WRONLY | O_CREAT | O_APPEND)
                                     : (O_WRONLY | O_CREAT | O_TRUNC);
  int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  // A regular file never blocks; the stream gets ordinary blocking I/O.
  int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
#endif
}
