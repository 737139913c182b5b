// What the program knows of its installation: its version, its settings
// folder and where the default font was installed.
//
// Started plainly, vantelo works in its working folder. Started with
// --settings-folder it first makes the user's settings folder its working
// folder: $XDG_CONFIG_HOME/vantelo when that variable holds an absolute path
// (the XDG rule: anything else is ignored), else <home>/.config/vantelo; on
// Windows %APPDATA%\Vantelo (none when APPDATA is not an absolute path). The
// folder is made, readable by the user only, when it is missing. prefs.txt
// and the PHT export are then read and written there as usual.
//
// While the program runs, the settings folder is looked at with each look at
// prefs.txt: one removed and made again at its path is entered again.
//
// The font: font.dat in the working folder (the settings folder with
// --settings-folder) when there is one, else the installed default font,
// which is only ever read. With neither, the program says so and ends
// (POPUP_EXIT_NO_FONT) rather than show an empty box. The installed font is
// looked for, in this order:
//   1. font.dat beside the executable (a build folder; the Windows install);
//   2. <program folder>/<FONT_FROM_PROGRAM>, the install layout's data folder
//      reached from its bin folder ("../share/vantelo/font.dat"), so that an
//      installed tree still finds its font after being moved or extracted
//      elsewhere;
//   3. the absolute path the build was configured to install to
//      (<prefix>/share/vantelo/font.dat).
// The last two come from the build (CMake's install directories), as does
// the version.
#pragma once

// The font file's name: in the working folder, or beside the program.
constexpr char FONT_FILE_NAME[] = "font.dat";

// The caption of the program's error messages.
constexpr char ERROR_CAPTION[] = "Error";

// Exit code when --settings-folder cannot make or enter the folder.
constexpr int POPUP_EXIT_NO_SETTINGS_FOLDER = 4;
// Exit code when another vantelo already runs in the same working folder.
constexpr int POPUP_EXIT_ALREADY_RUNNING = 6;
// Exit code when no font is found: neither font.dat in the working folder
// nor the installed default font.
constexpr int POPUP_EXIT_NO_FONT = 7;

constexpr char SETTINGS_FOLDER_OPTION[] = "--settings-folder";

// The version the build was made as, e.g. "0.1.0".
const char* popup_version();

// The settings folder's path by the rule above: a new heap string (free()),
// or null when neither XDG_CONFIG_HOME nor a home folder gives one.
char* settings_folder_path();

// The installed default font for a program in `program_folder`: the first
// readable one of the places above, as a new heap string, or null when none
// is there. A null folder skips the places relative to it.
char* installed_font_path(const char* program_folder);

// Makes the settings folder when missing, makes it the working folder and
// chooses the font as popup_font_find does. 1 when done (whether or not a
// font was found); 0 when there is no path or the folder cannot be made or
// entered, and then nothing has changed.
int settings_folder_enter();

// When settings_folder_enter entered the settings folder and the working
// folder is no longer the folder at its path (removed, and perhaps made
// again), enters the folder at the path again, if there is one, chooses the
// font anew and moves the instance lock, when held, to it. 1 when it entered
// it again, else 0.
int settings_folder_check();

// Chooses the font popup_font_path() names: font.dat in the working folder
// when it can be read, else the installed default font for a program in
// program_folder (installed_font_path). 1 when there is a font to load; 0
// when there is none (popup_font_path() then names font.dat).
int popup_font_choose(const char* program_folder);

// popup_font_choose for the running program's folder.
int popup_font_find();

// Says that no font was found and where it was looked for (a message box,
// which also goes to standard error where there is no display yet), and
// returns POPUP_EXIT_NO_FONT.
int popup_font_missing();

// Says on standard error that the settings folder (named) could not be made
// or entered, and returns POPUP_EXIT_NO_SETTINGS_FOLDER.
int settings_folder_failed();

// The font file popup start-up loads: "font.dat" in the working folder,
// unless settings_folder_enter chose the installed one.
const char* popup_font_path();

// Says that vantelo already runs in this folder (a message box, which also
// goes to standard error where there is no display yet), and returns
// POPUP_EXIT_ALREADY_RUNNING.
int popup_already_running();

// Forgets the font chosen and the settings folder entered (for tests).
void settings_folder_reset();
