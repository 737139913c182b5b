#include "platform/folders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_stamp.h"
#include "platform/regular_file.h"

#ifdef _WIN32
#include <direct.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

char* copy_string(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

bool is_slash(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

bool is_folder(const char* path) {
#ifdef _WIN32
  struct _stat info;
  return _stat(path, &info) == 0 && (info.st_mode & _S_IFDIR);
#else
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// Makes one folder; 1 when it is a folder afterwards.
int make_one_folder(const char* path) {
#ifdef _WIN32
  if (_mkdir(path) == 0) return 1;
#else
  if (mkdir(path, 0700) == 0) return 1;
#endif
  return is_folder(path);
}

}  // namespace

const char* platform_environment(const char* name) { return name ? std::getenv(name) : nullptr; }

char* platform_home_folder() {
#ifdef _WIN32
  const char* profile = std::getenv("USERPROFILE");
  if (profile && *profile) return copy_string(profile);
  const char* drive = std::getenv("HOMEDRIVE");
  const char* path = std::getenv("HOMEPATH");
  if (!drive || !path || !*path) return nullptr;
  const size_t size = std::strlen(drive) + std::strlen(path) + 1;
  char* home = static_cast<char*>(std::malloc(size));
  if (!home) return nullptr;
  std::strcpy(home, drive);
  std::strcat(home, path);
  return home;
#else
  const char* home = std::getenv("HOME");
  if (home && *home) return copy_string(home);
  // No HOME (a service manager may start programs so): the password entry.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size < 1024) size = 16384;
  char* buffer = static_cast<char*>(std::malloc(size_t(size)));
  if (!buffer) return nullptr;
  struct passwd entry;
  struct passwd* found = nullptr;
  char* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer, size_t(size), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    result = copy_string(found->pw_dir);
  }
  std::free(buffer);
  return result;
#endif
}

int platform_path_is_absolute(const char* path) {
  if (!path || !*path) return 0;
#ifdef _WIN32
  const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && is_slash(path[2]);
  return drive || (is_slash(path[0]) && is_slash(path[1]));
#else
  return path[0] == '/';
#endif
}

int platform_make_folder(const char* path) {
  if (!path || !*path) return 0;
  char* partial = copy_string(path);
  if (!partial) return 0;
  // The leading slashes of an absolute path (and a drive's "C:") are no
  // folders to make.
  size_t start = 0;
#ifdef _WIN32
  if (partial[0] && partial[1] == ':') start = 2;
#endif
  while (is_slash(partial[start])) start++;
  // Trailing slashes dropped: Windows' _stat and _mkdir refuse them.
  size_t end = std::strlen(partial);
  while (end > start && is_slash(partial[end - 1])) partial[--end] = '\0';
  int made = 1;
  if (!is_folder(partial)) {
    // Each folder on the way, from the top down.
    for (size_t i = start; i < end && made; i++) {
      // At the first slash of each run only, so no name ends in a slash.
      if (!is_slash(partial[i]) || is_slash(partial[i - 1])) continue;
      const char slash = partial[i];
      partial[i] = '\0';
      made = make_one_folder(partial);
      partial[i] = slash;
    }
    if (made) made = make_one_folder(partial);
  }
  std::free(partial);
  return made;
}

int platform_change_folder(const char* path) {
  if (!path) return 0;
#ifdef _WIN32
  return _chdir(path) == 0;
#else
  return chdir(path) == 0;
#endif
}

int platform_working_folder_is(const char* path) {
  if (!path) return 0;
#ifdef _WIN32
  // A folder in use as a working folder cannot be removed here; identity
  // (volume and file index) tells another folder at the path.
  PlatformFileStamp here, there;
  platform_file_stamp(".", &here);
  platform_file_stamp(path, &there);
  return here.exists && there.exists && here.device == there.device && here.file_number == there.file_number;
#else
  // A removed folder keeps its number while a process sits in it, and a new
  // folder at the path may even be given the same one: the link count of 0
  // tells the removed one.
  struct stat here, there;
  if (stat(".", &here) != 0 || here.st_nlink == 0 || stat(path, &there) != 0) return 0;
  return here.st_dev == there.st_dev && here.st_ino == there.st_ino;
#endif
}

char* platform_program_folder() {
  size_t size = 256;
  for (;;) {
    char* buffer = static_cast<char*>(std::malloc(size));
    if (!buffer) return nullptr;
#ifdef _WIN32
    const DWORD got = GetModuleFileNameA(nullptr, buffer, DWORD(size));
    const bool fits = got > 0 && got < size;
    const size_t length = got;
    if (got == 0) {
      std::free(buffer);
      return nullptr;
    }
#else
    const ssize_t got = readlink("/proc/self/exe", buffer, size);
    if (got <= 0) {
      std::free(buffer);
      return nullptr;
    }
    const bool fits = size_t(got) < size;
    const size_t length = size_t(got);
#endif
    if (fits) {
      buffer[length] = '\0';
      // Cut the program's own name, keeping a lone leading slash.
      size_t end = length;
      while (end > 0 && !is_slash(buffer[end - 1])) end--;
      while (end > 1 && is_slash(buffer[end - 1])) end--;
      if (end == 0) {
        std::free(buffer);
        return nullptr;
      }
      buffer[end] = '\0';
      return buffer;
    }
    std::free(buffer);
    if (size >= 65536) return nullptr;
    size *= 2;
  }
}

int platform_readable_file(const char* path) {
  FILE* file = platform_open_regular_file(path, "rb");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

#ifdef _WIN32
void platform_console_attach() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}
#else
void platform_console_attach() {}
#endif
