// Calendar layer on POSIX: file-time conversion, local time and the locale's
// month abbreviations. A Windows build replaces this file with one built on
// FileTimeToSystemTime and GetDateFormat.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "platform/platform.h"

// 100-ns intervals between 1601-01-01 and 1970-01-01.
static const uint64_t UNIX_EPOCH_FILETIME = 116444736000000000ull;

static void from_tm(const tm& t, int millisecond, CalendarTime* out) {
  out->year = t.tm_year + 1900;
  out->month = t.tm_mon + 1;
  out->day = t.tm_mday;
  out->hour = t.tm_hour;
  out->minute = t.tm_min;
  out->second = t.tm_sec;
  out->millisecond = millisecond;
  out->weekday = t.tm_wday;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), exact for the
// whole 64-bit file-time range, without relying on the width of time_t.
static void civil_from_days(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = int(yoe + era * 400 + (*month <= 2));
}

int platform_filetime_to_calendar(uint64_t filetime, CalendarTime* out) {
  // Like FileTimeToSystemTime, values with the top bit set are refused.
  if (filetime >> 63) return 0;
  const uint64_t ms_total = filetime / 10000u;
  const uint64_t ms_epoch = UNIX_EPOCH_FILETIME / 10000u;
  const int64_t ms = int64_t(ms_total) - int64_t(ms_epoch);
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    days -= 1;
  }
  civil_from_days(days, &out->year, &out->month, &out->day);
  if (out->year > 30827) return 0;  // the largest year a Windows SYSTEMTIME holds
  out->hour = int(rest / 3600000);
  out->minute = int(rest / 60000 % 60);
  out->second = int(rest / 1000 % 60);
  out->millisecond = int(rest % 1000);
  out->weekday = int(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return 1;
}

void platform_local_now(CalendarTime* out) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  from_tm(local, int(now.tv_nsec / 1000000), out);
}

char* platform_month_abbrev(int month, char* buffer, int size) {
  if (size <= 0) return buffer;
  buffer[0] = 0;
  if (month < 1 || month > 12) return buffer;
  tm t{};
  t.tm_mon = month - 1;
  t.tm_mday = 1;
  t.tm_year = 100;
  // The user's locale for dates, taken from the environment without changing
  // the process-wide locale.
  locale_t user = newlocale(LC_TIME_MASK, "", (locale_t)0);
  if (!user) user = newlocale(LC_TIME_MASK, "C", (locale_t)0);
  size_t written = 0;
  if (user) {
    written = strftime_l(buffer, size_t(size), "%b", &t, user);
    freelocale(user);
  }
  if (written == 0) {
    static const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(buffer, size_t(size), "%s", names[month - 1]);
  }
  return buffer;
}
