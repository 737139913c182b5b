/*
 * Finds the program's settings folder and font. The folder's path comes from the environment;
 * entering it makes it the working folder and chooses the font anew, from font.dat there or from
 * the installed places. Two heap strings owned here carry the state between calls: the font
 * chosen, which popup_font_path reads, and the folder entered, without which settings_folder_check
 * does nothing; settings_folder_reset frees both.
 */
#include "popup/installation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"

// Set by the build; these defaults serve a build that does not pass them.
#ifndef VANTELO_VERSION
#define VANTELO_VERSION "0"
#endif
#ifndef VANTELO_FONT_FROM_PROGRAM
#define VANTELO_FONT_FROM_PROGRAM "../share/vantelo/font.dat"
#endif
#ifndef VANTELO_INSTALLED_FONT
#define VANTELO_INSTALLED_FONT "/usr/local/share/vantelo/font.dat"
#endif

namespace {

constexpr char PROGRAM_FOLDER_NAME[] = "vantelo";
constexpr char WINDOWS_FOLDER_NAME[] = "Vantelo";
constexpr char CONFIG_UNDER_HOME[] = ".config";

// The font chosen, when not font.dat: a heap string.
char* chosen_font = nullptr;
// The settings folder settings_folder_enter entered, or null: a heap string.
char* entered_folder = nullptr;

// folder + "/" + name as a new heap string.
char* join_path(const char* folder, const char* name) {
  const size_t folder_length = std::strlen(folder);
  const size_t name_length = std::strlen(name);
  // One byte for a separator, which may go unused, and one for the terminating null.
  char* path = static_cast<char*>(std::malloc(folder_length + 1 + name_length + 1));
  if (!path) return nullptr;
  std::memcpy(path, folder, folder_length);
  size_t at = folder_length;
  // A separator only where the folder does not end in one: "/home/u" or "/home/u/" with "x" both
  // give "/home/u/x", and an empty folder gives "/x".
  if (at == 0 || (folder[at - 1] != '/' && folder[at - 1] != '\\')) path[at++] = '/';
  std::memcpy(path + at, name, name_length + 1);
  return path;
}

char* copy_string(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// The path when the file is readable, else null; frees it in that case.
char* keep_if_readable(char* path) {
  if (path && platform_readable_file(path)) return path;
  std::free(path);
  return nullptr;
}

}  // namespace

const char* popup_version() { return VANTELO_VERSION; }

char* settings_folder_path() {
#ifdef _WIN32
  // The user's roaming application data, where Windows programs keep their
  // settings.
  const char* app_data = platform_environment("APPDATA");
  // A relative APPDATA gives no folder, and on Windows the XDG rules below are never reached.
  return platform_path_is_absolute(app_data) ? join_path(app_data, WINDOWS_FOLDER_NAME) : nullptr;
#endif
  const char* config_home = platform_environment("XDG_CONFIG_HOME");
  if (platform_path_is_absolute(config_home)) return join_path(config_home, PROGRAM_FOLDER_NAME);
  char* home = platform_home_folder();
  if (!home) return nullptr;
  // A home of "/home/u" gives "/home/u/.config", then "/home/u/.config/vantelo"; each string is
  // freed once the next is built.
  char* config = join_path(home, CONFIG_UNDER_HOME);
  std::free(home);
  if (!config) return nullptr;
  char* folder = join_path(config, PROGRAM_FOLDER_NAME);
  std::free(config);
  return folder;
}

char* installed_font_path(const char* program_folder) {
  if (program_folder) {
    char* found = keep_if_readable(join_path(program_folder, FONT_FILE_NAME));
    // Tried only when font.dat beside the program cannot be read.
    if (!found) found = keep_if_readable(join_path(program_folder, VANTELO_FONT_FROM_PROGRAM));
    if (found) return found;
  }
  // Tried last, and also when there is no program folder.
  return keep_if_readable(copy_string(VANTELO_INSTALLED_FONT));
}

int popup_font_choose(const char* program_folder) {
  // The earlier choice is freed first, so choosing again after the folder is entered anew does not
  // leak it.
  std::free(chosen_font);
  chosen_font = nullptr;
  // The working folder's font.dat leaves chosen_font null, so popup_font_path names it.
  if (platform_readable_file(FONT_FILE_NAME)) return 1;
  chosen_font = installed_font_path(program_folder);
  return chosen_font != nullptr;
}

int popup_font_find() {
  char* program_folder = platform_program_folder();
  const int found = popup_font_choose(program_folder);
  std::free(program_folder);
  return found;
}

int popup_font_missing() {
  char text[1024];
  std::snprintf(text, sizeof text,
                "Vantelo has no font to draw with: there is no %s in the working folder, and the "
                "installed default font (%s, or beside the program) cannot be read.",
                FONT_FILE_NAME, VANTELO_INSTALLED_FONT);
  platform_message_box(ERROR_CAPTION, text);
  return POPUP_EXIT_NO_FONT;
}

int popup_already_running() {
  platform_message_box(ERROR_CAPTION,
                       "Vantelo is already running with the settings in this folder; this start ends here.");
  return POPUP_EXIT_ALREADY_RUNNING;
}

int settings_folder_enter() {
  char* folder = settings_folder_path();
  // Each step runs only when the one before succeeded.
  const int entered = folder && platform_make_folder(folder) && platform_change_folder(folder);
  if (!entered) {
    std::free(folder);
    return 0;
  }
  // The old choice and folder are freed before the new folder is kept; the font is chosen after
  // entering, since font.dat is looked for in the new working folder.
  settings_folder_reset();
  entered_folder = folder;
  popup_font_find();
  return 1;
}

int settings_folder_check() {
  if (!entered_folder || platform_working_folder_is(entered_folder)) return 0;
  // With nothing at the path yet, 0, and the next check tries again.
  if (!platform_change_folder(entered_folder)) return 0;
  popup_font_find();
  // The lock went with the old folder: a start in the new one must find
  // this program there. Should one already run there, both go on.
  platform_instance_lock_move();
  return 1;
}

int settings_folder_failed() {
  char* folder = settings_folder_path();
  std::fprintf(stderr, "vantelo: cannot make or enter the settings folder %s\n",
               folder ? folder : "(neither XDG_CONFIG_HOME nor a home folder is set)");
  std::free(folder);
  return POPUP_EXIT_NO_SETTINGS_FOLDER;
}

const char* popup_font_path() { return chosen_font ? chosen_font : FONT_FILE_NAME; }

void settings_folder_reset() {
  std::free(chosen_font);
  chosen_font = nullptr;
  std::free(entered_folder);
  entered_folder = nullptr;
}
