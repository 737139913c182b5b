// The Wayland backend's rooms and what they share. The services themselves
// are declared in platform/backend_wayland.h; this header is for the files
// of this folder only:
//   connection.cpp   the connection, the globals, the event loop and the
//                    waits, start-up and leaving the screen
//   signals.cpp      stopping on SIGTERM, SIGINT or SIGHUP
//   buffers.cpp      shared-memory buffers
//   layer.cpp        layer surfaces: making, configuring, presenting
//   outputs.cpp      outputs and their scales, the work area, where a
//                    rectangle of the work area lies as a surface
//   seat.cpp         the pointer and its buttons
//   watch.cpp        the strips that watch for the pointer while the box
//                    is hidden
//   box.cpp          the box's surface
//   screen_copy.cpp  reading the desktop under the box
//   kwin_screenshot.cpp  the same through KWin's screenshot service, where
//                    there is no screen copy (kwin_screenshot.h)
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
//
// The connection's state lives in one record, `wl`, owned by
// connection.cpp. A room keeps what no other room reads to itself.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/backend_wayland.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

// Device pixels per logical unit are counted in 120ths.
constexpr int SCALE_UNIT = 120;
constexpr int MAX_OUTPUTS = 8;
constexpr int BUFFERS_PER_SURFACE = 3;
constexpr int MAX_STRIPS = 2;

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

// How a layer surface is laid out: its anchor edges, size (logical units),
// exclusive zone and margins.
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

// The work area's offset on the output. Layer-shell tells a client sizes
// only, never positions: the space other surfaces keep is taken to lie on
// the edges the box keeps to (a panel beside the corner), split evenly on an
// axis where the box keeps to neither edge.
struct Offsets {
  int left, top, right, bottom;  // kept space on each edge
};

// A rectangle of device pixels as a surface: its logical size, rounded up
// so that it holds every pixel, and where the surface starts in device
// pixels. A surface larger than the rectangle grows away from the screen
// edge it keeps to, so that the rectangle's pixels still meet that edge.
struct Extent {
  int width, height;  // logical
  int left, top;      // device pixels, in the work area
};

// Which of our surfaces the pointer is over.
enum PointerOver { OVER_NOTHING, OVER_BOX, OVER_STRIP };
// How a strip's pointer position maps onto the box: which edge it lies on.
enum StripEdge { STRIP_TOP, STRIP_BOTTOM, STRIP_LEFT, STRIP_RIGHT, STRIP_WHOLE_BOX };

struct WaylandContext {
  wl_display* display;
  // The globals, bound once.
  wl_compositor* compositor;
  wl_shm* shm;
  wl_seat* seat;
  zwlr_layer_shell_v1* layer_shell;
  zwlr_screencopy_manager_v1* screencopy;
  // Both or neither are used: a fractional scale needs a viewport to say the
  // buffer's logical size.
  wp_fractional_scale_manager_v1* fraction_manager;
  wp_viewporter* viewporter;
  // Outputs as announced, each with the scale it asks of buffers (1 until
  // it says); the box's output is the one its surfaces entered.
  wl_output* outputs[MAX_OUTPUTS];
  int output_scales[MAX_OUTPUTS];
  // Where each lies in the compositor's logical space, as it says.
  int output_x[MAX_OUTPUTS];
  int output_y[MAX_OUTPUTS];
  int output_count;
  wl_output* box_output;
  // Device pixels per logical unit, in 120ths, in every size the popup is
  // given or gives. Taken only at the start of a pass (wayland_work_area),
  // so that one pass sees one scale throughout.
  int scale;
  // The latest scale the compositor preferred for one of our surfaces, in
  // 120ths; 0 until it said.
  int preferred_scale;
  int preferred_scale_heard;  // set by every such event
  // Set by every listener that reports something the popup may act on, so
  // that a wait can end early; cleared when the popup asks where the
  // pointer is, since that answer takes in everything noted so far. Events
  // are read in other calls too (a sleep, a frame wait, a screen copy):
  // what they note after that question still ends the next wait at once.
  int news;
  // Probes that are never mapped: anchored to all four edges with size 0,
  // the compositor configures them to the area they may take. With
  // exclusive zone 0 that is the work area; with -1 the whole output.
  LayerSurface work_area_probe;
  LayerSurface output_probe;
  // Which of our surfaces the pointer is over; which strip, when over one.
  PointerOver pointer_over;
  int pointer_strip;
  // The box, while shown: its surface, where it is and its extent.
  LayerSurface box_surface;
  PlatformRect shown_rect;
  Extent shown_extent;
  int box_shown;
  // The latest desktop read gave the desktop's pixels.
  int desktop_exact;
  // The watch: the place watched and its strips.
  LayerSurface strips[MAX_STRIPS];
  int strip_count;
  StripEdge strip_edges[MAX_STRIPS];
  PlatformRect watched;
  Extent watched_extent;
};
extern WaylandContext wl;

// connection.cpp
[[noreturn]] void wayland_connection_lost();
// Binds the globals once, and reads what they say of themselves (the
// outputs' scales among it).
void wayland_globals_bind();
// Sends what is queued, waits up to timeout_ms (negative: no limit) for the
// compositor to say something, and runs the listeners for all that came.
// Returns 1 when something was read. A stop signal taken in the wait ends
// the program here.
int wayland_read_events(int timeout_ms);
// Reads events until *done turns non-zero or limit_ms pass. Returns *done.
int wayland_read_until(const int* done, int limit_ms);
// Takes every surface away and waits (a little at most) until the
// compositor has done so, then closes the connection.
void wayland_leave_screen();

// signals.cpp
void wayland_stop_signals_catch();
void wayland_stop_if_asked();
// poll() with the stop signals let through for the wait only.
int wayland_poll(pollfd* fd, int timeout_ms);

// buffers.cpp
// A buffer of width x height in the format; 0 when the memory cannot be had.
int wayland_buffer_make(ShmBuffer* b, int width, int height, int stride, uint32_t format);
void wayland_buffer_free(ShmBuffer* b);

// layer.cpp
int wayland_layer_make(LayerSurface* s, const Placement& p, const char* purpose);
void wayland_layer_destroy(LayerSurface* s);
ShmBuffer* wayland_layer_free_buffer(LayerSurface* s, int width, int height);
void wayland_layer_present(LayerSurface* s, ShmBuffer* b, int buffer_scale, int width, int height);

// outputs.cpp
void wayland_output_bound(wl_output* output);
bool wayland_fractional();
int wayland_device_of(int logical);
int wayland_logical_holding(int device);
int wayland_box_output_scale();
void wayland_scale_update();
void wayland_preferred_scale_learn();
Offsets wayland_kept_space(uint32_t anchor);
uint32_t wayland_anchor_for(PlatformRect rect);
Extent wayland_extent_of(PlatformRect rect, uint32_t anchor);

// seat.cpp
void wayland_seat_bound(wl_seat* seat);

// watch.cpp
// Takes the strips away; the next watch_place makes them anew.
void wayland_watch_drop();
