// Clock readings: the one-line texts the popup shows, and the PHT export.
//
// A DisplayMode picks the reading:
//   0 uptime            "1:00:00.250", or "2 days 03:04:05.678" from one day on
//   1 uptime in hours   "1.50 hours"
//   2 tick count        "000000FF", the 32-bit millisecond tick count
//   3 counter           "00000001:0000000A", high then low half of the
//                       high-resolution counter ("No High-Res Counter" when
//                       it cannot be read)
//   4 Tev date          "Day 15000.123456": days, with fraction, since the
//                       Tev date's day 0 (5153.2 days after 1970-01-01 UTC)
//   5 PHT               "80-00-00-00 PHT": the fraction of the current
//                       365.25-day year as a 32-bit number, its four bytes in
//                       hexadecimal, most significant first
// Any other mode writes nothing, so the caller keeps its previous text.
//
// Uptime is SecondsClock. The wall clock is SecondsClock plus boot_epoch, the
// wall-clock time at which the tick count was zero, which the caller owns.
// tev_epoch, computed by the same formula on the first Tev date reading, is
// the only state kept here.
#pragma once

#include <cstdint>

// Size of the caller's reading buffer; every text fits well within it.
constexpr int READING_TEXT_SIZE = 200;

constexpr char PHT_EXPORT_FILE_NAME[] = "PFX-PHT32.txt";

enum DisplayMode {
  DISPLAY_UPTIME = 0,
  DISPLAY_UPTIME_HOURS = 1,
  DISPLAY_TICK_COUNT = 2,
  DISPLAY_COUNTER = 3,
  DISPLAY_TEV_DATE = 4,
  DISPLAY_PHT = 5,
};

// Seconds since 1970-01-01 UTC at which the tick count was zero, set on the
// first Tev date reading; 0.0 before.
extern double tev_epoch;

// Whole wall-clock seconds minus the tick count in seconds: the time at which
// the tick count was zero, as boot_epoch and tev_epoch are computed.
double clock_epoch_now();

// Writes the text of the mode into text (READING_TEXT_SIZE bytes, always
// terminated); leaves it untouched for a mode outside 0-5.
void reading_fill(char* text, int mode, double boot_epoch);

// How long from `uptime` (seconds on SecondsClock) the text of the mode
// stays as it is, in seconds: the rest of the hundredth of an hour for the
// uptime in hours; 0 for the readings that change faster than a display
// refreshes, and for the Tev date (about 12 times a second); for a mode
// outside 0-5, whose text is kept, a day.
double reading_steady_seconds(int mode, double uptime);

// The PHT value of a wall-clock time in seconds since 1970: the fraction of
// the Julian year times 2^32, the fraction dropped. Times before 1970 count
// back from the end of the year.
uint32_t pht_value(double wall_seconds);

// Replaces PFX-PHT32.txt in the working folder with "<year> XX-XX-XX-XX PHT"
// (no line end), computed from whole wall-clock seconds. The new text goes
// into a temporary file of its own that is then renamed over the old one, so
// a reader sees the old file or the new one, never a cut one. It is not
// pushed to the disk first: the file is rewritten on every pass while S is
// held, and a power cut costs nothing worth keeping. In a folder that is not
// writable, a writable PFX-PHT32.txt is rewritten in place. 1 when written;
// on any failure nothing changes (the program reports nothing).
int pht_export(double boot_epoch);

// Forgets tev_epoch (for tests).
void readings_reset();
