// Dispatch of the system services through the installed backend record.
#include "platform/platform.h"

// The record every service call forwards through; it stays null until the first call or an
// install.
static const PlatformServices* installed = nullptr;

const PlatformServices* platform_services() {
  // The first use without an install picks the native record, and later calls reuse it.
  if (!installed) installed = platform_native_services();
  return installed;
}

void platform_install(const PlatformServices* services) {
  // A null record falls back to the native one, so installed is never null after this.
  installed = services ? services : platform_native_services();
}

uint32_t platform_tick_count() { return platform_services()->tick_count(); }
int platform_counter_frequency(PlatformCount* out) { return platform_services()->counter_frequency(out); }
int platform_counter(PlatformCount* out) { return platform_services()->counter(out); }
void platform_sleep(uint32_t ms) { platform_services()->sleep_ms(ms); }
double platform_wall_seconds() { return platform_services()->wall_seconds(); }
void platform_exit(int code) { platform_services()->exit_process(code); }

PlatformCount platform_count_split(uint64_t value) {
  PlatformCount count;
  count.low = uint32_t(value & 0xFFFFFFFFu);
  // The top 32 bits are read as signed: 0xFFFFFFFF00000005 gives high -1, low 5.
  count.high = int32_t(uint32_t(value >> 32));
  return count;
}
