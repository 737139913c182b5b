// The popup's settings: what prefs.txt may say and what the popup makes of it.
//
// One table, SETTING_ROWS, holds every setting: the key written to prefs.txt
// (it names the accepted values), the prefix it is looked up by, its default
// and how a value applies to PopupSettings. The start values, the defaults a
// refresh adds to the file and the parsing all come from it:
//   start        every row's default applied to zeroed settings;
//   read         prefs.txt read; when it holds any entry, every row with a
//                default gets its key and default added when the key is
//                missing, then every row applies the value its prefix finds
//                (the last matching line's; null when none matches);
//   write        the table of the read, with the added defaults, replaces
//                prefs.txt (the popup does this after the screen is unlocked).
// A value that does not parse leaves the setting as it was. Rows without a
// default are read when the file has them and never written: the two
// switches (a line whose key begins with the prefix turns them on, whatever
// its value), the scale (no line, like a bad value, means auto) and the
// monitor (no line, like a bad value, means the primary one).
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/file_stamp.h"
#include "prefs/prefs.h"

enum class BlendStyle {
  Plain,     // the text once, in the chosen paint mode
  Bordered,  // darkened in the background colour around, lightened on top
  Boxed,     // a filled, framed box with the text drawn solid
};

struct PopupSettings {
  uint32_t text_colour;        // 0xRRGGBB
  uint32_t background_colour;  // 0xRRGGBB
  BlendStyle blend_style;
  int paint_mode;              // a PaintMode, used by Plain
  uint32_t corner;             // 1-9; other values in the file are ignored
  bool tev_date_enabled;
  bool pht_enabled;
  int scale_percent;           // 50-400, or 0 for auto: the desktop's scale (popup/scale.h)
  PlatformMonitor monitor;     // whose work area's corner the box takes: the primary's or the pointer's
};

// How a value applies; value is null when no line matched.
typedef void (*SettingApply)(const char* value, PopupSettings* settings);

struct SettingRow {
  const char* key;            // as written to prefs.txt
  const char* lookup;         // the prefix the setting is found by
  const char* default_value;  // added to the file when missing; null: never written
  SettingApply apply;
};

extern const SettingRow SETTING_ROWS[];
extern const int SETTING_ROW_COUNT;

// The settings before any prefs.txt is read: the table's defaults.
PopupSettings settings_start();

// Reads prefs.txt into *table (free it with prefs_free) and applies it to the
// settings. Returns 1 when the file held any entry: the table then carries
// the missing defaults too and is what settings_write should put back;
// otherwise nothing applied and nothing is to be written.
int settings_read(PopupSettings* settings, PrefsTable* table);

// Replaces prefs.txt with the table (see prefs_write) unless the file
// already holds exactly those bytes.
void settings_write(PrefsTable table);

// What the previous settings_read_if_changed saw of prefs.txt. Zeroed: nothing
// seen yet, so the first call reads.
struct SettingsFileSeen {
  int known;                // stamp is that of the file the settings came from
  PlatformFileStamp stamp;
  PrefsReadStatus said;     // the trouble last said on standard error; PREFS_READ_DONE: none
};

// settings_read when prefs.txt may have changed since the read `seen`
// remembers (identity, size, modification or change time differ, or the
// stamp was too fresh to stand for the content); otherwise nothing is read,
// which leaves the settings as a read of the same file would, and 0 is
// returned with an empty table. Reading the same file again changes nothing:
// every row applies the same value. Returns as settings_read does.
//
// A file that is there but cannot be read, or is longer than
// PREFS_MAX_FILE_SIZE, changes no setting and is not to be written; the
// trouble is said once on standard error (again only after a read that went
// well, or another trouble). A read that failed is not remembered as seen, so
// the next call reads again, however the file looks then. Before all that,
// a settings folder removed and made again is entered again
// (settings_folder_check).
int settings_read_if_changed(PopupSettings* settings, SettingsFileSeen* seen, PrefsTable* table);

// settings_read, then settings_write when it found entries.
void settings_refresh(PopupSettings* settings);
