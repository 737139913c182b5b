#include "popup/readings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/replace_file.h"
#include "popup/seconds_clock.h"

double tev_epoch = 0.0;

// Truncation toward zero into an int, saturating at the ends of its range
// (and 0 for NaN): a clock that reads absurdly far out prints a clamped
// number instead of making the conversion undefined.
static int to_int(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return int(value);
}

// Truncation toward zero, then reduced modulo 2^32: exact for values in
// 0 .. 2^32 - 1, and a wrap that stays defined outside.
static uint32_t to_uint32(double value) {
  if (!(value == value)) return 0;
  if (value >= 9.2e18 || value <= -9.2e18) return 0;
  return uint32_t(uint64_t(int64_t(value)));
}

double clock_epoch_now() {
  const double whole_seconds = std::floor(platform_wall_seconds());
  return whole_seconds - 0.001 * double(platform_tick_count());
}

static void fill_uptime(char* text, double t) {
  const int days = to_int(std::floor(t / 86400.0));
  const int hours = to_int(std::floor(t / 3600.0));
  const unsigned minutes = to_uint32(std::floor(t / 60.0)) % 60u;
  const unsigned seconds = to_uint32(std::floor(t)) % 60u;
  const int milliseconds = to_int(std::floor(std::fmod(1000.0 * t, 1000.0)));
  if (t < 86400.0) {
    std::snprintf(text, READING_TEXT_SIZE, "%d:%02d:%02d.%03d", hours, int(minutes), int(seconds),
                  milliseconds);
  } else {
    std::snprintf(text, READING_TEXT_SIZE, "%d day%s %02d:%02d:%02d.%03d", days, days == 1 ? "" : "s",
                  hours % 24, int(minutes), int(seconds), milliseconds);
  }
}

// Years of 365.25 days since 1970.
static double julian_years(double wall_seconds) { return wall_seconds / 86400.0 / 365.25; }

uint32_t pht_value(double wall_seconds) {
  return to_uint32(std::fmod(julian_years(wall_seconds), 1.0) * 4294967296.0);
}

static void format_pht(char* text, int size, uint32_t p) {
  std::snprintf(text, size_t(size), "%02X-%02X-%02X-%02X PHT", unsigned(p >> 24), unsigned((p >> 16) & 255u),
                unsigned((p >> 8) & 255u), unsigned(p & 255u));
}

void reading_fill(char* text, int mode, double boot_epoch) {
  const double t = double(SecondsClock());
  switch (mode) {
    case DISPLAY_UPTIME:
      fill_uptime(text, t);
      break;
    case DISPLAY_UPTIME_HOURS:
      std::snprintf(text, READING_TEXT_SIZE, "%.2f hours", t / 3600.0);
      break;
    case DISPLAY_TICK_COUNT:
      std::snprintf(text, READING_TEXT_SIZE, "%08X", unsigned(platform_tick_count()));
      break;
    case DISPLAY_COUNTER: {
      PlatformCount count;
      if (platform_counter(&count))
        std::snprintf(text, READING_TEXT_SIZE, "%08X:%08X", unsigned(uint32_t(count.high)), unsigned(count.low));
      else
        std::snprintf(text, READING_TEXT_SIZE, "No High-Res Counter");
      break;
    }
    case DISPLAY_TEV_DATE:
      if (tev_epoch == 0.0) tev_epoch = clock_epoch_now();
      std::snprintf(text, READING_TEXT_SIZE, "Day %lf", (double(SecondsClock()) + tev_epoch) / 86400.0 - 5153.2);
      break;
    case DISPLAY_PHT:
      format_pht(text, READING_TEXT_SIZE, pht_value(double(SecondsClock()) + boot_epoch));
      break;
    default:
      break;
  }
}

double reading_steady_seconds(int mode, double uptime) {
  if (mode == DISPLAY_UPTIME_HOURS) {
    // "%.2f" of uptime / 3600 turns at each odd multiple of half a
    // hundredth: uptime / 36 at k + 0.5, the first such time not before
    // now. Right on one, the binary value may print either way: 0, the
    // text may turn at once.
    const double next = (std::ceil(uptime / 36.0 - 0.5 - 1e-9) + 0.5) * 36.0;
    return next > uptime ? next - uptime : 0.0;
  }
  if (mode < DISPLAY_UPTIME || mode > DISPLAY_PHT) return 86400.0;
  return 0.0;
}

int pht_export(double boot_epoch) {
  const double whole_seconds = double(to_uint32(double(SecondsClock()) + boot_epoch));
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%d ", to_int(julian_years(whole_seconds) + 1970.0));
  format_pht(line + length, int(sizeof line) - length, pht_value(whole_seconds));
  return replace_file_with_text(PHT_EXPORT_FILE_NAME, line, REPLACE_FILE_IN_PLACE_FALLBACK);
}

void readings_reset() { tev_epoch = 0.0; }
