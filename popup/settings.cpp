#include "popup/settings.h"

#include <cstdio>

#include "popup/installation.h"
#include "popup/scale.h"
#include "raster/paint.h"

namespace {

// "%06X": up to six hexadecimal digits. Only the colour's 24 bits are kept, so
// a signed value ("-1") cannot put bits into the byte that colours leave zero.
void parse_colour(const char* value, uint32_t* colour) {
  unsigned parsed;
  if (value && std::sscanf(value, "%6X", &parsed) == 1) *colour = parsed & 0xFFFFFFu;
}

void apply_text_colour(const char* value, PopupSettings* settings) {
  parse_colour(value, &settings->text_colour);
}

void apply_background_colour(const char* value, PopupSettings* settings) {
  parse_colour(value, &settings->background_colour);
}

// The first letter, case ignored: L, D and S are the plain style in that
// paint mode; B and X the two composite styles. Other letters change nothing.
void apply_blend_letter(const char* value, PopupSettings* settings) {
  if (!value) return;
  char letter = value[0];
  if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  switch (letter) {
    case 'l':
      settings->blend_style = BlendStyle::Plain;
      settings->paint_mode = PAINT_LIGHTEN;
      break;
    case 'd':
      settings->blend_style = BlendStyle::Plain;
      settings->paint_mode = PAINT_DARKEN;
      break;
    case 's':
      settings->blend_style = BlendStyle::Plain;
      settings->paint_mode = PAINT_SOLID;
      break;
    case 'b':
      settings->blend_style = BlendStyle::Bordered;
      break;
    case 'x':
      settings->blend_style = BlendStyle::Boxed;
      break;
    default:
      break;
  }
}

// "%u" for the corner: optional spaces and '+', then digits, read up to the
// first other character. Only 1 to 9 name a corner; anything else (no
// digits, a sign, 0, 10 and up) keeps the corner the popup had.
void apply_corner(const char* value, PopupSettings* settings) {
  if (!value) return;
  const char* p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  if (*p == '+') p++;
  if (*p < '0' || *p > '9') return;
  uint32_t number = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    number = number * 10u + uint32_t(*p - '0');
    if (number > 9) return;
  }
  if (number >= 1) settings->corner = number;
}

// A whole number of percent from 50 to 400, with or without a '%' after it
// and blanks around and between; anything else (auto, a fraction, a number out of that
// range, no line) is auto, 0. Unlike the other settings a bad value does not
// keep the previous one: the box falls back to the desktop's scale.
void apply_scale(const char* value, PopupSettings* settings) {
  settings->scale_percent = 0;
  if (!value) return;
  const char* p = value;
  while (*p == ' ' || *p == '\t') p++;
  int number = 0;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9'; p++) {
    number = number * 10 + (*p - '0');
    if (number > SCALE_MAX_PERCENT) return;
  }
  if (p == digits) return;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '%') p++;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  if (*p != '\0' || number < SCALE_MIN_PERCENT) return;
  settings->scale_percent = number;
}

// "pointer", case ignored, with blanks around: the monitor the pointer is
// on; anything else ("primary", a bad value, no line) the primary monitor.
// Like the scale, a bad value does not keep the previous one.
void apply_monitor(const char* value, PopupSettings* settings) {
  settings->monitor = PLATFORM_MONITOR_PRIMARY;
  if (!value) return;
  const char* p = value;
  while (*p == ' ' || *p == '\t') p++;
  static const char WORD[] = "pointer";
  for (const char* w = WORD; *w; w++, p++)
    if (*p != *w && *p != *w - 'a' + 'A') return;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  if (*p == '\0') settings->monitor = PLATFORM_MONITOR_POINTER;
}

void apply_tev_date(const char* value, PopupSettings* settings) { settings->tev_date_enabled = value != nullptr; }

void apply_pht(const char* value, PopupSettings* settings) { settings->pht_enabled = value != nullptr; }

}  // namespace

const SettingRow SETTING_ROWS[] = {
    {"Text colour (RRGGBB)", "Text colour", "80FFC0", apply_text_colour},
    {"Background colour (RRGGBB)", "Background colour", "000000", apply_background_colour},
    {"Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed)", "Blend mode", "L", apply_blend_letter},
    {"Corner number (hint- look at NumPad)", "Corner number", "3", apply_corner},
    {"Scale (percent, or auto)", "Scale", nullptr, apply_scale},
    {"Monitor (primary or pointer)", "Monitor", nullptr, apply_monitor},
    {"Tev date", "Tev date", nullptr, apply_tev_date},
    {"PHT", "PHT", nullptr, apply_pht},
};
const int SETTING_ROW_COUNT = int(sizeof SETTING_ROWS / sizeof SETTING_ROWS[0]);

PopupSettings settings_start() {
  PopupSettings settings = {};
  for (int i = 0; i < SETTING_ROW_COUNT; i++) SETTING_ROWS[i].apply(SETTING_ROWS[i].default_value, &settings);
  return settings;
}

// settings_read, telling in *status what became of the file's read.
static int read_and_apply(PopupSettings* settings, PrefsTable* table, PrefsReadStatus* status) {
  *table = prefs_read_file(PREFS_FILE_NAME, status);
  if (table->count == 0) return 0;
  for (int i = 0; i < SETTING_ROW_COUNT; i++)
    if (SETTING_ROWS[i].default_value)
      prefs_add_default(table, SETTING_ROWS[i].key, SETTING_ROWS[i].default_value);
  for (int i = 0; i < SETTING_ROW_COUNT; i++)
    SETTING_ROWS[i].apply(prefs_lookup(*table, SETTING_ROWS[i].lookup), settings);
  return 1;
}

int settings_read(PopupSettings* settings, PrefsTable* table) { return read_and_apply(settings, table, nullptr); }

void settings_write(PrefsTable table) { prefs_write_if_changed(table, PREFS_FILE_NAME); }

// Says on standard error what is wrong with prefs.txt, unless that was the
// last thing said.
static void say_trouble(SettingsFileSeen* seen, PrefsReadStatus status) {
  if (status != PREFS_READ_UNREADABLE && status != PREFS_READ_TOO_LARGE) {
    seen->said = PREFS_READ_DONE;
    return;
  }
  if (seen->said == status) return;
  seen->said = status;
  if (status == PREFS_READ_TOO_LARGE)
    std::fprintf(stderr,
                 "vantelo: %s is larger than %d bytes: it is not read, nor rewritten, and the settings "
                 "stay as they were\n",
                 PREFS_FILE_NAME, int(PREFS_MAX_FILE_SIZE));
  else
    std::fprintf(stderr, "vantelo: %s cannot be read: the settings stay as they were until it can\n",
                 PREFS_FILE_NAME);
}

int settings_read_if_changed(PopupSettings* settings, SettingsFileSeen* seen, PrefsTable* table) {
  settings_folder_check();
  // The stamp comes before the read: a change made in between shows as a
  // new stamp on the next call, which reads again.
  PlatformFileStamp now;
  platform_file_stamp(PREFS_FILE_NAME, &now);
  if (seen->known && platform_file_stamps_equal(&seen->stamp, &now)) {
    *table = dynarray_create(sizeof(PrefsEntry));
    return 0;
  }
  PrefsReadStatus status = PREFS_READ_DONE;
  const int found = read_and_apply(settings, table, &status);
  seen->stamp = now;
  // A file that could not be read must be tried again at the next call,
  // even if nothing about it seems to have changed by then.
  seen->known = !now.unsettled && status != PREFS_READ_UNREADABLE;
  say_trouble(seen, status);
  return found;
}

void settings_refresh(PopupSettings* settings) {
  PrefsTable table;
  if (settings_read(settings, &table)) settings_write(table);
  prefs_free(table);
}
