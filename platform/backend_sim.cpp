// Simulated backend: clocks, screen, pointer, keys and failures under a
// test's control, with a watch on every write to the screen.
//
// The screen lives in one heap block with guard bytes before and after it.
// A shadow copy of the whole block is taken at each unlock and each lock:
// comparing the block with it at the next lock shows writes made while no
// lock was held, and comparing it at the unlock shows writes outside the
// locked rectangle (row padding, the fourth byte of 32-bit pixels and the
// guards included).
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "platform/platform.h"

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
static int sim_pointer_x;
static int sim_pointer_y;
static int sim_keys[256];
static int sim_failures[PLATFORM_SIM_FAILURE_COUNT];
static int sim_successes_first[PLATFORM_SIM_FAILURE_COUNT];
static int sim_checking;
static PlatformSurface* sim_open_surface;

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

static PlatformCount split(uint64_t value) {
  PlatformCount count;
  count.low = uint32_t(value & 0xFFFFFFFFu);
  count.high = int32_t(uint32_t(value >> 32));
  return count;
}

static uint32_t sim_tick_count() {
  sim_calls.tick_count++;
  return sim_ticks;
}

static int sim_counter_frequency(PlatformCount* out) {
  sim_calls.counter_frequency++;
  *out = split(sim_frequency_available ? sim_frequency : 0);
  return sim_frequency_available;
}

static int sim_counter(PlatformCount* out) {
  sim_calls.counter++;
  *out = split(sim_count_readable ? sim_count : 0);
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

static int sim_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out) {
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

static void sim_work_area_get(PlatformRect* out) { *out = sim_work_area; }

static void sim_pointer_position(int* x, int* y) {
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

static const PlatformServices sim_services = {
    sim_tick_count,       sim_counter_frequency, sim_counter,        sim_sleep,
    sim_wall_seconds,     sim_message_box,       sim_display_open,   sim_surface_create,
    sim_surface_describe, sim_surface_lock,      sim_surface_unlock, sim_surface_release,
    sim_work_area_get,    sim_pointer_position,  sim_key_down,       sim_exit_process,
    nullptr,              nullptr,               nullptr,            nullptr,
    nullptr,
};

static void free_screen() {
  std::free(sim_block);
  std::free(sim_shadow);
  sim_block = nullptr;
  sim_shadow = nullptr;
  sim_block_size = 0;
  sim_width = sim_height = sim_bits = sim_pitch = 0;
}

void platform_sim_install() {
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
  sim_pointer_x = sim_pointer_y = 0;
  std::memset(sim_keys, 0, sizeof sim_keys);
  std::memset(sim_failures, 0, sizeof sim_failures);
  std::memset(sim_successes_first, 0, sizeof sim_successes_first);
  sim_checking = 1;
  platform_install(&sim_services);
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

uint8_t* platform_sim_screen() { return sim_pixels(); }
int platform_sim_screen_pitch() { return sim_pitch; }

void platform_sim_desktop_changed() {
  if (sim_block) std::memcpy(sim_shadow, sim_block, sim_block_size);
}

void platform_sim_set_work_area(PlatformRect area) { sim_work_area = area; }

void platform_sim_set_pointer(int x, int y) {
  sim_pointer_x = x;
  sim_pointer_y = y;
}

void platform_sim_set_key(PlatformKey key, int down) {
  const int code = int(key);
  if (code >= 0 && code < 256) sim_keys[code] = down ? 1 : 0;
}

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
