// Date stamps, the error log and the fatal-error path (run in child processes).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/error_log.h"
#include "tests/common/nonregular_files.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
#ifdef _WIN32
    _putenv_s(name, value);
    _tzset();
#else
    setenv(name, value, 1);
    tzset();
#endif
  }
  ~ScopedEnv() {
#ifdef _WIN32
    _putenv_s(name_, had_ ? old_.c_str() : "");  // an empty value removes it
    _tzset();
#else
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
    tzset();
#endif
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return lines;
  char line[512];
  while (std::fgets(line, sizeof line, file)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  std::fclose(file);
  return lines;
}

TEST(DateStamp, SecondsToFiletime) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double seconds;
    uint64_t filetime;
  } cases[] = {
      {"unix epoch", 0.0, 116444736000000000ull},
      {"one and a half seconds", 1.5, 116444736015000000ull},
      {"before the epoch", -1.0, 116444735990000000ull},
      {"file-time origin", -11644473600.0, 0},
      {"leap day 2000", 951782400.0, 125962560000000000ull},
      // Out of range: saturate instead of converting an out-of-range double.
      {"before 1601", -11644473601.0, 0},
      {"far past", -1e300, 0},
      {"minus infinity", -inf, 0},
      {"far future", 1e20, UINT64_MAX},
      {"infinity", inf, UINT64_MAX},
      {"NaN", nan, UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(seconds_to_filetime(c.seconds), c.filetime) << c.name;
  const uint64_t epoch = seconds_to_filetime(0.0);
  EXPECT_EQ(epoch >> 32, 27111902u);
  EXPECT_EQ(epoch & 0xFFFFFFFFu, 3577643008u);
}

TEST(DateStamp, SecondsToCalendarInUtc) {
  struct Case {
    const char* name;
    double seconds;
    int year, month, day, hour, minute, second, millisecond, weekday;
  } cases[] = {
      {"unix epoch, a Thursday", 0.0, 1970, 1, 1, 0, 0, 0, 0, 4},
      {"leap day 2000, a Tuesday", 951782400.25, 2000, 2, 29, 0, 0, 0, 250, 2},
      {"an afternoon", 1700000000.0, 2023, 11, 14, 22, 13, 20, 0, 2},
      {"file-time origin, a Monday", -11644473600.0, 1601, 1, 1, 0, 0, 0, 0, 1},
      // Milliseconds are past a double's precision this far out: -1 skips them.
      {"last second the calendar holds", 910670515199.5, 30827, 12, 31, 23, 59, 59, -1, 5},
  };
  for (const Case& c : cases) {
    CalendarTime t{};
    ASSERT_EQ(seconds_to_systemtime(c.seconds, &t), 1) << c.name;
    EXPECT_EQ(t.year, c.year) << c.name;
    EXPECT_EQ(t.month, c.month) << c.name;
    EXPECT_EQ(t.day, c.day) << c.name;
    EXPECT_EQ(t.hour, c.hour) << c.name;
    EXPECT_EQ(t.minute, c.minute) << c.name;
    EXPECT_EQ(t.second, c.second) << c.name;
    if (c.millisecond >= 0) {
      EXPECT_EQ(t.millisecond, c.millisecond) << c.name;
    }
    EXPECT_EQ(t.weekday, c.weekday) << c.name;
  }
  CalendarTime t{};
  EXPECT_EQ(seconds_to_systemtime(910670515200.5, &t), 0) << "year 30828";
  // Before 1601 the file time is negative: the calendar cannot hold it.
  EXPECT_EQ(seconds_to_systemtime(-11644473601.0, &t), 0) << "a second before 1601";
  EXPECT_EQ(seconds_to_systemtime(-1e50, &t), 0) << "far past";
  EXPECT_EQ(seconds_to_systemtime(std::numeric_limits<double>::quiet_NaN(), &t), 0);
  EXPECT_EQ(seconds_to_systemtime(1e20, &t), 0);
}

TEST(DateStamp, FormatsInCLocale) {
  ScopedEnv locale("LC_ALL", "C");
  char stamp[DATE_STAMP_SIZE];
  char part[DATE_PART_SIZE];
  struct Case {
    const char* name;
    std::string result;
    const char* expected;
  } cases[] = {
      {"epoch stamp", format_date_time(0.0, stamp), "1970-Jan-01 00:00:00"},
      {"afternoon stamp, 24-hour", format_date_time(1700000000.9, stamp), "2023-Nov-14 22:13:20"},
      {"filetime stamp", format_filetime(116444736000000000ull, stamp), "1970-Jan-01 00:00:00"},
      {"date part", format_date(951782400.0, part), "2000-Feb-29"},
      {"time part, not rounded", format_time(3661.9, part), "01:01:01"},
      {"five-digit year", format_date_time(910670515199.5, stamp), "30827-Dec-31 23:59:59"},
      {"past the calendar", format_date_time(910670515200.5, stamp), ""},
      {"before the calendar", format_date_time(-11644473601.0, stamp), ""},
      {"date part before the calendar", format_date(-1e50, part), ""},
      {"filetime with top bit", format_filetime(1ull << 63, stamp), ""},
      {"date part past the calendar", format_date(1e20, part), ""},
      {"time part past the calendar", format_time(1e20, part), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  for (int month = 1; month <= 12; month++) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The 15th of each month of 2021.
    struct tm t {};
    t.tm_year = 121;
    t.tm_mon = month - 1;
    t.tm_mday = 15;
#ifdef _WIN32
    const double seconds = double(_mkgmtime(&t));
#else
    const double seconds = double(timegm(&t));
#endif
    EXPECT_EQ(std::string(format_date(seconds, part)), std::string("2021-") + names[month - 1] + "-15");
  }
}

// "Now" is local time, an explicit time UTC: with the zone 5:30 ahead of UTC,
// the stamp of now equals the UTC stamp of now + 5.5 hours.
TEST(DateStamp, NowIsLocalTime) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes the local time zone from the system settings, not from TZ";
#endif
  ScopedEnv locale("LC_ALL", "C");
  ScopedEnv zone("TZ", "XYZ-5:30");
  char now[DATE_STAMP_SIZE], now_too[DATE_STAMP_SIZE], shifted[DATE_STAMP_SIZE];
  char date[DATE_PART_SIZE], clock[DATE_PART_SIZE];
  bool same = false;
  // Retried so that a second boundary between the readings cannot fail it.
  for (int attempt = 0; attempt < 5 && !same; attempt++) {
    const double wall = double(std::time(nullptr));
    format_date_time(TIME_NOW, now);
    format_date_time(-1e100, now_too);
    format_date(TIME_NOW, date);
    format_time(-1e300, clock);
    format_date_time(wall + 5.5 * 3600, shifted);
    same = std::string(now) == shifted && std::string(now_too) == shifted &&
           std::string(date) + " " + clock == shifted;
  }
  EXPECT_TRUE(same) << "now " << now << ", -1e100 " << now_too << ", parts " << date << " " << clock
                    << ", UTC + 5:30 " << shifted;
  EXPECT_TRUE(std::regex_match(std::string(now), std::regex("[0-9]{4}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << now;
}

// --- log and fatal-error path -------------------------------------------------

const char* const LOG = "graphics_error.log";

TEST(ErrorLog, AppendsStampedLinesOldestFirst) {
  std::remove(LOG);
  char before[DATE_STAMP_SIZE], after[DATE_STAMP_SIZE];
  format_date_time(TIME_NOW, before);
  log_error("first trouble");
  log_error("second trouble");
  format_date_time(TIME_NOW, after);
  const std::vector<std::string> lines = read_lines(LOG);
  ASSERT_EQ(lines.size(), 2u);
  for (int i = 0; i < 2; i++) {
    const std::string text = i == 0 ? "first trouble" : "second trouble";
    const std::string& line = lines[size_t(i)];
    ASSERT_GT(line.size(), text.size() + 1);
    const std::string stamp = line.substr(0, line.size() - text.size() - 1);
    EXPECT_EQ(line.substr(stamp.size()), " " + text);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " not between " << before << " and " << after;
  }
  std::remove(LOG);
}

// A FIFO, a device or a folder in the log's place: the line is lost at once,
// without waiting for a reader of the FIFO.
TEST(ErrorLog, SpecialLogFileIsNotWrittenTo) {
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make(LOG));
    EXPECT_RETURNS_IN_TIME(log_error("lost"));
    EXPECT_TRUE(nonregular_files::still_special(LOG));
  }
  std::filesystem::remove(LOG);
}

#ifdef _WIN32

TEST(FatalError, LogsFreesShowsBoxAndExitsWithFailure) {
  GTEST_SKIP() << "fatal_error ends the process; its tests run it in a forked child, and Windows "
                  "has no fork (the POSIX build runs them)";
}

#else

// What the fatal-error handler of a child was told, sent back through a pipe.
int report_fd = -1;
int handler_calls = 0;

void reporting_handler(const char* title, const char* text) {
  handler_calls++;
  const bool planes_freed = canvas.draw_plane == nullptr && canvas.display_plane == nullptr;
  FILE* lines = std::fopen(LOG, "r");
  int logged = 0;
  if (lines) {
    for (int c; (c = std::fgetc(lines)) != EOF;) logged += c == '\n';
    std::fclose(lines);
  }
  dprintf(report_fd, "%s\n%s\nboxes %d, planes freed %d, log lines %d\n", title, text, handler_calls,
          planes_freed ? 1 : 0, logged);
}

struct ChildResult {
  int status = -1;  // exit status, or -1 when the child did not exit normally
  std::string report;
};

// Runs fatal_error (text) in a child working in folder, with an open canvas
// and the reporting handler installed (or none: then standard error is all
// there is, and the report stays empty).
ChildResult run_fatal_child(const std::string& folder, const char* text, bool with_handler = true) {
  int fds[2];
  ChildResult result;
  if (pipe(fds) != 0) return result;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    if (chdir(folder.c_str()) != 0) _exit(90);
    fatal_error_set_handler(with_handler ? reporting_handler : nullptr);
    canvas_open(nullptr, 150, 20, "child", 3, 0);
    fatal_error(text);
    _exit(91);  // not reached: fatal_error does not return
  }
  close(fds[1]);
  char chunk[512];
  ssize_t got;
  while ((got = read(fds[0], chunk, sizeof chunk)) > 0) result.report.append(chunk, size_t(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

TEST(FatalError, LogsFreesShowsBoxAndExitsWithFailure) {
  const std::string folder = "fatal_log";
  mkdir(folder.c_str(), 0755);
  std::remove((folder + "/" + LOG).c_str());

  const ChildResult first = run_fatal_child(folder, "planes lost");
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.report, "Oh sod it\nplanes lost\nboxes 1, planes freed 1, log lines 1\n");
  const ChildResult second = run_fatal_child(folder, "palette gone");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.report, "Oh sod it\npalette gone\nboxes 1, planes freed 1, log lines 2\n");

  const std::vector<std::string> lines = read_lines(folder + "/" + LOG);
  ASSERT_EQ(lines.size(), 2u);
  const std::string stamp = "[0-9]{4}-[^ ]+-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "planes lost"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "palette gone"))) << lines[1];
}

// A log that cannot be opened loses the line, nothing else.
TEST(FatalError, GoesOnWhenTheLogCannotBeOpened) {
  const std::string folder = "fatal_no_log";
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/" + LOG).c_str(), 0755);  // a folder where the log file should go
  const ChildResult result = run_fatal_child(folder, "no log");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.report, "Oh sod it\nno log\nboxes 1, planes freed 1, log lines 0\n");
}

// The library shows nothing of its own: without a handler the process still
// logs and ends with status 1.
TEST(FatalError, WithoutAHandlerStillLogsAndExits) {
  const std::string folder = "fatal_no_handler";
  mkdir(folder.c_str(), 0755);
  std::remove((folder + "/" + LOG).c_str());
  const ChildResult result = run_fatal_child(folder, "alone", false);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(read_lines(folder + "/" + LOG).size(), 1u);
}

#endif

}  // namespace
