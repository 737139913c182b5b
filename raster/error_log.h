// The raster library's error log, its fatal-error path, and the date and time
// stamps they use.
//
// Times are doubles of seconds since 1970-01-01 00:00 UTC; TIME_NOW (-9e99)
// and anything at or below it stand for "now" in the formatting functions,
// and so does NaN, which is not above it. A file time counts
// 100-nanosecond intervals since 1601-01-01 UTC in 64 bits.
//
// A stamp is the date, a space and the time: "yyyy-MMM-dd HH:mm:ss" with the
// four-digit year, the month's abbreviation in the user's locale (from the
// platform calendar layer), the two-digit day and a 24-hour clock. An explicit
// time is shown in UTC, "now" in local time. A time the calendar cannot hold
// (before 1601, a file time with the top bit set, a year past 30827) gives
// empty parts.
//
// log_error appends "<stamp of now> <text>" as one line to graphics_error.log
// in the working directory (only to a regular file: in place of a FIFO, a
// device or a folder the line is lost at once); fatal_error logs, frees the
// canvas planes, tells the user through the handler the program installed
// (title FATAL_ERROR_TITLE, the text) and ends the process with status 1.
// The library shows nothing itself: without a handler the title and text go
// to standard error. The popup installs its message box.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr double TIME_NOW = -9e99;
// Capacity of the buffer that format_date_time and format_filetime fill.
constexpr int DATE_STAMP_SIZE = 100;
// Capacity of the buffer that format_date and format_time fill.
constexpr int DATE_PART_SIZE = 20;

// (seconds + 11644473600) * 10^7, split into halves as floor(b / 2^32) and the
// remainder. Saturates: times before 1601 give 0, times past the 64-bit range
// give UINT64_MAX, and NaN gives UINT64_MAX (a value no calendar accepts).
uint64_t seconds_to_filetime(double seconds);
// UTC calendar time of the seconds; 1 on success, 0 when it cannot be held.
int seconds_to_systemtime(double seconds, CalendarTime* out);
// buffer holds at least DATE_STAMP_SIZE chars; returns buffer.
char* format_date_time(double seconds, char* buffer);
char* format_filetime(uint64_t filetime, char* buffer);
// buffer holds at least DATE_PART_SIZE chars; returns buffer.
char* format_date(double seconds, char* buffer);
char* format_time(double seconds, char* buffer);

constexpr char FATAL_ERROR_TITLE[] = "Oh sod it";

// Tells the user of a fatal error; returns once the user has been told.
typedef void (*FatalErrorHandler)(const char* title, const char* text);
// Installs the handler fatal_error calls; null: standard error.
void fatal_error_set_handler(FatalErrorHandler handler);

void log_error(const char* text);
[[noreturn]] void fatal_error(const char* text);
