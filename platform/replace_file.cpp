#include "platform/replace_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

char* copy_text(const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  memcpy(copy, text, length + 1);
  return copy;
}

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

// The folder part of a path: "." for a bare name, "/" for a file in the root.
char* folder_of(const char* path) {
  size_t end = strlen(path);
  while (end > 0 && !is_separator(path[end - 1])) end--;
  if (end == 0) return copy_text(".");
  size_t keep = end > 1 ? end - 1 : end;  // drop the separator, but keep a lone root
  char* folder = static_cast<char*>(malloc(keep + 1));
  memcpy(folder, path, keep);
  folder[keep] = '\0';
  return folder;
}

#ifdef _WIN32

bool writable(const char* path, bool want_folder) {
  struct _stat info;
  if (_stat(path, &info) != 0) return false;
  bool folder = (info.st_mode & _S_IFDIR) != 0;
  if (folder != want_folder) return false;
  if (!(info.st_mode & _S_IWRITE)) return false;
  return _access(path, 2) == 0;
}

#else

bool writable(const char* path, bool want_folder) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  if (want_folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return false;
  return access(path, W_OK) == 0;
}

#endif

}  // namespace

char* replace_file_target(const char* path) {
#ifndef _WIN32
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) return realpath(path, nullptr);
#endif
  return copy_text(path);
}

int replace_file_allowed(const char* target) {
#ifdef _WIN32
  struct _stat info;
  int found = _stat(target, &info);
#else
  struct stat info;
  int found = stat(target, &info);
#endif
  if (found == 0) {
    if (!writable(target, false)) return 0;
  } else if (errno != ENOENT) {
    return 0;
  }
  char* folder = folder_of(target);
  bool ok = writable(folder, true);
  free(folder);
  return ok ? 1 : 0;
}

FILE* replace_file_create_temp(const char* temp_path, int flags) {
  const bool binary = (flags & REPLACE_FILE_BINARY) != 0;
#ifdef _WIN32
  // _O_EXCL: fails when the file exists (the "x" of fopen is not known to
  // every msvcrt.dll). Windows has no group or other bits; the target's
  // read-only bit is copied before the move.
  int fd = _open(temp_path, _O_WRONLY | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT) | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, binary ? "wb" : "wt");
  if (!file) {
    _close(fd);
    remove(temp_path);
  }
  return file;
#else
  // O_EXCL also refuses a symbolic link at the path, dangling or not.
  int fd = open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, binary ? "wb" : "w");
  if (!file) {
    close(fd);
    remove(temp_path);
  }
  return file;
#endif
}

int replace_file_sync(FILE* temp) {
  if (fflush(temp) != 0) return 0;
#ifdef _WIN32
  return _commit(_fileno(temp)) == 0 ? 1 : 0;
#else
  return fsync(fileno(temp)) == 0 ? 1 : 0;
#endif
}

int replace_file_copy_mode(const char* target, const char* temp_path) {
#ifdef _WIN32
  struct _stat info;
  if (_stat(target, &info) != 0) return 1;
  return _chmod(temp_path, info.st_mode & (_S_IREAD | _S_IWRITE)) == 0 ? 1 : 0;
#else
  struct stat info;
  mode_t mode;
  if (stat(target, &info) == 0) {
    mode = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    // umask can only be read by setting it; put it straight back.
    mode_t mask = umask(022);
    umask(mask);
    mode = 0666 & ~mask;
  } else {
    return 0;
  }
  return chmod(temp_path, mode) == 0 ? 1 : 0;
#endif
}

int replace_file_commit(const char* temp_path, const char* target) {
#ifdef _WIN32
  // rename() refuses an existing target on Windows.
  return MoveFileExA(temp_path, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
#else
  return rename(temp_path, target) == 0 ? 1 : 0;
#endif
}

FILE* replace_file_create_unique_temp(const char* target, char** temp_path, int flags) {
#ifdef _WIN32
  const unsigned long process = static_cast<unsigned long>(_getpid());
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  // The process id keeps two processes apart, the count two writes of one
  // process; a name that is taken all the same (a leftover of a killed
  // process whose id came round again, or a file of the user's) is skipped.
  static unsigned serial = 0;
  const size_t size = strlen(target) + 48;
  char* path = static_cast<char*>(malloc(size));
  for (int attempt = 0; attempt < REPLACE_FILE_TEMP_ATTEMPTS; attempt++) {
    snprintf(path, size, "%s.%lu-%u.tmp", target, process, serial++);
    if (FILE* file = replace_file_create_temp(path, flags)) {
      *temp_path = path;
      return file;
    }
    if (errno != EEXIST) break;
  }
  free(path);
  *temp_path = nullptr;
  return nullptr;
}

namespace {

// In a folder that is not writable no temporary file can be made there,
// but a writable file in it can still be written in place. Opened without
// waiting and kept only when it is a regular file, then emptied.
FILE* open_in_place(const char* target, int flags) {
  const bool binary = (flags & REPLACE_FILE_BINARY) != 0;
#ifdef _WIN32
  if (!writable(target, false)) return nullptr;
  int fd = _open(target, _O_WRONLY | _O_TRUNC | (binary ? _O_BINARY : _O_TEXT) | _O_NOINHERIT);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, binary ? "wb" : "wt");
  if (!file) _close(fd);
  return file;
#else
  if (!writable(target, false)) return nullptr;
  int fd = open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, binary ? "wb" : "w");
  if (!file) close(fd);
  return file;
#endif
}

int write_in_place(const char* target, ReplaceFileWriter write, const void* context, int flags) {
  FILE* file = open_in_place(target, flags);
  if (!file) return 0;
  bool ok = write(file, context) != 0;
  if (flags & REPLACE_FILE_SYNC) ok = ok && replace_file_sync(file);
  ok = (fclose(file) == 0) && ok;
  return ok ? 1 : 0;
}

bool folder_writable(const char* target) {
  char* folder = folder_of(target);
  bool ok = writable(folder, true);
  free(folder);
  return ok;
}

}  // namespace

int replace_file_with_writer(const char* path, ReplaceFileWriter write, const void* context, int flags) {
  char* target = replace_file_target(path);
  if (!target) return 0;
  if (!replace_file_allowed(target)) {
    int done = 0;
    if ((flags & REPLACE_FILE_IN_PLACE_FALLBACK) && !folder_writable(target))
      done = write_in_place(target, write, context, flags);
    free(target);
    return done;
  }
  // The content goes into a fresh file of our own under a name nobody else
  // uses, owner-only while it is written; nothing that already sits beside
  // the target is opened, followed or removed.
  char* temp_path = nullptr;
  int done = 0;
  if (FILE* temp = replace_file_create_unique_temp(target, &temp_path, flags)) {
    bool ok = write(temp, context) != 0;
    if (flags & REPLACE_FILE_SYNC) ok = ok && replace_file_sync(temp);
    ok = (fclose(temp) == 0) && ok;
    done = ok && replace_file_copy_mode(target, temp_path) && replace_file_commit(temp_path, target);
    if (!done) remove(temp_path);
  }
  free(temp_path);
  free(target);
  return done;
}

static int write_text(FILE* temp, const void* context) {
  return fputs(static_cast<const char*>(context), temp) >= 0;
}

int replace_file_with_text(const char* path, const char* text, int flags) {
  return replace_file_with_writer(path, write_text, text, flags);
}
