// Error log, fatal-error path and date stamps.
#include "raster/error_log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/regular_file.h"
#include "raster/canvas.h"

static const char* const LOG_FILE = "graphics_error.log";

static FatalErrorHandler fatal_handler = nullptr;

void fatal_error_set_handler(FatalErrorHandler handler) { fatal_handler = handler; }

uint64_t seconds_to_filetime(double seconds) {
  const double b = (seconds + 11644473600.0) * 10000000.0;
  // Outside 0 .. 2^64 (or NaN) the halves would not fit their integers.
  if (std::isnan(b) || b >= 18446744073709551616.0) return UINT64_MAX;
  if (b < 0.0) return 0;
  // Both halves are exact: scaling by 2^32 and taking the floor lose nothing,
  // and the remainder is a multiple of b's precision below 2^32.
  const double high = std::floor(b / 4294967296.0);
  const double low = std::floor(b - 4294967296.0 * high);
  return uint64_t(high) << 32 | uint64_t(low);
}

int seconds_to_systemtime(double seconds, CalendarTime* out) {
  // A time before 1601 has a negative file time, which no calendar holds;
  // the saturated 0 would pass for 1601-01-01 instead.
  if (!((seconds + 11644473600.0) * 10000000.0 >= 0.0)) return 0;
  return platform_filetime_to_calendar(seconds_to_filetime(seconds), out);
}

// "yyyy-MMM-dd" and "HH:mm:ss" of a calendar time, each cut to fit size
// (a long month name in a small buffer loses its tail, not the terminator).
// An encoding error leaves the part empty.
static void date_part(const CalendarTime& time, char* buffer, int size) {
  char month[DATE_STAMP_SIZE];
  platform_month_abbrev(time.month, month, int(sizeof month));
  if (std::snprintf(buffer, size_t(size), "%04d-%s-%02d", time.year, month, time.day) < 0) buffer[0] = 0;
}

static void time_part(const CalendarTime& time, char* buffer, int size) {
  if (std::snprintf(buffer, size_t(size), "%02d:%02d:%02d", time.hour, time.minute, time.second) < 0)
    buffer[0] = 0;
}

// The calendar time for seconds: UTC for an explicit time, local for "now".
// 0 when an explicit time cannot be held.
static int calendar_of(double seconds, CalendarTime* out) {
  if (seconds > TIME_NOW) return seconds_to_systemtime(seconds, out);
  platform_local_now(out);
  return 1;
}

static char* format_calendar(int valid, const CalendarTime& time, char* buffer) {
  if (!valid) {
    buffer[0] = 0;
    return buffer;
  }
  char date[DATE_STAMP_SIZE];
  char clock[DATE_STAMP_SIZE];
  date_part(time, date, int(sizeof date));
  time_part(time, clock, int(sizeof clock));
  if (std::snprintf(buffer, DATE_STAMP_SIZE, "%s %s", date, clock) < 0) buffer[0] = 0;
  return buffer;
}

char* format_date_time(double seconds, char* buffer) {
  CalendarTime time{};
  const int valid = calendar_of(seconds, &time);
  return format_calendar(valid, time, buffer);
}

char* format_filetime(uint64_t filetime, char* buffer) {
  CalendarTime time{};
  const int valid = platform_filetime_to_calendar(filetime, &time);
  return format_calendar(valid, time, buffer);
}

char* format_date(double seconds, char* buffer) {
  CalendarTime time{};
  buffer[0] = 0;
  if (calendar_of(seconds, &time)) date_part(time, buffer, DATE_PART_SIZE);
  return buffer;
}

char* format_time(double seconds, char* buffer) {
  CalendarTime time{};
  buffer[0] = 0;
  if (calendar_of(seconds, &time)) time_part(time, buffer, DATE_PART_SIZE);
  return buffer;
}

void log_error(const char* text) {
  static char stamp[DATE_STAMP_SIZE];
  FILE* file = platform_open_regular_file(LOG_FILE, "a");
  if (!file) return;
  std::fprintf(file, "%s %s\n", format_date_time(TIME_NOW, stamp), text ? text : "");
  std::fclose(file);
}

// Ends with status 1: the process stops because something failed, and its
// exit status says so.
void fatal_error(const char* text) {
  log_error(text);
  canvas_free_planes();
  if (fatal_handler)
    fatal_handler(FATAL_ERROR_TITLE, text ? text : "");
  else
    std::fprintf(stderr, "%s: %s\n", FATAL_ERROR_TITLE, text ? text : "");
  std::exit(1);
}
