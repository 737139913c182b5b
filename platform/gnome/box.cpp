// The GNOME backend's box, watch, pointer and keys: calls to the Shell
// extension's host (see backend_gnome.h).
#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/gnome/gnome.h"

// The host is asked again, quietly, after it went (see gnome_host_call).
static int host_ready() {
  const char* refused = nullptr;
  return gn.opened || gnome_host_open(1, &refused);
}

static int append_rect(sd_bus_message* m, PlatformRect r) {
  return sdbus.append(m, "(iiii)", int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom));
}

// What the host shows now, as last sent: the same pixels at the same place
// are not sent again. Forgotten whenever the host may have taken the box
// away (hidden, a desktop read, the host gone).
static uint8_t* shown_rows = nullptr;
static size_t shown_size = 0;
static PlatformRect shown_rect;
static int shown = 0;
// Shows are paced to the Shell's frames, 60 a second: the popup redraws the
// shown box on every pass.
constexpr uint64_t FRAME_MS = 16;
static uint64_t last_show_ms = 0;

static void forget_shown() { shown = 0; }

int gnome_screen_describe(PlatformScreen* out) {
  if (!gn.bus || gn.screen_width <= 0) return 0;
  out->width = gn.screen_width;
  out->height = gn.screen_height;
  out->bits_per_pixel = 24;
  return 1;
}

void gnome_work_area(PlatformRect* out) {
  if (gn.bus) gnome_bus_drain();
  *out = gn.work_area;
}

void gnome_watch_place(PlatformRect rect) {
  if (!gn.bus || !host_ready()) return;
  if (gn.watch_told && platform_rect_same(rect, gn.watched)) return;
  sd_bus_message* call = gnome_host_method("Watch");
  if (call && append_rect(call, rect) < 0) {
    sdbus.message_unref(call);
    return;
  }
  if (gnome_host_call(call, nullptr)) {
    gn.watched = rect;
    gn.watch_told = 1;
  }
}

void gnome_pointer_position(int* x, int* y) {
  if (gn.bus) gnome_bus_drain();
  // What came before this call is seen here: the next wait waits for more.
  gn.news = 0;
  *x = gn.pointer_x;
  *y = gn.pointer_y;
}

// Held now, or pressed since the last look (a click between two passes is
// not missed).
int gnome_key_down(PlatformKey key) {
  const uint32_t bit = key == PLATFORM_KEY_LEFT_BUTTON    ? HOST_BUTTON_LEFT
                       : key == PLATFORM_KEY_RIGHT_BUTTON ? HOST_BUTTON_RIGHT
                       : key == PLATFORM_KEY_S            ? HOST_BUTTON_MIDDLE
                                                          : 0;
  const int down = ((gn.buttons_held | gn.buttons_pressed) & bit) != 0;
  gn.buttons_pressed &= ~bit;
  return down;
}

int gnome_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  if (!gn.bus || !host_ready()) return 0;
  sd_bus_message* call = gnome_host_method("ReadDesktop");
  if (call && append_rect(call, rect) < 0) {
    sdbus.message_unref(call);
    return 0;
  }
  // The host takes the box away to read what lies beneath.
  forget_shown();
  sd_bus_message* reply = nullptr;
  if (!gnome_host_call(call, &reply)) return 0;
  const void* pixels = nullptr;
  size_t size = 0;
  const size_t wanted = size_t(rect.right - rect.left) * size_t(rect.bottom - rect.top) * 3;
  const int ok = sdbus.read_array(reply, 'y', &pixels, &size) >= 0 && size == wanted;
  if (ok) std::memcpy(rows, pixels, wanted);
  sdbus.message_unref(reply);
  return ok;
}


PlatformShowResult gnome_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  const uint64_t next = last_show_ms + FRAME_MS;
  if (gn.bus && platform_monotonic_ms() < next) gnome_bus_read_until(next);
  last_show_ms = platform_monotonic_ms();
  if (!gn.bus || !host_ready()) {
    forget_shown();
    return PLATFORM_SHOW_OFF;
  }
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const size_t row_bytes = size_t(width) * 3;
  const size_t size = row_bytes * size_t(height);
  // The host takes rows one after the other, kept here as last sent.
  if (size != shown_size) {
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(shown_rows, size));
    if (!grown) return PLATFORM_SHOW_KEPT;
    shown_rows = grown;
    shown_size = size;
    forget_shown();
  }
  bool same = shown && platform_rect_same(rect, shown_rect);
  for (int y = 0; y < height; y++) {
    uint8_t* to = shown_rows + size_t(y) * row_bytes;
    const uint8_t* from = rows + size_t(y) * size_t(pitch);
    if (same && std::memcmp(to, from, row_bytes) == 0) continue;
    same = false;
    std::memcpy(to, from, row_bytes);
  }
  if (same) return PLATFORM_SHOW_DONE;
  forget_shown();
  sd_bus_message* call = gnome_host_method("Show");
  int r = call ? append_rect(call, rect) : -1;
  if (r >= 0) r = sdbus.append_array(call, 'y', shown_rows, size);
  if (r < 0) {
    if (call) sdbus.message_unref(call);
    return PLATFORM_SHOW_KEPT;
  }
  if (gnome_host_call(call, nullptr)) {
    shown = 1;
    shown_rect = rect;
    return PLATFORM_SHOW_DONE;
  }
  // A host that went took its box with it.
  return gn.opened ? PLATFORM_SHOW_KEPT : PLATFORM_SHOW_OFF;
}

int gnome_box_hide() {
  forget_shown();
  if (!gn.bus || !gn.opened) return 1;
  return gnome_host_call(gnome_host_method("Hide"), nullptr) || !gn.opened;
}

int gnome_box_keeps_showing() { return 1; }
