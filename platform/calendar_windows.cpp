// Calendar layer on Windows: file-time conversion by FileTimeToSystemTime,
// local time by GetLocalTime and the month abbreviations of the user's
// locale by GetDateFormatA (in the ANSI code page, the font's own).
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

static void from_systemtime(const SYSTEMTIME& t, CalendarTime* out) {
  out->year = t.wYear;
  out->month = t.wMonth;
  out->day = t.wDay;
  out->hour = t.wHour;
  out->minute = t.wMinute;
  out->second = t.wSecond;
  out->millisecond = t.wMilliseconds;
  out->weekday = t.wDayOfWeek;
}

int platform_filetime_to_calendar(uint64_t filetime, CalendarTime* out) {
  // FileTimeToSystemTime refuses values with the top bit set; beyond the year
  // 30827, the last a SYSTEMTIME is documented to hold, nothing is promised.
  if (filetime >> 63) return 0;
  FILETIME file;
  file.dwLowDateTime = DWORD(filetime & 0xFFFFFFFFu);
  file.dwHighDateTime = DWORD(filetime >> 32);
  SYSTEMTIME system;
  if (!FileTimeToSystemTime(&file, &system)) return 0;
  if (system.wYear > 30827) return 0;
  from_systemtime(system, out);
  return 1;
}

void platform_local_now(CalendarTime* out) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  from_systemtime(local, out);
}

char* platform_month_abbrev(int month, char* buffer, int size) {
  if (size <= 0) return buffer;
  buffer[0] = 0;
  if (month < 1 || month > 12) return buffer;
  SYSTEMTIME day = {};
  day.wYear = 2000;
  day.wMonth = WORD(month);
  day.wDay = 1;
  // 0 when the name does not fit (or the locale has none): the English
  // abbreviation, cut to the buffer, as on other systems.
  if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, &day, "MMM", buffer, size) == 0) {
    static const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(buffer, size_t(size), "%s", names[month - 1]);
  }
  return buffer;
}
