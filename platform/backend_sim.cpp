// Simulated backend: clocks and failures under a test's control.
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

static const PlatformServices sim_services = {
    sim_tick_count, sim_counter_frequency, sim_counter, sim_sleep, sim_wall_seconds, sim_message_box,
};

void platform_sim_install() {
  sim_ticks = 0;
  sim_frequency = 1000000u;
  sim_frequency_available = 1;
  sim_count = 0;
  sim_count_readable = 1;
  sim_wall = 0.0;
  std::memset(&sim_calls, 0, sizeof sim_calls);
  platform_install(&sim_services);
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
