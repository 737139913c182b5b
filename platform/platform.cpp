// Dispatch of the platform services through the installed backend record.
#include "platform/platform.h"

static const PlatformServices* installed = nullptr;

const PlatformServices* platform_services() {
  if (!installed) installed = platform_native_services();
  return installed;
}

void platform_install(const PlatformServices* services) {
  installed = services ? services : platform_native_services();
}

uint32_t platform_tick_count() { return platform_services()->tick_count(); }
int platform_counter_frequency(PlatformCount* out) { return platform_services()->counter_frequency(out); }
int platform_counter(PlatformCount* out) { return platform_services()->counter(out); }
void platform_sleep(uint32_t ms) { platform_services()->sleep_ms(ms); }
double platform_wall_seconds() { return platform_services()->wall_seconds(); }
void platform_message_box(const char* title, const char* text) {
  platform_services()->message_box(title, text);
}
int platform_display_open() { return platform_services()->display_open(); }
PlatformSurface* platform_surface_create() { return platform_services()->surface_create(); }
int platform_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out) {
  return platform_services()->surface_describe(surface, out);
}
int platform_surface_lock(PlatformSurface* surface, PlatformRect rect, PlatformLock* out) {
  const PlatformServices* s = platform_services();
  return s->surface_lock ? s->surface_lock(surface, rect, out) : 0;
}
void platform_surface_unlock(PlatformSurface* surface, uint8_t* address) {
  const PlatformServices* s = platform_services();
  if (s->surface_unlock) s->surface_unlock(surface, address);
}
void platform_surface_release(PlatformSurface* surface) { platform_services()->surface_release(surface); }
void platform_work_area(PlatformRect* out) { platform_services()->work_area(out); }
void platform_pointer_position(int* x, int* y) { platform_services()->pointer_position(x, y); }
int platform_key_down(PlatformKey key) { return platform_services()->key_down(key); }
void platform_exit(int code) { platform_services()->exit_process(code); }
int platform_has_box_window() {
  const PlatformServices* s = platform_services();
  return s->box_read_desktop && s->box_show && s->box_hide;
}
int platform_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  return platform_services()->box_read_desktop(rect, rows);
}
int platform_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  return platform_services()->box_show(rect, rows, pitch);
}
void platform_box_hide() { platform_services()->box_hide(); }
void platform_box_place(PlatformRect rect) {
  const PlatformServices* services = platform_services();
  if (services->box_place) services->box_place(rect);
}
int platform_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms, uint32_t then_ms) {
  const PlatformServices* services = platform_services();
  if (rest_ms > due_in_ms) rest_ms = due_in_ms;
  if (services->wait_until_due) return services->wait_until_due(rest_ms, due_in_ms, then_ms);
  services->sleep_ms(due_in_ms);
  return 0;
}
int platform_wait_sees_input() {
  const PlatformServices* services = platform_services();
  return services->wait_sees_input ? services->wait_sees_input() : 0;
}

int platform_desktop_scale_percent() {
  const PlatformServices* services = platform_services();
  return services->desktop_scale_percent ? services->desktop_scale_percent() : 0;
}

PlatformCount platform_count_split(uint64_t value) {
  PlatformCount count;
  count.low = uint32_t(value & 0xFFFFFFFFu);
  count.high = int32_t(uint32_t(value >> 32));
  return count;
}

int platform_dpi_percent(double dpi) {
  // Written so that NaN fails the test too; the upper bound keeps the
  // conversion to int defined.
  if (!(dpi > 0.0 && dpi < 1e6)) return 0;
  return int(dpi * 100.0 / 96.0 + 0.5);
}
