// Dispatch of the platform services through the installed backend record.
#include "platform/platform.h"

#include "platform/save_under.h"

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

int platform_screen_describe(PlatformScreen* out) {
  const PlatformServices* s = platform_services();
  PlatformSurface* surface = s->surface_create();
  if (!surface) return 0;
  PlatformSurfaceDesc desc;
  const int described = s->surface_describe(surface, &desc);
  s->surface_release(surface);
  if (!described) return 0;
  *out = PlatformScreen{desc.width, desc.height, desc.bits_per_pixel};
  return 1;
}

void platform_work_area(PlatformRect* out) { platform_services()->work_area(out); }
void platform_pointer_position(int* x, int* y) { platform_services()->pointer_position(x, y); }
int platform_key_down(PlatformKey key) { return platform_services()->key_down(key); }
void platform_exit(int code) { platform_services()->exit_process(code); }

// A backend without a box window shows the box on its locked screen.
static bool writes_on_screen(const PlatformServices* s) { return !s->box_show; }

static SaveUnderScreen locked_screen(const PlatformServices* s) {
  return SaveUnderScreen{s->surface_create, s->surface_describe, s->surface_lock, s->surface_unlock,
                         s->surface_release};
}

int platform_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  const PlatformServices* s = platform_services();
  if (writes_on_screen(s)) {
    const SaveUnderScreen screen = locked_screen(s);
    return save_under_read_desktop(&screen, rect, rows);
  }
  return s->box_read_desktop(rect, rows);
}

PlatformShowResult platform_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  const PlatformServices* s = platform_services();
  if (writes_on_screen(s)) {
    const SaveUnderScreen screen = locked_screen(s);
    return save_under_show(&screen, rect, rows, pitch);
  }
  return s->box_show(rect, rows, pitch) ? PLATFORM_SHOW_DONE : PLATFORM_SHOW_OFF;
}

int platform_box_hide() {
  const PlatformServices* s = platform_services();
  if (writes_on_screen(s)) {
    const SaveUnderScreen screen = locked_screen(s);
    return save_under_hide(&screen);
  }
  s->box_hide();
  return 1;
}

void platform_watch_place(PlatformRect rect) {
  const PlatformServices* services = platform_services();
  if (services->box_place) services->box_place(rect);
}

int platform_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  const PlatformServices* services = platform_services();
  if (rest_ms > due_in_ms) rest_ms = due_in_ms;
  if (services->wait_until_due) return services->wait_until_due(rest_ms, due_in_ms, due_in_ms);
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
