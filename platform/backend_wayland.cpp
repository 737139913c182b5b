// The display services on a Wayland compositor with layer-shell (see
// backend_wayland.h).
//
// One connection, kept for the whole run. Events are read only while we wait
// (for a frame callback, a configure, a screen copy, or in
// wayland_wait_until_due), and every listener only notes what it was told;
// the services read those notes. A broken connection ends the process with
// WAYLAND_EXIT_DISPLAY_LOST.
//
// The popup works in the output's device pixels: on an output of scale s
// every size and position it is told or tells is s times the compositor's
// logical units. The work area and the pointer are multiplied by s on the
// way out; box rectangles are divided by s for the layer surfaces' logical
// sizes, and the box's buffer keeps the popup's pixels. Where the
// compositor offers fractional scales and viewports, s is the scale it
// prefers for our surfaces (in 120ths, so 1.5 as well as 2), the buffer has
// buffer scale 1 and a viewport of the surface's logical size. Elsewhere s
// is wl_output's integer scale and the buffer has buffer scale s. Screen
// copies come in device pixels; at a fractional scale they are used only
// where the box's edges fall on whole device pixels. At scale 1 the two
// units are one.
#include "platform/backend_wayland.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

// --- the connection and the globals -----------------------------------------------

static wl_display* display = nullptr;
static int chosen = -1;  // wayland_chosen's answer, once decided
static wl_registry* registry = nullptr;
static wl_compositor* compositor = nullptr;
static wl_shm* shm = nullptr;
static wl_seat* seat = nullptr;
static wl_pointer* pointer = nullptr;
static zwlr_layer_shell_v1* layer_shell = nullptr;
static zwlr_screencopy_manager_v1* screencopy = nullptr;
// Both or neither are used: a fractional scale needs a viewport to say the
// buffer's logical size.
static wp_fractional_scale_manager_v1* fraction_manager = nullptr;
static wp_viewporter* viewporter = nullptr;

// Outputs as announced, each with the scale it asks of buffers (1 until
// it says); the box's output is the one its surfaces entered.
constexpr int MAX_OUTPUTS = 8;
static wl_output* outputs[MAX_OUTPUTS];
static int output_scales[MAX_OUTPUTS];
static int output_count = 0;
static wl_output* box_output = nullptr;

// Device pixels per logical unit, in 120ths, in every size the popup is
// given or gives. Taken only at the start of a pass (wayland_work_area), so
// that one pass sees one scale throughout.
constexpr int SCALE_UNIT = 120;
static int scale = SCALE_UNIT;

// The latest scale the compositor preferred for one of our surfaces, in
// 120ths; 0 until it said.
static int preferred_scale = 0;
static int preferred_scale_heard = 0;  // set by every such event

static bool fractional() { return fraction_manager && viewporter; }

// A logical length in device pixels, rounded to the nearest.
static int device_of(int logical) { return (logical * scale + SCALE_UNIT / 2) / SCALE_UNIT; }

// The fewest logical units whose device pixels hold a length of device pixels.
static int logical_holding(int device) { return (device * SCALE_UNIT + scale - 1) / scale; }

// Set by every listener that reports something the popup may act on, so that
// a wait can end early; cleared when the popup asks where the pointer is,
// since that answer takes in everything noted so far. Events are read in
// other calls too (a sleep, a frame wait, a screen copy): what they note
// after that question still ends the next wait at once.
static int news = 0;

static uint64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

static void connection_lost() {
  std::fprintf(stderr, "vantelo: lost the connection to the Wayland compositor\n");
  std::fflush(nullptr);
  std::_Exit(WAYLAND_EXIT_DISPLAY_LOST);
}

// --- stopping on a signal ----------------------------------------------------------

// SIGTERM, SIGINT and SIGHUP are taken only inside the waits for the
// compositor. They end the program with the screen left as it would leave
// it by itself: every surface taken away and the compositor caught up with
// that, then the connection closed, then the signal's own end. A client
// that just vanishes with the pointer over one of its surfaces leaves the
// compositor to clean up after it, and sway (1.7) can then keep the
// pointer on a surface that no longer exists: it tells the next program's
// surfaces under that pointer nothing until the pointer has been over none.

// The signal that asked the program to stop; 0 while none has.
static volatile sig_atomic_t stop_signal = 0;
static void note_stop_signal(int signal_number) { stop_signal = signal_number; }

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// The signal mask the program started with: the one waits run under.
static sigset_t mask_while_waiting;

// Blocks the stop signals everywhere but in the waits (ppoll), so that one
// arriving between two waits is taken at the next instead of ending the
// program with its surfaces up.
static void stop_signals_catch() {
  sigset_t stops;
  sigemptyset(&stops);
  struct sigaction action = {};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int number : STOP_SIGNALS) {
    struct sigaction before = {};
    sigaction(number, nullptr, &before);
    // A signal the program was started ignoring (nohup) stays ignored.
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
    sigaddset(&stops, number);
  }
  sigprocmask(SIG_BLOCK, &stops, &mask_while_waiting);
}

static void leave_screen();

// Ends the program for the stop signal received: the screen left, then the
// signal's own default action, so that the parent sees the process ended
// by it.
static void stop_if_asked() {
  static int leaving = 0;
  if (!stop_signal || leaving) return;
  leaving = 1;
  const int number = stop_signal;
  leave_screen();
  std::fflush(nullptr);
  signal(number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(number);
  std::_Exit(128 + number);
}

// poll() with the stop signals let through for the wait only.
static int wait_on(pollfd* fd, int timeout_ms) {
  timespec limit{};
  limit.tv_sec = timeout_ms / 1000;
  limit.tv_nsec = long(timeout_ms % 1000) * 1000000L;
  return ppoll(fd, 1, timeout_ms < 0 ? nullptr : &limit, &mask_while_waiting);
}

// Sends what is queued, waits up to timeout_ms (negative: no limit) for the
// compositor to say something, and runs the listeners for all that came.
// Returns 1 when something was read. A stop signal taken in the wait ends
// the program here (stop_if_asked).
static int read_events(int timeout_ms) {
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) connection_lost();
  while (wl_display_flush(display) < 0 && errno == EAGAIN) {
    pollfd out = {wl_display_get_fd(display), POLLOUT, 0};
    wait_on(&out, timeout_ms);
  }
  pollfd in = {wl_display_get_fd(display), POLLIN, 0};
  int ready = wait_on(&in, timeout_ms);
  if (ready > 0) {
    if (wl_display_read_events(display) < 0) connection_lost();
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) connection_lost();
  stop_if_asked();
  return ready > 0;
}

// Reads events until *done turns non-zero or limit_ms pass. Returns *done.
static int read_until(const int* done, int limit_ms) {
  const uint64_t end = monotonic_ms() + uint64_t(limit_ms);
  while (!*done) {
    const uint64_t now = monotonic_ms();
    if (now >= end) break;
    read_events(int(end - now));
  }
  return *done;
}

static void roundtrip() {
  if (wl_display_roundtrip(display) < 0) connection_lost();
}

// --- shared-memory buffers --------------------------------------------------------

// One buffer of 32-bit pixels, blue, green, red, alpha in memory
// (premultiplied alpha, as wl_shm's ARGB8888 is).
struct ShmBuffer {
  wl_buffer* buffer;
  uint8_t* pixels;
  size_t size;
  int width;
  int height;
  int stride;
  int busy;  // attached and not yet released by the compositor
};

static void buffer_released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = 0; }
static const wl_buffer_listener buffer_listener = {buffer_released};

static void shm_buffer_free(ShmBuffer* b) {
  if (b->buffer) wl_buffer_destroy(b->buffer);
  if (b->pixels) munmap(b->pixels, b->size);
  *b = ShmBuffer{};
}

// A buffer of width x height in the format; 0 when the memory cannot be had.
static int shm_buffer_make(ShmBuffer* b, int width, int height, int stride, uint32_t format) {
  shm_buffer_free(b);
  const size_t size = size_t(stride) * size_t(height);
  const int fd = memfd_create("vantelo-buffer", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (ftruncate(fd, off_t(size)) != 0) {
    close(fd);
    return 0;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return 0;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
  wl_shm_pool_destroy(pool);
  close(fd);
  b->pixels = static_cast<uint8_t*>(memory);
  b->size = size;
  b->width = width;
  b->height = height;
  b->stride = stride;
  b->busy = 0;
  wl_buffer_add_listener(b->buffer, &buffer_listener, b);
  return 1;
}

// --- layer surfaces -------------------------------------------------------------

constexpr int BUFFERS_PER_SURFACE = 3;

struct LayerSurface {
  wl_surface* surface;
  zwlr_layer_surface_v1* layer;
  wp_fractional_scale_v1* fraction;  // with fractional scales only
  wp_viewport* viewport;
  int viewport_set;        // a destination size is in force
  int configured;          // a configure arrived and was acknowledged
  uint32_t width;          // as the latest configure gave it
  uint32_t height;
  int closed;              // the compositor took it away
  int mapped;              // a buffer was committed
  wl_callback* frame;      // the frame callback asked for with the latest commit
  ShmBuffer buffers[BUFFERS_PER_SURFACE];
};

static void layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                            uint32_t height) {
  LayerSurface* s = static_cast<LayerSurface*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  // The compositor configures every layer surface again whenever it
  // arranges them; only a new size is news.
  if (!s->configured || s->width != width || s->height != height) news = 1;
  s->width = width;
  s->height = height;
  s->configured = 1;
}

static void layer_closed(void* data, zwlr_layer_surface_v1*) {
  static_cast<LayerSurface*>(data)->closed = 1;
  news = 1;
}

static const zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

static void surface_entered(void*, wl_surface*, wl_output* output) { box_output = output; }
static void surface_left(void*, wl_surface*, wl_output*) {}
static const wl_surface_listener surface_listener = {surface_entered, surface_left};

static void preferred_scale_told(void*, wp_fractional_scale_v1*, uint32_t told) {
  // Beyond 16 times either way is taken as a mistake.
  if (told < SCALE_UNIT / 16 || told > SCALE_UNIT * 16) return;
  if (int(told) != preferred_scale) news = 1;
  preferred_scale = int(told);
  preferred_scale_heard = 1;
}
static const wp_fractional_scale_v1_listener fraction_listener = {preferred_scale_told};

static void layer_surface_destroy(LayerSurface* s) {
  if (s->frame) wl_callback_destroy(s->frame);
  if (s->fraction) wp_fractional_scale_v1_destroy(s->fraction);
  if (s->viewport) wp_viewport_destroy(s->viewport);
  if (s->layer) zwlr_layer_surface_v1_destroy(s->layer);
  if (s->surface) wl_surface_destroy(s->surface);
  for (ShmBuffer& b : s->buffers) shm_buffer_free(&b);
  *s = LayerSurface{};
}

struct Placement {
  uint32_t anchor;
  int width;
  int height;
  int zone;
  int margin_top, margin_right, margin_bottom, margin_left;
};

constexpr uint32_t ALL_EDGES = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                               ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Stretched to the other layer surfaces' kept space (the work area), and
// over the whole output, heedless of it.
constexpr Placement WORK_AREA = {ALL_EDGES, 0, 0, 0, 0, 0, 0, 0};
constexpr Placement WHOLE_OUTPUT = {ALL_EDGES, 0, 0, -1, 0, 0, 0, 0};

// Makes the layer surface and waits for its first configure. An empty input
// region is not set: every surface here takes the pointer.
static int layer_surface_make(LayerSurface* s, const Placement& p, const char* purpose) {
  layer_surface_destroy(s);
  s->surface = wl_compositor_create_surface(compositor);
  wl_surface_add_listener(s->surface, &surface_listener, s);
  if (fractional()) {
    s->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(fraction_manager, s->surface);
    wp_fractional_scale_v1_add_listener(s->fraction, &fraction_listener, s);
    s->viewport = wp_viewporter_get_viewport(viewporter, s->surface);
  }
  s->layer = zwlr_layer_shell_v1_get_layer_surface(layer_shell, s->surface, nullptr,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, purpose);
  zwlr_layer_surface_v1_add_listener(s->layer, &layer_listener, s);
  zwlr_layer_surface_v1_set_size(s->layer, uint32_t(p.width), uint32_t(p.height));
  zwlr_layer_surface_v1_set_anchor(s->layer, p.anchor);
  zwlr_layer_surface_v1_set_exclusive_zone(s->layer, p.zone);
  zwlr_layer_surface_v1_set_margin(s->layer, p.margin_top, p.margin_right, p.margin_bottom, p.margin_left);
  zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  wl_surface_commit(s->surface);
  read_until(&s->configured, 1000);
  return s->configured && !s->closed;
}

static void frame_done(void* data, wl_callback* callback, uint32_t) {
  LayerSurface* s = static_cast<LayerSurface*>(data);
  wl_callback_destroy(callback);
  if (s->frame == callback) s->frame = nullptr;
}
static const wl_callback_listener frame_listener = {frame_done};

// A buffer of the surface's size that the compositor does not hold; made
// when needed. Null when none is free or none can be made.
static ShmBuffer* free_buffer(LayerSurface* s, int width, int height) {
  for (ShmBuffer& b : s->buffers) {
    if (b.buffer && b.busy) continue;
    if (!b.buffer || b.width != width || b.height != height) {
      if (!shm_buffer_make(&b, width, height, width * 4, WL_SHM_FORMAT_ARGB8888)) return nullptr;
    }
    return &b;
  }
  return nullptr;
}

// Attaches the buffer and commits, asking for a frame callback. The surface
// is width x height logical units: the buffer has buffer_scale pixels a
// unit each way, or, on a surface with a viewport, any size, which the
// viewport then fits to the surface.
static void present(LayerSurface* s, ShmBuffer* b, int buffer_scale, int width, int height) {
  if (buffer_scale != 1) wl_surface_set_buffer_scale(s->surface, buffer_scale);
  if (s->viewport) {
    const bool fitted = b->width != width * buffer_scale || b->height != height * buffer_scale;
    if (fitted) wp_viewport_set_destination(s->viewport, width, height);
    else if (s->viewport_set) wp_viewport_set_destination(s->viewport, -1, -1);
    s->viewport_set = fitted;
  }
  wl_surface_attach(s->surface, b->buffer, 0, 0);
  // Damage is in the surface's logical units.
  wl_surface_damage(s->surface, 0, 0, width, height);
  if (!s->frame) {
    s->frame = wl_surface_frame(s->surface);
    wl_callback_add_listener(s->frame, &frame_listener, s);
  }
  b->busy = 1;
  wl_surface_commit(s->surface);
  wl_display_flush(display);
}

// --- outputs, seat and pointer -----------------------------------------------------

// Which of our surfaces the pointer is over, and where on it.
enum PointerOver { OVER_NOTHING, OVER_BOX, OVER_STRIP };
static PointerOver pointer_over = OVER_NOTHING;
static int pointer_strip = 0;  // which strip, when over one
static double pointer_x = 0;   // surface-local
static double pointer_y = 0;
// Buttons: held now, and pressed since the popup last asked (a click shorter
// than a pass is not missed).
static int left_held, left_pressed, right_held, right_pressed, middle_held, middle_pressed;

constexpr uint32_t BUTTON_LEFT = 0x110;  // evdev codes
constexpr uint32_t BUTTON_RIGHT = 0x111;
constexpr uint32_t BUTTON_MIDDLE = 0x112;

static LayerSurface box_surface;
static PlatformRect shown_rect = {0, 0, 0, 0};  // where the box is, while shown
static int box_shown = 0;
constexpr int MAX_STRIPS = 2;
static LayerSurface strips[MAX_STRIPS];
static int strip_count = 0;
// How a strip's pointer position maps onto the box: which edge it lies on.
enum StripEdge { STRIP_TOP, STRIP_BOTTOM, STRIP_LEFT, STRIP_RIGHT, STRIP_WHOLE_BOX };
static StripEdge strip_edges[MAX_STRIPS];

static void note_pointer_surface(wl_surface* surface) {
  pointer_over = OVER_NOTHING;
  if (surface && surface == box_surface.surface) pointer_over = OVER_BOX;
  for (int i = 0; i < strip_count; i++)
    if (surface && surface == strips[i].surface) {
      pointer_over = OVER_STRIP;
      pointer_strip = i;
    }
}

static void pointer_enter(void*, wl_pointer* p, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  // No cursor image of our own: the cursor stays as it was.
  (void)p;
  (void)serial;
  note_pointer_surface(surface);
  pointer_x = wl_fixed_to_double(x);
  pointer_y = wl_fixed_to_double(y);
  news = 1;
}

static void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface* surface) {
  // A leave may come after the enter of a surface mapped under the pointer.
  if ((pointer_over == OVER_BOX && surface == box_surface.surface) ||
      (pointer_over == OVER_STRIP && surface == strips[pointer_strip].surface))
    pointer_over = OVER_NOTHING;
  left_held = right_held = middle_held = 0;
  news = 1;
}

static void pointer_motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  pointer_x = wl_fixed_to_double(x);
  pointer_y = wl_fixed_to_double(y);
  news = 1;
}

static void pointer_button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  const int down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  int* held = button == BUTTON_LEFT ? &left_held : button == BUTTON_RIGHT ? &right_held
                                                 : button == BUTTON_MIDDLE ? &middle_held : nullptr;
  int* pressed = button == BUTTON_LEFT ? &left_pressed : button == BUTTON_RIGHT ? &right_pressed
                                                       : button == BUTTON_MIDDLE ? &middle_pressed : nullptr;
  if (!held) return;
  *held = down;
  if (down) *pressed = 1;
  news = 1;
}

static void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

static wl_pointer_listener pointer_listener;

static void seat_capabilities(void*, wl_seat* s, uint32_t capabilities) {
  const bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (has_pointer && !pointer) {
    pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(pointer, &pointer_listener, nullptr);
  } else if (!has_pointer && pointer) {
    wl_pointer_destroy(pointer);
    pointer = nullptr;
    pointer_over = OVER_NOTHING;
  }
}

static void seat_name(void*, wl_seat*, const char*) {}
static wl_seat_listener seat_listener;

static void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                            int32_t) {}
static void output_mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
static void output_done(void*, wl_output*) {}
static void output_scale(void*, wl_output* output, int32_t factor) {
  for (int i = 0; i < output_count; i++)
    if (outputs[i] == output) output_scales[i] = factor >= 1 && factor <= 16 ? factor : 1;
  news = 1;
}
static wl_output_listener output_listener;

static void registry_global(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  auto at_most = [version](uint32_t wanted) { return version < wanted ? version : wanted; };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, at_most(4)));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    // Version 3: pointer events without the frame grouping we do not need.
    seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, at_most(3)));
    wl_seat_add_listener(seat, &seat_listener, nullptr);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && output_count < MAX_OUTPUTS) {
    // Version 2 tells the output's scale.
    wl_output* output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, at_most(2)));
    outputs[output_count] = output;
    output_scales[output_count++] = 1;
    wl_output_add_listener(output, &output_listener, nullptr);
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    layer_shell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, at_most(3)));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
             !std::getenv("VANTELO_WAYLAND_NO_SCREENCOPY")) {
    // The variable makes a compositor with screen copy behave as one
    // without (KDE Plasma's case), for trying that path.
    screencopy = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_screencopy_manager_v1_interface, at_most(3)));
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    fraction_manager = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(r, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    viewporter = static_cast<wp_viewporter*>(wl_registry_bind(r, name, &wp_viewporter_interface, 1));
  }
}

static void registry_global_remove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener registry_listener = {registry_global, registry_global_remove};

// --- choice and start-up ---------------------------------------------------------

int wayland_chosen() {
  if (chosen >= 0) return chosen;
  const char* forced = std::getenv("VANTELO_BACKEND");
  if (forced && std::strcmp(forced, "x11") == 0) return chosen = 0;
  if (forced && *forced && std::strcmp(forced, "wayland") != 0)
    std::fprintf(stderr, "vantelo: VANTELO_BACKEND=%s is neither x11 nor wayland; choosing by the session\n",
                 forced);
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const bool wanted = forced && std::strcmp(forced, "wayland") == 0;
  if (!wanted && (!name || !*name)) return chosen = 0;
  display = wl_display_connect(nullptr);
  if (!display && !wanted) return chosen = 0;
  return chosen = 1;
}

// Probes that are never mapped: anchored to all four edges with size 0, the
// compositor configures them to the area they may take. With exclusive zone
// 0 that is the work area; with -1 the whole output.
static LayerSurface work_area_probe;
static LayerSurface output_probe;

// Binds the globals once, and reads what they say of themselves (the
// outputs' scales among it).
static void globals_bind() {
  if (registry) return;
  pointer_listener.enter = pointer_enter;
  pointer_listener.leave = pointer_leave;
  pointer_listener.motion = pointer_motion;
  pointer_listener.button = pointer_button;
  pointer_listener.axis = pointer_axis;
  seat_listener.capabilities = seat_capabilities;
  seat_listener.name = seat_name;
  output_listener.geometry = output_geometry;
  output_listener.mode = output_mode;
  output_listener.done = output_done;
  output_listener.scale = output_scale;
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  roundtrip();
  roundtrip();
}

// The scale for the box, in 120ths: the one the compositor prefers for our
// surfaces where it says so; else the integer scale of the box's output (the
// first output until a surface of ours entered one); 1 where the compositor
// cannot take buffers of another scale (wl_compositor before version 3).
static int box_output_scale() {
  if (fractional() && preferred_scale > 0) return preferred_scale;
  if (!compositor || wl_compositor_get_version(compositor) < 3) return SCALE_UNIT;
  for (int i = 0; i < output_count; i++)
    if (outputs[i] == box_output) return output_scales[i] * SCALE_UNIT;
  return output_count > 0 ? output_scales[0] * SCALE_UNIT : SCALE_UNIT;
}

static void watch_drop();

// Takes the box's output's scale as the one in use. Sizes the popup was
// given at another scale no longer hold: the box and the watch go, and
// come back at the new scale with the popup's next rectangles.
static void scale_update() {
  const int now = box_output_scale();
  if (now == scale) return;
  wayland_box_hide();
  watch_drop();
  scale = now;
}

int wayland_desktop_scale_percent() {
  if (!display) return 0;
  globals_bind();
  if (output_count == 0) return 0;
  return (box_output_scale() * 100 + SCALE_UNIT / 2) / SCALE_UNIT;
}

// A compositor tells a surface its preferred scale once the surface is on
// an output, so before the first pass one is shown for a moment: clear,
// over the whole output and taking no input, so that nothing changes on
// screen. Up to a quarter of a second is spent waiting for the answer; the
// scale is otherwise learnt from the watch's strips.
static void preferred_scale_learn() {
  if (!fractional() || preferred_scale > 0) return;
  LayerSurface probe = {};
  if (layer_surface_make(&probe, WHOLE_OUTPUT, "vantelo-scale") && probe.width &&
      probe.height) {
    ShmBuffer* b = free_buffer(&probe, 1, 1);
    if (b) {
      std::memset(b->pixels, 0, b->size);
      wl_region* nothing = wl_compositor_create_region(compositor);
      wl_surface_set_input_region(probe.surface, nothing);
      wl_region_destroy(nothing);
      present(&probe, b, 1, int(probe.width), int(probe.height));
      preferred_scale_heard = 0;
      read_until(&preferred_scale_heard, 250);
    }
  }
  layer_surface_destroy(&probe);
}

int wayland_display_open() {
  if (!display) display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "vantelo: cannot connect to the Wayland compositor\n");
    return 0;
  }
  globals_bind();
  if (!compositor || !shm) {
    std::fprintf(stderr, "vantelo: the Wayland compositor offers no surfaces or shared memory\n");
    return 0;
  }
  if (!layer_shell) return PLATFORM_DISPLAY_NO_BOX_SURFACE;
  stop_signals_catch();
  layer_surface_make(&work_area_probe, WORK_AREA, "vantelo-work-area");
  layer_surface_make(&output_probe, WHOLE_OUTPUT, "vantelo-output");
  preferred_scale_learn();
  if (!box_output && output_count > 0) box_output = outputs[0];
  scale_update();
  return 1;
}

void wayland_message_box(const char* title, const char* text) {
  std::fprintf(stderr, "%s: %s\n", title, text);
}

void wayland_work_area(PlatformRect* out) {
  scale_update();
  *out = PlatformRect{0, 0, device_of(int(work_area_probe.width)), device_of(int(work_area_probe.height))};
}

// The work area's offset on the output. Layer-shell tells a client sizes
// only, never positions: the space other surfaces keep is taken to lie on
// the edges the box keeps to (a panel beside the corner), split evenly on an
// axis where the box keeps to neither edge.
struct Offsets {
  int left, top, right, bottom;  // kept space on each edge
};

static Offsets kept_space(uint32_t anchor) {
  const int spare_x = int(output_probe.width) - int(work_area_probe.width);
  const int spare_y = int(output_probe.height) - int(work_area_probe.height);
  Offsets o = {0, 0, 0, 0};
  if (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT) o.left = spare_x;
  else if (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT) o.right = spare_x;
  else o.left = spare_x / 2, o.right = spare_x - spare_x / 2;
  if (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP) o.top = spare_y;
  else if (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM) o.bottom = spare_y;
  else o.top = spare_y / 2, o.bottom = spare_y - spare_y / 2;
  return o;
}

// The edges of the work area the rectangle (device pixels) touches (one per
// axis at most).
static uint32_t anchor_for(PlatformRect rect) {
  uint32_t anchor = 0;
  if (rect.left <= 0) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
  else if (rect.right >= device_of(int(work_area_probe.width))) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
  if (rect.top <= 0) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
  else if (rect.bottom >= device_of(int(work_area_probe.height))) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
  return anchor;
}

// A rectangle of device pixels as a surface: its logical size, rounded up
// so that it holds every pixel, and where the surface starts in device
// pixels. A surface larger than the rectangle grows away from the screen
// edge it keeps to, so that the rectangle's pixels still meet that edge.
struct Extent {
  int width, height;  // logical
  int left, top;      // device pixels, in the work area
};

static Extent extent_of(PlatformRect rect, uint32_t anchor) {
  Extent e;
  e.width = logical_holding(rect.right - rect.left);
  e.height = logical_holding(rect.bottom - rect.top);
  e.left = anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT ? rect.right - device_of(e.width) : rect.left;
  e.top = anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM ? rect.bottom - device_of(e.height) : rect.top;
  return e;
}

static Extent shown_extent;  // the box's surface, while shown

// --- the watch: strips while hidden ------------------------------------------------

// Two pixels: a pointer held against the edge may lie a fraction short of
// the last pixel row (sway's own cursor placement does), and it steals
// little from a panel below.
constexpr int STRIP_THICKNESS = 2;
static PlatformRect watched = {0, 0, 0, 0};
static int watching = 0;

static bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Maps a configured strip with a transparent buffer: every pixel zero, which
// premultiplied is clear.
static void strip_map(LayerSurface* s) {
  if (s->mapped || !s->configured || s->closed || !s->width || !s->height) return;
  ShmBuffer* b = free_buffer(s, int(s->width), int(s->height));
  if (!b) return;
  std::memset(b->pixels, 0, b->size);
  present(s, b, 1, int(s->width), int(s->height));
  s->mapped = 1;
}

// Makes a strip and maps it once configured. A compositor too busy to
// configure it at once leaves it to a later pass (strips_ready).
static void strip_make(int index, const Placement& p, StripEdge edge) {
  LayerSurface* s = &strips[index];
  strip_edges[index] = edge;
  layer_surface_make(s, p, "vantelo-watch");
  strip_map(s);
}

// Maps the strips configured since they were made. 0 when one was closed
// by the compositor: the watch is then made anew.
static int strips_ready() {
  for (int i = 0; i < strip_count; i++) {
    if (strips[i].closed) return 0;
    strip_map(&strips[i]);
  }
  return 1;
}

// Takes the strips away; the next box_place makes them anew.
static void watch_drop() {
  // The compositor may report the pointer over a new strip while the next
  // one is being made, so the old strips' pointer state goes first.
  if (pointer_over == OVER_STRIP) pointer_over = OVER_NOTHING;
  for (int i = 0; i < strip_count; i++) layer_surface_destroy(&strips[i]);
  strip_count = 0;
  watching = 0;
}

static Extent watched_extent;

void wayland_box_place(PlatformRect rect) {
  if (watching && same_rect(rect, watched) && strips_ready()) return;
  watch_drop();
  watched = rect;
  watching = 1;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const uint32_t anchor = anchor_for(rect);
  watched_extent = extent_of(rect, anchor);
  const int width = watched_extent.width;
  const int height = watched_extent.height;
  const Offsets kept = kept_space(anchor);
  const uint32_t horizontal = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  const uint32_t vertical = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
  if (!anchor) {
    // In the middle: the strip is the box's own rectangle.
    strip_make(strip_count++, Placement{0, width, height, 0, 0, 0, 0, 0}, STRIP_WHOLE_BOX);
    return;
  }
  // Along a top or bottom screen edge: box-wide, STRIP_THICKNESS high, in
  // line with the box (margins past the kept space beside it).
  if (vertical) {
    const StripEdge edge = vertical == ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP ? STRIP_TOP : STRIP_BOTTOM;
    strip_make(strip_count++, Placement{anchor, width, STRIP_THICKNESS, -1, 0, kept.right, 0, kept.left}, edge);
  }
  // Along a left or right screen edge: box-high.
  if (horizontal) {
    const StripEdge edge = horizontal == ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT ? STRIP_LEFT : STRIP_RIGHT;
    strip_make(strip_count++, Placement{anchor, STRIP_THICKNESS, height, -1, kept.top, 0, kept.bottom, 0}, edge);
  }
}

void wayland_pointer_position(int* x, int* y) {
  // A new scale is taken at the next pass's work area: until then it stays
  // news.
  news = box_output_scale() != scale;
  const PlatformRect b = pointer_over == OVER_BOX ? shown_rect : watched;
  const Extent e = pointer_over == OVER_BOX ? shown_extent : watched_extent;
  // In device pixels from the surface's corner: the device pixel the
  // logical position falls in.
  const int local_x = int(pointer_x * scale / SCALE_UNIT);
  const int local_y = int(pointer_y * scale / SCALE_UNIT);
  auto clamp = [](int v, int low, int high) { return v < low ? low : v >= high ? high - 1 : v; };
  if (pointer_over == OVER_BOX || (pointer_over == OVER_STRIP && strip_edges[pointer_strip] == STRIP_WHOLE_BOX)) {
    *x = e.left + local_x;
    *y = e.top + local_y;
    return;
  }
  if (pointer_over == OVER_STRIP) {
    switch (strip_edges[pointer_strip]) {
      case STRIP_TOP:
        *x = clamp(e.left + local_x, b.left, b.right);
        *y = b.top;
        return;
      case STRIP_BOTTOM:
        *x = clamp(e.left + local_x, b.left, b.right);
        *y = b.bottom - 1;
        return;
      case STRIP_LEFT:
        *x = b.left;
        *y = clamp(e.top + local_y, b.top, b.bottom);
        return;
      case STRIP_RIGHT:
      default:
        *x = b.right - 1;
        *y = clamp(e.top + local_y, b.top, b.bottom);
        return;
    }
  }
  // Over none of ours: far from the box on the side away from the screen
  // edge it keeps to, so outside any hot region.
  const int far = 1 << 20;
  *x = b.left <= 0 ? b.right + far : b.left - far;
  *y = b.top;
}

int wayland_key_down(PlatformKey key) {
  int* held = nullptr;
  int* pressed = nullptr;
  switch (key) {
    case PLATFORM_KEY_LEFT_BUTTON:
      held = &left_held, pressed = &left_pressed;
      break;
    case PLATFORM_KEY_RIGHT_BUTTON:
      held = &right_held, pressed = &right_pressed;
      break;
    case PLATFORM_KEY_S:
      // Keys reach only the surface with keyboard focus, which the box never
      // takes: the middle button stands in.
      held = &middle_held, pressed = &middle_pressed;
      break;
  }
  if (!held) return 0;
  const int down = *held || *pressed;
  *pressed = 0;
  return down;
}

// --- the box --------------------------------------------------------------------

static int desktop_exact = 0;  // the latest desktop read gave the desktop's pixels

// Waits for the frame callback of the previous commit, at most a few frames:
// a compositor may hold callbacks back for a surface it does not show.
static void wait_for_frame(LayerSurface* s) {
  if (!s->frame) return;
  const uint64_t end = monotonic_ms() + 100;
  while (s->frame && monotonic_ms() < end) read_events(int(end - monotonic_ms()));
}

int wayland_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  // The rows' pixels are device pixels.
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) {
    wayland_box_hide();
    return 0;
  }
  if (box_shown && !same_rect(rect, shown_rect)) wayland_box_hide();
  if (!box_shown) {
    const uint32_t anchor = anchor_for(rect);
    const Extent e = extent_of(rect, anchor);
    if (!layer_surface_make(&box_surface, Placement{anchor, e.width, e.height, 0, 0, 0, 0, 0}, "vantelo")) {
      layer_surface_destroy(&box_surface);
      return 0;
    }
    shown_rect = rect;
    shown_extent = e;
    box_shown = 1;
  } else {
    wait_for_frame(&box_surface);
  }
  // The buffer: the surface's logical size in device pixels, the rows where
  // the rectangle lies in the surface, the rest (a surface rounded up)
  // clear. Every buffer still held by the compositor: this frame is skipped
  // and the box keeps the last one.
  const int buffer_width = device_of(shown_extent.width);
  const int buffer_height = device_of(shown_extent.height);
  ShmBuffer* b = free_buffer(&box_surface, buffer_width, buffer_height);
  if (!b) return 1;
  const int at_x = rect.left - shown_extent.left;
  const int at_y = rect.top - shown_extent.top;
  if (buffer_width != width || buffer_height != height) std::memset(b->pixels, 0, b->size);
  for (int y = 0; y < height; y++) {
    const uint8_t* from = rows + size_t(y) * size_t(pitch);
    uint8_t* to = b->pixels + size_t(y + at_y) * size_t(b->stride) + size_t(at_x) * 4;
    for (int x = 0; x < width; x++, from += 3, to += 4) {
      // Over a desktop that could not be read, black is see-through.
      const bool clear = !desktop_exact && from[0] == 0 && from[1] == 0 && from[2] == 0;
      to[0] = clear ? 0 : from[0];
      to[1] = clear ? 0 : from[1];
      to[2] = clear ? 0 : from[2];
      to[3] = clear ? 0 : 0xFF;
    }
  }
  // Without a viewport the scale is whole (wl_output's).
  present(&box_surface, b, box_surface.viewport ? 1 : scale / SCALE_UNIT, shown_extent.width, shown_extent.height);
  return 1;
}

void wayland_box_hide() {
  if (!box_shown) return;
  if (pointer_over == OVER_BOX) pointer_over = OVER_NOTHING;
  layer_surface_destroy(&box_surface);
  box_shown = 0;
  wl_display_flush(display);
}

static void synced(void* data, wl_callback* callback, uint32_t) {
  *static_cast<int*>(data) = 1;
  wl_callback_destroy(callback);
}
static const wl_callback_listener sync_listener = {synced};

// Takes every surface away and waits (a little at most) until the
// compositor has done so, then closes the connection.
static void leave_screen() {
  wayland_box_hide();
  watch_drop();
  layer_surface_destroy(&work_area_probe);
  layer_surface_destroy(&output_probe);
  int done = 0;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &sync_listener, &done);
  read_until(&done, 500);
  wl_display_disconnect(display);
  display = nullptr;
}

// --- the desktop under the box: one screen copy -----------------------------------

struct CopyFrame {
  uint32_t format;
  int width, height, stride;
  int described;  // a shared-memory buffer was described
  int all_described;
  int inverted;
  int ready;
  int failed;
};

static void frame_buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                         uint32_t stride) {
  CopyFrame* f = static_cast<CopyFrame*>(data);
  f->format = format;
  f->width = int(width);
  f->height = int(height);
  f->stride = int(stride);
  f->described = 1;
}
static void frame_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<CopyFrame*>(data)->inverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
static void frame_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<CopyFrame*>(data)->ready = 1;
}
static void frame_failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<CopyFrame*>(data)->failed = 1; }
static void frame_damage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
static void frame_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
static void frame_buffer_done(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<CopyFrame*>(data)->all_described = 1;
}
static const zwlr_screencopy_frame_v1_listener copy_listener = {
    frame_buffer, frame_flags, frame_ready, frame_failed, frame_damage, frame_dmabuf, frame_buffer_done,
};

// Where a copy is taken: a region of the output in logical units, the size
// it comes in (device pixels), and where the rectangle asked for starts in it.
struct CopyRegion {
  int left, top, width, height;  // logical
  int frame_width, frame_height;
  int skip_x, skip_y;
};

// At a whole scale: the logical rectangle holding the device rectangle.
static int copy_region_whole(PlatformRect rect, CopyRegion* r) {
  const int whole = scale / SCALE_UNIT;
  const Offsets kept = kept_space(anchor_for(rect));
  // On the output, in device pixels (the rectangle is in the work area).
  const int left = rect.left + kept.left * whole;
  const int top = rect.top + kept.top * whole;
  if (left < 0 || top < 0) return 0;
  r->left = left / whole;
  r->top = top / whole;
  r->width = (left + rect.right - rect.left + whole - 1) / whole - r->left;
  r->height = (top + rect.bottom - rect.top + whole - 1) / whole - r->top;
  r->frame_width = r->width * whole;
  r->frame_height = r->height * whole;
  r->skip_x = left - r->left * whole;
  r->skip_y = top - r->top * whole;
  return 1;
}

static bool on_whole_pixels(int logical) { return logical * scale % SCALE_UNIT == 0; }

// At a fractional scale the compositor rounds logical positions to device
// pixels in its own way, so the copy is taken only where nothing is
// rounded: the box's surface, held to a corner, with every edge of it on a
// whole device pixel (at 150 %, even logical positions and sizes). The
// region is then the surface itself, and its device pixels are the
// buffer's, one for one.
static int copy_region_fractional(PlatformRect rect, CopyRegion* r) {
  const uint32_t anchor = anchor_for(rect);
  const bool horizontal = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  const bool vertical = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
  if (!horizontal || !vertical) return 0;
  const Extent e = extent_of(rect, anchor);
  const Offsets kept = kept_space(anchor);
  const int area_width = int(work_area_probe.width);
  const int area_height = int(work_area_probe.height);
  r->left = kept.left + (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT ? area_width - e.width : 0);
  r->top = kept.top + (anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM ? area_height - e.height : 0);
  r->width = e.width;
  r->height = e.height;
  // The surface's device position as the popup placed it (from the work
  // area's device size) must be where the compositor puts it.
  if (!on_whole_pixels(r->left) || !on_whole_pixels(r->top) || !on_whole_pixels(r->width) ||
      !on_whole_pixels(r->height) || !on_whole_pixels(kept.left) || !on_whole_pixels(kept.top) ||
      !on_whole_pixels(area_width) || !on_whole_pixels(area_height))
    return 0;
  r->frame_width = device_of(r->width);
  r->frame_height = device_of(r->height);
  r->skip_x = rect.left - e.left;
  r->skip_y = rect.top - e.top;
  return 1;
}

// Copies the output's pixels under the rectangle into out; 1 on success.
// The region asked for is in logical units and comes in device pixels, of
// which the part asked for is taken.
static int screen_copy(PlatformRect rect, uint8_t* out) {
  if (!screencopy || !box_output) return 0;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  CopyRegion region = {};
  if (!(scale % SCALE_UNIT == 0 ? copy_region_whole(rect, &region) : copy_region_fractional(rect, &region))) return 0;
  if (region.skip_x < 0 || region.skip_y < 0 || region.skip_x + width > region.frame_width ||
      region.skip_y + height > region.frame_height)
    return 0;
  const int skip_x = region.skip_x;
  const int skip_y = region.skip_y;
  CopyFrame f = {};
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
      screencopy, 0, box_output, region.left, region.top, region.width, region.height);
  zwlr_screencopy_frame_v1_add_listener(frame, &copy_listener, &f);
  // Version 3 describes every buffer kind and then says so; earlier versions
  // describe the shared-memory buffer only.
  int* described = zwlr_screencopy_manager_v1_get_version(screencopy) >= 3 ? &f.all_described : &f.described;
  read_until(described, 1000);
  int ok = 0;
  const bool bgr_order = f.format == WL_SHM_FORMAT_ARGB8888 || f.format == WL_SHM_FORMAT_XRGB8888;
  const bool rgb_order = f.format == WL_SHM_FORMAT_ABGR8888 || f.format == WL_SHM_FORMAT_XBGR8888;
  // A copy of another size (an output of a scale other than the one in
  // use) is not used.
  if (f.described && !f.failed && f.width == region.frame_width && f.height == region.frame_height &&
      f.stride >= f.width * 4 &&
      (bgr_order || rgb_order)) {
    ShmBuffer b = {};
    if (shm_buffer_make(&b, f.width, f.height, f.stride, f.format)) {
      zwlr_screencopy_frame_v1_copy(frame, b.buffer);
      const uint64_t end = monotonic_ms() + 1000;
      while (!f.ready && !f.failed && monotonic_ms() < end) read_events(int(end - monotonic_ms()));
      if (f.ready) {
        for (int y = 0; y < height; y++) {
          const int row = f.inverted ? f.height - 1 - (y + skip_y) : y + skip_y;
          const uint8_t* from = b.pixels + size_t(row) * size_t(f.stride) + size_t(skip_x) * 4;
          uint8_t* to = out + size_t(y) * size_t(width) * 3;
          for (int x = 0; x < width; x++, from += 4, to += 3) {
            to[0] = bgr_order ? from[0] : from[2];
            to[1] = from[1];
            to[2] = bgr_order ? from[2] : from[0];
          }
        }
        ok = 1;
      }
      shm_buffer_free(&b);
    }
  }
  zwlr_screencopy_frame_v1_destroy(frame);
  return ok;
}

// Without a copy the box is drawn over black, and black is see-through.
int wayland_box_read_desktop(PlatformRect rect, uint8_t* out) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  // The copy would show our own box: a box moving elsewhere goes first.
  wayland_box_hide();
  desktop_exact = screen_copy(rect, out);
  if (!desktop_exact) std::memset(out, 0, size_t(width) * size_t(height) * 3);
  return 1;
}

// --- waiting ------------------------------------------------------------------------

int wayland_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms, uint32_t) {
  const uint64_t end = monotonic_ms() + due_in_ms;
  // The rest reads what comes and keeps it for the end of the rest.
  wayland_sleep(rest_ms);
  while (!news) {
    const uint64_t now = monotonic_ms();
    if (now >= end) return 0;
    read_events(int(end - now));
  }
  return 1;
}

int wayland_wait_sees_input() { return 1; }

// Sleeps the whole time, reading what the compositor says meanwhile so that
// the notes stay current (a pointer that left the box is known at once).
void wayland_sleep(uint32_t ms) {
  const uint64_t end = monotonic_ms() + ms;
  for (uint64_t now = monotonic_ms(); now < end; now = monotonic_ms()) read_events(int(end - now));
}

// --- the screen's description -------------------------------------------------------

// The box is never written onto a screen here, so the surface only describes
// the work area: every box rectangle lies in it.
struct PlatformSurface {
  int open;
};
static PlatformSurface the_surface;

PlatformSurface* wayland_surface_create() {
  if (!display || the_surface.open) return nullptr;
  the_surface.open = 1;
  return &the_surface;
}

int wayland_surface_describe(PlatformSurface*, PlatformSurfaceDesc* out) {
  out->width = device_of(int(work_area_probe.width));
  out->height = device_of(int(work_area_probe.height));
  out->bits_per_pixel = 24;
  return out->width > 0 && out->height > 0;
}

void wayland_surface_release(PlatformSurface* s) {
  if (s == &the_surface) s->open = 0;
}
