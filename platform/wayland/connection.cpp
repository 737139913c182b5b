// The connection to a Wayland compositor with layer-shell, its globals, the
// event loop and the waits (see wayland.h).
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/wayland/wayland.h"

// The connection's state before it is opened: scale 1, nothing known.
static constexpr WaylandContext wayland_before_open() {
  // Value-initializing nulls every handle and count; only the scale and the pointer's whereabouts
  // need values of their own.
  WaylandContext c = {};
  c.scale = SCALE_UNIT;
  c.pointer_over = OVER_NOTHING;
  return c;
}
WaylandContext wl = wayland_before_open();

static int chosen = -1;  // wayland_chosen's answer, once decided
static wl_registry* registry = nullptr;

// --- the event loop ------------------------------------------------------------------

void wayland_connection_lost() {
  std::fprintf(stderr, "vantelo: lost the connection to the Wayland compositor\n");
  std::fflush(nullptr);
  // _Exit skips atexit handlers and static destructors, so output is flushed by hand first.
  std::_Exit(WAYLAND_EXIT_DISPLAY_LOST);
}

int wayland_read_events(int timeout_ms) {
  // prepare_read refuses while events are queued, so those are dispatched first; once it succeeds,
  // every path ends in read_events or cancel_read, as libwayland requires of each prepared read.
  while (wl_display_prepare_read(wl.display) != 0)
    if (wl_display_dispatch_pending(wl.display) < 0) wayland_connection_lost();
  // A full socket makes the flush fail with EAGAIN: it waits for room, each wait up to timeout_ms,
  // and flushes again.
  while (wl_display_flush(wl.display) < 0 && errno == EAGAIN) {
    pollfd out = {wl_display_get_fd(wl.display), POLLOUT, 0};
    wayland_poll(&out, timeout_ms);
  }
  pollfd in = {wl_display_get_fd(wl.display), POLLIN, 0};
  int ready = wayland_poll(&in, timeout_ms);
  if (ready > 0) {
    if (wl_display_read_events(wl.display) < 0) wayland_connection_lost();
  } else {
    wl_display_cancel_read(wl.display);
  }
  // Runs the handlers for what was just read; the result is 1 when data came before the timeout, 0
  // when the time ran out.
  if (wl_display_dispatch_pending(wl.display) < 0) wayland_connection_lost();
  wayland_stop_if_asked();
  return ready > 0;
}

int wayland_read_until(const int* done, int limit_ms) {
  // Each read waits only the time left: with 500 ms and nothing arriving, the loop ends after 500
  // ms with *done still 0.
  const uint64_t end = platform_monotonic_ms() + uint64_t(limit_ms);
  while (!*done) {
    const uint64_t now = platform_monotonic_ms();
    if (now >= end) break;
    wayland_read_events(int(end - now));
  }
  return *done;
}

static void roundtrip() {
  if (wl_display_roundtrip(wl.display) < 0) wayland_connection_lost();
}

// --- the globals ---------------------------------------------------------------------

static void registry_global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  // Binds the lower of the compositor's version and ours: offered 5 with 4 wanted gives 4, offered
  // 2 gives 2.
  auto at_most = [version](uint32_t wanted) { return version < wanted ? version : wanted; };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    wl.compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, at_most(4)));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    wl.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !wl.seat) {
    // Version 3: pointer events without the frame grouping we do not need.
    wl.seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, at_most(3)));
    // Only the first seat is bound; later ones fall through and are ignored.
    wayland_seat_bound(wl.seat);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && wl.output_count < MAX_OUTPUTS) {
    // Version 2 tells the output's scale.
    wl_output* output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, at_most(2)));
    // Outputs past MAX_OUTPUTS are not bound; each scale starts at 1 until its output says
    // otherwise.
    wl.outputs[wl.output_count] = output;
    wl.output_scales[wl.output_count++] = 1;
    wayland_output_bound(output);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    wl.layer_shell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, at_most(3)));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
             !std::getenv("VANTELO_WAYLAND_NO_SCREENCOPY")) {
    // The variable makes a compositor with screen copy behave as one
    // without (KDE Plasma's case), for trying that path.
    wl.screencopy = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_screencopy_manager_v1_interface, at_most(3)));
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    wl.fraction_manager = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(r, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    wl.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(r, name, &wp_viewporter_interface, 1));
  }
}

static void registry_global_remove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener registry_listener = {registry_global, registry_global_remove};

// --- choice and start-up ---------------------------------------------------------

int wayland_chosen() {
  // Decided once: later calls return the first answer even if the environment changed.
  if (chosen >= 0) return chosen;
  const char* forced = std::getenv("VANTELO_BACKEND");
  if (forced && std::strcmp(forced, "x11") == 0) return chosen = 0;
  // Any other non-empty value only earns a warning; the choice then goes by WAYLAND_DISPLAY.
  if (forced && *forced && std::strcmp(forced, "wayland") != 0)
    std::fprintf(stderr, "vantelo: VANTELO_BACKEND=%s is none of x11, wayland and gnome; choosing by the session\n",
                 forced);
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const bool wanted = forced && std::strcmp(forced, "wayland") == 0;
  // Without a forced Wayland, an unset or empty WAYLAND_DISPLAY gives 0 without trying to connect.
  if (!wanted && (!name || !*name)) return chosen = 0;
  wl.display = wl_display_connect(nullptr);
  // A forced Wayland stays 1 even when connecting failed; wayland_display_open then tries again
  // and reports the failure.
  if (!wl.display && !wanted) return chosen = 0;
  return chosen = 1;
}

void wayland_globals_bind() {
  // The registry is fetched once; later calls keep the globals already bound.
  if (registry) return;
  registry = wl_display_get_registry(wl.display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  // The first round trip delivers the globals, which registry_global binds; the second lets the
  // newly bound objects' first events, such as an output's scale, arrive before they are used.
  roundtrip();
  roundtrip();
}

int wayland_display_open() {
  if (!wl.display) wl.display = wl_display_connect(nullptr);
  if (!wl.display) {
    std::fprintf(stderr, "vantelo: cannot connect to the Wayland compositor\n");
    return 0;
  }
  wayland_globals_bind();
  if (!wl.compositor || !wl.shm) {
    std::fprintf(stderr, "vantelo: the Wayland compositor offers no surfaces or shared memory\n");
    return 0;
  }
  // Without layer-shell it stops here: no probes, no stop signals caught, the scale left at its
  // start.
  if (!wl.layer_shell) return PLATFORM_DISPLAY_NO_BOX_SURFACE;
  wayland_stop_signals_catch();
  wayland_layer_make(&wl.work_area_probe, WORK_AREA, "vantelo-work-area");
  wayland_layer_make(&wl.output_probe, WHOLE_OUTPUT, "vantelo-output");
  wayland_preferred_scale_learn();
  // With no output chosen for the box, the first bound output is used.
  if (!wl.box_output && wl.output_count > 0) wl.box_output = wl.outputs[0];
  wayland_scale_update();
  return 1;
}

void wayland_message_box(const char* title, const char* text) {
  std::fprintf(stderr, "%s: %s\n", title, text);
}

static void synced(void* data, wl_callback* callback, uint32_t) {
  *static_cast<int*>(data) = 1;
  wl_callback_destroy(callback);
}
static const wl_callback_listener sync_listener = {synced};

void wayland_leave_screen() {
  wayland_box_hide();
  wayland_watch_drop();
  wayland_layer_destroy(&wl.work_area_probe);
  wayland_layer_destroy(&wl.output_probe);
  // The sync's callback comes only after the compositor handled every earlier request, the
  // destructions included; waiting for it, 500 ms at most, lets them land before the disconnect.
  int done = 0;
  wl_callback* sync = wl_display_sync(wl.display);
  wl_callback_add_listener(sync, &sync_listener, &done);
  wayland_read_until(&done, 500);
  wl_display_disconnect(wl.display);
  wl.display = nullptr;
}

// --- waiting ------------------------------------------------------------------------

int wayland_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  // The due time counts from before the rest: a rest of 50 with a due time of 200 leaves at most
  // 150 ms of reading; 1 once wl.news is set, 0 at the due time.
  const uint64_t end = platform_monotonic_ms() + due_in_ms;
  // The rest reads what comes and keeps it for the end of the rest.
  wayland_sleep(rest_ms);
  while (!wl.news) {
    const uint64_t now = platform_monotonic_ms();
    if (now >= end) return 0;
    wayland_read_events(int(end - now));
  }
  return 1;
}

int wayland_wait_sees_input() { return 1; }

// Sleeps the whole time, reading what the compositor says meanwhile so that
// the notes stay current (a pointer that left the box is known at once).
void wayland_sleep(uint32_t ms) {
  const uint64_t end = platform_monotonic_ms() + ms;
  // The clock is read again after each read, so it returns only once ms have passed however often
  // events cut a read short; 0 ms returns at once.
  for (uint64_t now = platform_monotonic_ms(); now < end; now = platform_monotonic_ms())
    wayland_read_events(int(end - now));
}

// --- the screen's description -------------------------------------------------------

// The box is never written onto a screen here, so the screen is described
// as the work area: every box rectangle lies in it.
int wayland_screen_describe(PlatformScreen* out) {
  if (!wl.display) return 0;
  // The probe's size is logical; the box's rectangles are in device pixels.
  out->width = wayland_device_of(int(wl.work_area_probe.width));
  out->height = wayland_device_of(int(wl.work_area_probe.height));
  // The box's rows come as 3-byte pixels.
  out->bits_per_pixel = 24;
  // 0 while the probe's size is still 0.
  return out->width > 0 && out->height > 0;
}
