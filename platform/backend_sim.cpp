// Simulated backend: clocks, screen, pointer, keys and failures under a
// test's control, with a watch on every write to the screen.
//
// The screen lives in one heap block with guard bytes before and after it.
// A shadow copy of the whole block is taken at each unlock and each lock:
// comparing the block with it at the next lock shows writes made while no
// lock was held, and comparing it at the unlock shows writes outside the
// locked rectangle (row padding, the fourth byte of 32-bit pixels and the
// guards included).
//
// In box-window mode (platform_sim_use_box_window) the screen is never
// locked: the box is a layer over the screen memory, as a window is over the
// desktop, and the calls that read the desktop, show and hide it are held to
// the order a real window needs (see display.h).
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "platform/save_under.h"
#include "platform/sim.h"

static uint32_t sim_ticks;
static uint64_t sim_frequency;
static int sim_frequency_available;
static uint64_t sim_count;
static int sim_count_readable;
static double sim_wall;
static PlatformSimCalls sim_calls;

static const int GUARD_BYTES = 64;
static const uint8_t GUARD_VALUE = 0xA5;

struct PlatformSurface {
  int locked;
  uint8_t* lock_address;
  PlatformRect lock_rect;
};

static uint8_t* sim_block;   // guard, screen, guard
static uint8_t* sim_shadow;  // the block as it must be found next
static size_t sim_block_size;
static int sim_width;
static int sim_height;
static int sim_bits;
static int sim_pitch;
static PlatformRect sim_work_area;
// Monitors beside the primary one (whose work area is sim_work_area), and
// the monitor chosen.
static const int SIM_MOST_MONITORS = 4;
static PlatformRect sim_monitors[SIM_MOST_MONITORS];
static PlatformRect sim_monitor_work_areas[SIM_MOST_MONITORS];
static int sim_monitor_count;
static PlatformMonitor sim_monitor_chosen;
static int sim_pointer_x;
static int sim_pointer_y;
static int sim_keys[256];
// Input the backend has not yet reported: set by a change of the pointer or
// a key, cleared by the next pointer query or by a wait that reports it.
static int sim_input_pending;
static int sim_waits_see_input;
static int sim_box_keeps = 0;  // what box_keeps_showing says
static int sim_desktop_scale;
// A pointer move planned to happen during a later wait.
static int sim_move_planned;
static uint32_t sim_move_after_ms;
static int sim_move_x, sim_move_y, sim_move_is_input;
static int sim_failures[PLATFORM_SIM_FAILURE_COUNT];
static int sim_successes_first[PLATFORM_SIM_FAILURE_COUNT];
static int sim_checking;
static PlatformSurface* sim_open_surface;

// The box window's layer: its rectangle and pixels (packed rows) while
// shown, and the rectangle whose desktop was read since it was last hidden.
static int sim_box_mode;
static uint8_t* sim_box_pixels;
static PlatformRect sim_box_read_rect;
static int sim_box_read_valid;

static void violation(const char* format, ...) {
  if (sim_calls.violations++ > 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(sim_calls.first_violation, sizeof sim_calls.first_violation, format, args);
  va_end(args);
}

// Takes one planned failure of the service: 1 when this call is to fail.
static int planned_failure(PlatformSimFailure which) {
  int& left = sim_failures[which];
  if (left == 0) return 0;
  if (sim_successes_first[which] > 0) {
    sim_successes_first[which]--;
    return 0;
  }
  if (left > 0) left--;
  return 1;
}

static uint8_t* sim_pixels() { return sim_block ? sim_block + GUARD_BYTES : nullptr; }

// The first byte that differs from the shadow outside the rectangle (or
// everywhere when rect is null); -1 when there is none. Inside the
// rectangle the fourth byte of a 32-bit pixel must not change either.
static long first_stray_write(const PlatformRect* rect) {
  const int bytes = sim_bits / 8;
  for (size_t i = 0; i < sim_block_size; i++) {
    if (sim_block[i] == sim_shadow[i]) continue;
    if (rect && i >= size_t(GUARD_BYTES) && i < size_t(GUARD_BYTES) + size_t(sim_pitch) * sim_height) {
      const size_t offset = i - GUARD_BYTES;
      const int y = int(offset / size_t(sim_pitch));
      const int column = int(offset % size_t(sim_pitch));
      const int x = column / bytes;
      const bool in_row = column < sim_width * bytes;
      const bool inside = in_row && x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom;
      if (inside && !(bytes == 4 && column % 4 == 3)) continue;
    }
    return long(i);
  }
  return -1;
}

static void describe_offset(long i, char* out, size_t size) {
  const long offset = i - GUARD_BYTES;
  if (offset < 0 || offset >= long(sim_pitch) * sim_height) {
    std::snprintf(out, size, "guard byte %ld", i);
    return;
  }
  std::snprintf(out, size, "row %ld, byte %ld of the row", offset / sim_pitch, offset % sim_pitch);
}

static uint32_t sim_tick_count() {
  sim_calls.tick_count++;
  return sim_ticks;
}

static int sim_counter_frequency(PlatformCount* out) {
  sim_calls.counter_frequency++;
  *out = platform_count_split(sim_frequency_available ? sim_frequency : 0);
  return sim_frequency_available;
}

static int sim_counter(PlatformCount* out) {
  sim_calls.counter++;
  *out = platform_count_split(sim_count_readable ? sim_count : 0);
  return sim_count_readable;
}

// Sleeping moves both clocks forward; the tick count wraps as a real one does.
static void sim_sleep(uint32_t ms) {
  sim_calls.sleep++;
  sim_calls.slept_ms += ms;
  sim_ticks += ms;
  sim_count += uint64_t(ms) * sim_frequency / 1000u;
  sim_wall += ms / 1000.0;
}

static double sim_wall_seconds() { return sim_wall; }

static void sim_message_box(const char* title, const char* text) {
  sim_calls.message_box++;
  std::snprintf(sim_calls.last_title, sizeof sim_calls.last_title, "%s", title ? title : "");
  std::snprintf(sim_calls.last_text, sizeof sim_calls.last_text, "%s", text ? text : "");
}

static int sim_display_open() {
  sim_calls.display_open++;
  return 1;
}

static PlatformSurface* sim_surface_create() {
  sim_calls.surface_create++;
  // One surface at a time: a second one while the first is open is refused.
  if (sim_open_surface) {
    violation("a surface was created while another was still open");
    return nullptr;
  }
  if (!sim_block || planned_failure(PLATFORM_SIM_FAIL_CREATE)) return nullptr;
  PlatformSurface* surface = static_cast<PlatformSurface*>(std::calloc(1, sizeof(PlatformSurface)));
  sim_open_surface = surface;
  sim_calls.surfaces_open++;
  return surface;
}

static int sim_surface_describe(PlatformSurface* surface, PlatformScreen* out) {
  if (!surface) violation("describe without a surface");
  if (planned_failure(PLATFORM_SIM_FAIL_DESCRIBE)) return 0;
  out->width = sim_width;
  out->height = sim_height;
  out->bits_per_pixel = sim_bits;
  return 1;
}

static int sim_surface_lock(PlatformSurface* surface, PlatformRect rect, PlatformLock* out) {
  if (!surface) {
    violation("lock without a surface");
    return 0;
  }
  if (surface->locked) {
    violation("lock while already locked");
    return 0;
  }
  if (planned_failure(PLATFORM_SIM_FAIL_LOCK)) return 0;
  // Like a real display, a rectangle that is empty or not wholly on the
  // screen is refused.
  if (rect.left < 0 || rect.top < 0 || rect.right > sim_width || rect.bottom > sim_height ||
      rect.left >= rect.right || rect.top >= rect.bottom)
    return 0;
  if (sim_checking) {
    long stray = first_stray_write(nullptr);
    if (stray >= 0) {
      char where[96];
      describe_offset(stray, where, sizeof where);
      violation("screen written while not locked (%s)", where);
    }
    std::memcpy(sim_shadow, sim_block, sim_block_size);
  }
  sim_calls.surface_lock++;
  surface->locked = 1;
  surface->lock_rect = rect;
  surface->lock_address = sim_pixels() + size_t(rect.top) * sim_pitch + size_t(rect.left) * (sim_bits / 8);
  sim_calls.locked = 1;
  sim_calls.last_lock = rect;
  out->address = surface->lock_address;
  out->pitch = sim_pitch;
  out->bits_per_pixel = sim_bits;
  return 1;
}

static void sim_surface_unlock(PlatformSurface* surface, uint8_t* address) {
  sim_calls.surface_unlock++;
  if (!surface || !surface->locked) {
    violation("unlock without a lock");
    return;
  }
  if (address != surface->lock_address) {
    // A real display refuses it too: the surface stays locked.
    violation("unlock with an address the lock did not give");
    return;
  }
  if (sim_checking) {
    long stray = first_stray_write(&surface->lock_rect);
    if (stray >= 0) {
      char where[96];
      describe_offset(stray, where, sizeof where);
      violation("screen written outside the locked rectangle (%s)", where);
    }
    std::memcpy(sim_shadow, sim_block, sim_block_size);
  }
  surface->locked = 0;
  sim_calls.locked = 0;
}

static void sim_surface_release(PlatformSurface* surface) {
  sim_calls.surface_release++;
  if (!surface || surface != sim_open_surface) {
    violation("release of a surface that is not open");
    return;
  }
  if (surface->locked) violation("release while locked");
  sim_calls.locked = 0;
  std::free(surface);
  sim_open_surface = nullptr;
  sim_calls.surfaces_open--;
}

static void sim_monitor_choose(PlatformMonitor monitor) { sim_monitor_chosen = monitor; }

static void sim_work_area_get(PlatformRect* out) {
  *out = sim_work_area;
  if (sim_monitor_chosen != PLATFORM_MONITOR_POINTER) return;
  for (int i = 0; i < sim_monitor_count; i++) {
    const PlatformRect m = sim_monitors[i];
    if (sim_pointer_x >= m.left && sim_pointer_x < m.right && sim_pointer_y >= m.top && sim_pointer_y < m.bottom) {
      *out = sim_monitor_work_areas[i];
      return;
    }
  }
}

static void sim_pointer_position(int* x, int* y) {
  sim_input_pending = 0;
  sim_calls.pointer_queries++;
  sim_calls.watched_at_pointer_query = sim_calls.watched_rect;
  *x = sim_pointer_x;
  *y = sim_pointer_y;
}

static int sim_key_down(PlatformKey key) {
  const int code = int(key);
  return code >= 0 && code < 256 ? sim_keys[code] : 0;
}

static void sim_exit_process(int code) {
  sim_calls.exit_calls++;
  sim_calls.exit_code = code;
}

// --- the box window ------------------------------------------------------------------

static bool sim_same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static bool sim_on_screen(PlatformRect r) {
  return sim_block && r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= sim_width &&
         r.bottom <= sim_height;
}

static void sim_box_drop() {
  std::free(sim_box_pixels);
  sim_box_pixels = nullptr;
  sim_calls.box_shown = 0;
  sim_box_read_valid = 0;
}

// The desktop is the screen memory itself: the layer never covers it.
static int sim_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  sim_calls.box_reads++;
  if (planned_failure(PLATFORM_SIM_FAIL_BOX_READ) || !sim_on_screen(rect) || sim_bits < 24) return 0;
  const int bytes = sim_bits / 8, width = rect.right - rect.left;
  for (int y = rect.top; y < rect.bottom; y++)
    for (int x = rect.left; x < rect.right; x++)
      std::memcpy(rows + (size_t(y - rect.top) * size_t(width) + size_t(x - rect.left)) * 3,
                  sim_pixels() + size_t(y) * size_t(sim_pitch) + size_t(x) * size_t(bytes), 3);
  sim_box_read_rect = rect;
  sim_box_read_valid = 1;
  return 1;
}

static PlatformShowResult sim_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  sim_calls.box_shows++;
  if (!sim_on_screen(rect)) {
    violation("box window shown at (%d, %d)-(%d, %d), not wholly on the %d x %d screen", rect.left, rect.top,
              rect.right, rect.bottom, sim_width, sim_height);
    sim_box_drop();
    return PLATFORM_SHOW_OFF;
  }
  if (!sim_box_read_valid || !sim_same_rect(rect, sim_box_read_rect))
    violation("box window shown at (%d, %d)-(%d, %d) before the desktop under it was read", rect.left, rect.top,
              rect.right, rect.bottom);
  if (planned_failure(PLATFORM_SIM_FAIL_BOX_SHOW)) {
    // As a real window that cannot be shown: it is hidden.
    sim_box_drop();
    return PLATFORM_SHOW_OFF;
  }
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  std::free(sim_box_pixels);
  sim_box_pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 3));
  for (int y = 0; y < height; y++)
    std::memcpy(sim_box_pixels + size_t(y) * size_t(width) * 3, rows + size_t(y) * size_t(pitch), size_t(width) * 3);
  sim_calls.box_shown = 1;
  sim_calls.box_rect = rect;
  return PLATFORM_SHOW_DONE;
}

static int sim_box_hide() {
  sim_calls.box_hides++;
  if (!sim_calls.box_shown) violation("box window hidden while not shown");
  sim_box_drop();
  return 1;
}

static void sim_watch_place(PlatformRect rect) {
  sim_calls.watches++;
  sim_calls.watched_rect = rect;
}

// Time passes as in a sleep. A planned move that falls within the wait
// happens at its moment; as input it ends the wait there, or at the end of
// the rest when it falls within the rest.
static int sim_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  sim_calls.waits++;
  sim_calls.last_wait_ms = due_in_ms;
  sim_calls.last_rest_ms = rest_ms;
  if (rest_ms > 0) sim_calls.rests++;
  if (sim_waits_see_input && sim_input_pending) {
    sim_input_pending = 0;
    sim_calls.waits_ended_by_input++;
    sim_calls.waited_ms += rest_ms;
    sim_ticks += rest_ms;
    sim_count += uint64_t(rest_ms) * sim_frequency / 1000u;
    sim_wall += rest_ms / 1000.0;
    return 1;
  }
  uint32_t waited = due_in_ms;
  int woken = 0;
  if (sim_move_planned && sim_move_after_ms <= due_in_ms) {
    sim_move_planned = 0;
    sim_pointer_x = sim_move_x;
    sim_pointer_y = sim_move_y;
    if (sim_move_is_input && sim_waits_see_input) {
      waited = sim_move_after_ms > rest_ms ? sim_move_after_ms : rest_ms;
      woken = 1;
    }
  } else if (sim_move_planned) {
    sim_move_after_ms -= due_in_ms;
  }
  sim_calls.waited_ms += waited;
  sim_ticks += waited;
  sim_count += uint64_t(waited) * sim_frequency / 1000u;
  sim_wall += waited / 1000.0;
  if (woken) sim_calls.waits_ended_by_input++;
  return woken;
}

static int sim_wait_sees_input() { return sim_waits_see_input; }
static int sim_box_keeps_showing() { return sim_box_keeps; }

static int sim_desktop_scale_percent() { return sim_desktop_scale; }

static int sim_screen_describe(PlatformScreen* out) {
  PlatformSurface* surface = sim_surface_create();
  if (!surface) return 0;
  const int described = sim_surface_describe(surface, out);
  sim_surface_release(surface);
  return described;
}

// The screen's own calls, checked: what the save-under locks.
static const SaveUnderScreen sim_locked_screen = {sim_surface_create, sim_surface_describe, sim_surface_lock,
                                                  sim_surface_unlock, sim_surface_release};

static int sim_save_under_read(PlatformRect rect, uint8_t* rows) {
  return save_under_read_desktop(&sim_locked_screen, rect, rows);
}
static PlatformShowResult sim_save_under_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  return save_under_show(&sim_locked_screen, rect, rows, pitch);
}
static int sim_save_under_hide() { return save_under_hide(&sim_locked_screen); }

static constexpr PlatformServices sim_services_make() {
  PlatformServices s = {};
  s.tick_count = sim_tick_count;
  s.counter_frequency = sim_counter_frequency;
  s.counter = sim_counter;
  s.sleep_ms = sim_sleep;
  s.wall_seconds = sim_wall_seconds;
  s.exit_process = sim_exit_process;
  return s;
}

// The box is written onto the simulated screen and put back, as on a
// backend without a box window, and the pointer is seen everywhere.
static constexpr PlatformDisplay sim_display_make() {
  PlatformDisplay d = {};
  d.display_open = sim_display_open;
  d.message_box = sim_message_box;
  d.screen_describe = sim_screen_describe;
  d.monitor_choose = sim_monitor_choose;
  d.work_area = sim_work_area_get;
  d.pointer_position = sim_pointer_position;
  d.key_down = sim_key_down;
  d.box_read_desktop = sim_save_under_read;
  d.box_show = sim_save_under_show;
  d.box_hide = sim_save_under_hide;
  d.wait_until_due = sim_wait_until_due;
  d.wait_sees_input = sim_wait_sees_input;
  d.desktop_scale_percent = sim_desktop_scale_percent;
  d.box_keeps_showing = sim_box_keeps_showing;
  return d;
}

// In box-window mode the box is a window's, and the watch is there.
static constexpr PlatformDisplay sim_box_window_display_make() {
  PlatformDisplay d = sim_display_make();
  d.box_read_desktop = sim_box_read_desktop;
  d.box_show = sim_box_show;
  d.box_hide = sim_box_hide;
  d.watch_place = sim_watch_place;
  return d;
}

static const PlatformServices sim_services = sim_services_make();
static const PlatformDisplay sim_display = sim_display_make();
static const PlatformDisplay sim_box_window_display = sim_box_window_display_make();

static void free_screen() {
  std::free(sim_block);
  std::free(sim_shadow);
  sim_block = nullptr;
  sim_shadow = nullptr;
  sim_block_size = 0;
  sim_width = sim_height = sim_bits = sim_pitch = 0;
}

void platform_sim_set_desktop_scale_percent(int percent) { sim_desktop_scale = percent; }

void platform_sim_install() {
  sim_desktop_scale = 0;
  sim_ticks = 0;
  sim_frequency = 1000000u;
  sim_frequency_available = 1;
  sim_count = 0;
  sim_count_readable = 1;
  sim_wall = 0.0;
  std::memset(&sim_calls, 0, sizeof sim_calls);
  sim_calls.exit_code = -1;
  free_screen();
  // A surface a previous test left open is forgotten, not reused.
  std::free(sim_open_surface);
  sim_open_surface = nullptr;
  sim_work_area = PlatformRect{0, 0, 0, 0};
  sim_monitor_count = 0;
  sim_monitor_chosen = PLATFORM_MONITOR_PRIMARY;
  sim_pointer_x = sim_pointer_y = 0;
  std::memset(sim_keys, 0, sizeof sim_keys);
  sim_input_pending = 0;
  sim_waits_see_input = 1;
  sim_box_keeps = 0;
  sim_move_planned = 0;
  std::memset(sim_failures, 0, sizeof sim_failures);
  std::memset(sim_successes_first, 0, sizeof sim_successes_first);
  sim_checking = 1;
  sim_box_drop();
  sim_box_mode = 0;
  save_under_forget();
  platform_install(&sim_services);
  platform_install_display(&sim_display);
}

void platform_sim_use_box_window(int on) {
  sim_box_mode = on;
  sim_box_drop();
  platform_install_display(on ? &sim_box_window_display : &sim_display);
}

int platform_sim_seen_pixel(int x, int y) {
  if (!sim_block || x < 0 || y < 0 || x >= sim_width || y >= sim_height) return -1;
  const uint8_t* p = sim_pixels() + size_t(y) * size_t(sim_pitch) + size_t(x) * size_t(sim_bits / 8);
  const PlatformRect r = sim_calls.box_rect;
  if (sim_calls.box_shown && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
    p = sim_box_pixels + (size_t(y - r.top) * size_t(r.right - r.left) + size_t(x - r.left)) * 3;
  if (sim_bits == 16) return p[0] | (p[1] << 8);
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

int platform_sim_set_screen(int width, int height, int bits_per_pixel, int pitch) {
  free_screen();
  if (width <= 0 || height <= 0 || (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32))
    return 0;
  const long long row = (long long)width * (bits_per_pixel / 8);
  if (pitch == 0) pitch = int(row < 0x7FFFFFFF ? row : 0);
  if (pitch < row || (long long)pitch * height > (1ll << 30)) return 0;
  sim_width = width;
  sim_height = height;
  sim_bits = bits_per_pixel;
  sim_pitch = pitch;
  sim_block_size = size_t(pitch) * height + 2 * GUARD_BYTES;
  sim_block = static_cast<uint8_t*>(std::malloc(sim_block_size));
  sim_shadow = static_cast<uint8_t*>(std::malloc(sim_block_size));
  std::memset(sim_block, GUARD_VALUE, sim_block_size);
  // A pattern that differs from pixel to pixel and from row to row, so that
  // a pixel put back in the wrong place shows.
  uint8_t* pixels = sim_pixels();
  for (int y = 0; y < height; y++)
    for (int i = 0; i < pitch; i++) pixels[size_t(y) * pitch + i] = uint8_t((i * 7 + y * 13 + (i >> 8) * 3) ^ (y >> 3));
  std::memcpy(sim_shadow, sim_block, sim_block_size);
  sim_work_area = PlatformRect{0, 0, width, height};
  return 1;
}

const SaveUnderScreen* platform_sim_locked_screen() { return &sim_locked_screen; }

uint8_t* platform_sim_screen() { return sim_pixels(); }
int platform_sim_screen_pitch() { return sim_pitch; }

void platform_sim_desktop_changed() {
  if (sim_block) std::memcpy(sim_shadow, sim_block, sim_block_size);
}

void platform_sim_set_work_area(PlatformRect area) { sim_work_area = area; }

int platform_sim_add_monitor(PlatformRect monitor, PlatformRect work_area) {
  if (sim_monitor_count == SIM_MOST_MONITORS) return 0;
  sim_monitors[sim_monitor_count] = monitor;
  sim_monitor_work_areas[sim_monitor_count++] = work_area;
  return 1;
}

void platform_sim_set_pointer(int x, int y) {
  if (x != sim_pointer_x || y != sim_pointer_y) sim_input_pending = 1;
  sim_pointer_x = x;
  sim_pointer_y = y;
}

void platform_sim_set_key(PlatformKey key, int down) {
  const int code = int(key);
  if (code < 0 || code >= 256) return;
  if (sim_keys[code] != (down ? 1 : 0)) sim_input_pending = 1;
  sim_keys[code] = down ? 1 : 0;
}

void platform_sim_plan_pointer_move(uint32_t after_ms, int x, int y, int as_input) {
  sim_move_planned = 1;
  sim_move_after_ms = after_ms;
  sim_move_x = x;
  sim_move_y = y;
  sim_move_is_input = as_input;
}

void platform_sim_set_waits_see_input(int on) { sim_waits_see_input = on ? 1 : 0; }

void platform_sim_set_box_keeps_showing(int on) { sim_box_keeps = on ? 1 : 0; }

void platform_sim_fail(PlatformSimFailure which, int count) { platform_sim_fail_after(which, 0, count); }

void platform_sim_fail_after(PlatformSimFailure which, int successes, int count) {
  if (which < 0 || which >= PLATFORM_SIM_FAILURE_COUNT) return;
  sim_failures[which] = count;
  sim_successes_first[which] = successes;
}

void platform_sim_set_checking(int on) {
  sim_checking = on;
  if (on) platform_sim_desktop_changed();
}

void platform_sim_set_tick_count(uint32_t ticks) { sim_ticks = ticks; }

void platform_sim_set_counter_frequency(uint64_t frequency, int available) {
  sim_frequency = frequency;
  sim_frequency_available = available;
}

void platform_sim_set_counter(uint64_t count, int readable) {
  sim_count = count;
  sim_count_readable = readable;
}

void platform_sim_set_wall_seconds(double seconds) { sim_wall = seconds; }

const PlatformSimCalls* platform_sim_calls() { return &sim_calls; }
