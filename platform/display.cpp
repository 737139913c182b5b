// Dispatch of the display services through the installed backend record.
#include "platform/display.h"

#include "platform/platform.h"

// Each display service is dispatched through one backend record, kept in this pointer. The pointer
// is filled with the native record on first use and can be replaced at any time by
// platform_install_display; every service reads it afresh through platform_display, so a swap
// takes effect at the next call. The entries a backend may leave null are tested before the call,
// and a missing one does nothing, sleeps, or gives 0. The other entries are called without a test.
static const PlatformDisplay* installed = nullptr;

const PlatformDisplay* platform_display() {
  if (!installed) installed = platform_native_display();
  return installed;
}

void platform_install_display(const PlatformDisplay* display) {
  // A null record puts the native one back instead of leaving the pointer null, so
  // platform_display never returns null afterwards.
  installed = display ? display : platform_native_display();
}

int platform_display_open() { return platform_display()->display_open(); }
void platform_message_box(const char* title, const char* text) { platform_display()->message_box(title, text); }
int platform_screen_describe(PlatformScreen* out) { return platform_display()->screen_describe(out); }
void platform_monitor_choose(PlatformMonitor monitor) {
  const PlatformDisplay* display = platform_display();
  if (display->monitor_choose) display->monitor_choose(monitor);
}
void platform_work_area(PlatformRect* out) { platform_display()->work_area(out); }
void platform_pointer_position(int* x, int* y) { platform_display()->pointer_position(x, y); }
int platform_key_down(PlatformKey key) { return platform_display()->key_down(key); }

int platform_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  return platform_display()->box_read_desktop(rect, rows);
}

PlatformShowResult platform_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  return platform_display()->box_show(rect, rows, pitch);
}

int platform_box_hide() { return platform_display()->box_hide(); }

void platform_watch_place(PlatformRect rect) {
  const PlatformDisplay* display = platform_display();
  if (display->watch_place) display->watch_place(rect);
}

int platform_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  const PlatformDisplay* display = platform_display();
  // A rest longer than the wait is cut to it: rest 50 with due 20 hands the backend 20 and 20.
  if (rest_ms > due_in_ms) rest_ms = due_in_ms;
  if (display->wait_until_due) return display->wait_until_due(rest_ms, due_in_ms);
  // Without an input wait, the whole due time is slept, not just the rest, and 0 reports it as
  // ending at the due time.
  platform_sleep(due_in_ms);
  return 0;
}

int platform_wait_sees_input() {
  const PlatformDisplay* display = platform_display();
  return display->wait_sees_input ? display->wait_sees_input() : 0;
}

int platform_desktop_scale_percent() {
  const PlatformDisplay* display = platform_display();
  return display->desktop_scale_percent ? display->desktop_scale_percent() : 0;
}

int platform_box_keeps_showing() {
  const PlatformDisplay* display = platform_display();
  return display->box_keeps_showing ? display->box_keeps_showing() : 0;
}

int platform_dpi_percent(double dpi) {
  // Written so that NaN fails the test too; the upper bound keeps the
  // conversion to int defined.
  if (!(dpi > 0.0 && dpi < 1e6)) return 0;
  // Adding 0.5 before the truncating conversion rounds half up: 120 dpi gives 125.0 + 0.5, so 125;
  // 100 dpi gives 104.17 + 0.5, so 104.
  return int(dpi * 100.0 / 96.0 + 0.5);
}
