// A small Wayland compositor for the fractional-scale test: one output of
// 640 x 480 logical units, shared memory, a seat with a pointer, layer
// surfaces, viewports and, when asked, preferred fractional scales. It shows
// nothing; it records what the client gives it, and gives screen copies of a
// desktop of its own.
//
//   fractional_compositor SOCKET OUT PREFERRED INTEGER X,Y...
//
// SOCKET is the socket's name in $XDG_RUNTIME_DIR. PREFERRED is the scale
// it prefers for every surface once mapped, in 120ths (180 is 150 %); 0
// offers neither fractional scales nor viewports. INTEGER is wl_output's
// integer scale. Each X,Y is a pointer position in logical units, visited in
// turn once the client's watch surfaces are mapped and it has been quiet for
// a while; after each visit it writes OUT/step-N.txt (the box surface:
// "box W H SCALE DW DH X Y", the buffer's size, its buffer scale, the
// viewport's destination (-1 when none) and where the surface lies in
// logical units; or "none" when no box surface is mapped) and, with a box, OUT/step-N.ppm (its pixels). OUT/log.txt tells
// what happened. It ends by itself after the last position (exit 0) or after
// 30 seconds (exit 2), and at once with a protocol error it found (exit 3).
//
// The desktop is a pattern in which neighbouring device pixels differ;
// screen copies give it (the client's own surfaces are not in it), a
// logical region taken to the device pixels from its edges times the scale,
// rounded. With a box, OUT/desktop-N.ppm holds the desktop's pixels where
// the box's buffer lies, for a look drawn over the desktop to be checked
// against.
//
// The surface under the pointer is the topmost mapped one there (the latest
// made); it gets enter, motion and leave as a compositor sends them, again
// whenever surfaces come or go. A mapped surface is entered into the output
// and told the preferred scale.
#include <wayland-server.h>

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#include "wlr-screencopy-unstable-v1-server-protocol.h"

namespace {

constexpr int OUTPUT_WIDTH = 640;  // logical
constexpr int OUTPUT_HEIGHT = 480;
// Period of the timer that completes frame callbacks, checks the time limit and moves the pointer
// from step to step.
constexpr int TICK_MS = 16;
// Past this the run ends with exit 2, whatever step it is in.
constexpr int RUN_LIMIT_MS = 30000;
// The first position is visited once a watch surface is mapped and no commit has come for this
// long.
constexpr int FIRST_QUIET_MS = 700;  // before the first pointer position
// A step ends once it has lasted STEP_MIN_MS and STEP_QUIET_MS have passed since the last commit,
// or once it has lasted STEP_MAX_MS, whichever comes first.
constexpr int STEP_MIN_MS = 400;     // at each position at least
constexpr int STEP_QUIET_MS = 300;   // with no commit, or
constexpr int STEP_MAX_MS = 1500;    // at most

wl_display* display;
std::string out_folder;
// The preferred scale in 120ths, 0 when no fractional scale is offered; also picks the
// device-pixel size of the output and of screen copies.
int preferred = 0;
int integer_scale = 1;
struct Point {
  double x, y;
};
// Pointer positions in logical units, in the order they are visited, one per step.
std::vector<Point> path;
FILE* log_file;
// Set by finish and returned by main once the display loop stops.
int exit_code = 0;

// Monotonic milliseconds; for example 2 s and 500,000,000 ns give 2500.
uint64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u;
}
uint64_t start_ms;
// Updated by every commit and by surfaces and layers coming or going; tick measures quiet from it.
uint64_t last_commit_ms;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each line begins with the milliseconds since start, right-aligned in six columns. It is flushed
// at once so the log is complete even if the process is killed.
void note(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(log_file, "%6llu ", static_cast<unsigned long long>(now_ms() - start_ms));
  std::vfprintf(log_file, format, args);
  std::fputc('\n', log_file);
  std::fflush(log_file);
  va_end(args);
}

// Stops wl_display_run in main, which then returns the code; a later call before the loop ends
// replaces the code.
void finish(int code) {
  exit_code = code;
  wl_display_terminate(display);
}

// --- surfaces -----------------------------------------------------------------

struct Layer;

// Owned by its wl_surface resource and deleted in surface_gone. The pending fields collect
// requests and commit copies them into the current fields, as Wayland's double-buffered state
// requires.
struct Surface {
  wl_resource* resource = nullptr;
  int id = 0;
  // Pending state, applied by commit.
  wl_resource* pending_buffer = nullptr;
  // Needed because an attach of no buffer leaves pending_buffer null just as no attach does, yet
  // it unmaps at commit.
  bool pending_attached = false;  // an attach came (perhaps of no buffer)
  // Hooked to the pending buffer so that, if the client destroys it before committing,
  // pending_buffer is cleared instead of left dangling.
  wl_listener pending_buffer_gone{};
  int pending_scale = 1;
  // Both -1 means no viewport destination; they are set only as a pair by
  // viewport_set_destination.
  int pending_dest_w = -1, pending_dest_h = -1;
  std::vector<wl_resource*> pending_frames;
  // Current state.
  bool mapped = false;
  // Valid once mapped; dest_w and dest_h stay -1 when there is no destination.
  int buffer_w = 0, buffer_h = 0, scale = 1, dest_w = -1, dest_h = -1;
  // Its size is buffer_w * buffer_h * 3 bytes, row by row, kept after the client's buffer is
  // released.
  std::vector<uint8_t> rgb;  // the buffer's pixels as red, green, blue
  // Committed frame callbacks, completed and destroyed at the next tick.
  std::vector<wl_resource*> frames;
  Layer* layer = nullptr;
  // The fraction and viewport resources have this surface as their user data, which surface_gone
  // sets to null.
  wl_resource* fraction = nullptr;
  wl_resource* viewport = nullptr;
  // Set on the first mapped commit after the configure, so enter and the preferred scale are sent
  // once per surface.
  bool told = false;  // entered and told the scale
};

// Owned by its layer-surface resource and deleted in layer_gone; surface and Surface::layer point
// at each other while both live.
struct Layer {
  wl_resource* resource = nullptr;
  Surface* surface = nullptr;
  std::string purpose;
  // Width and height as the client asked, 0 meaning "take it from the output along an axis
  // anchored at both ends".
  uint32_t width = 0, height = 0, anchor = 0;
  int margin_top = 0, margin_right = 0, margin_bottom = 0, margin_left = 0;
  // Serial of the configure sent, also the sign that the first commit has happened.
  uint32_t serial = 0;  // of the latest configure, 0 before one
  bool acked = false;
  // Placement on the output in logical units, set from the configure and then from each mapped
  // commit.
  int x = 0, y = 0, w = 0, h = 0;  // placed, logical
};

// Topmost is the last element, so lookups by position walk from the back.
std::vector<Surface*> surfaces;  // in the order made: the last on top
// Surface ids start at 1 and are never reused.
int surfaces_made = 0;
// One counter serves configure, enter and leave serials, so they rise across all of them.
uint32_t next_serial = 1;
// The most recently bound wl_output; enter is sent only when it belongs to the surface's client.
wl_resource* output_resource;  // the client's wl_output (one client only)
// Every live wl_pointer, kept so enter, motion and leave can be sent to each.
std::vector<wl_resource*> pointers;

// --- the pointer ------------------------------------------------------------------

double pointer_x = -1, pointer_y = -1;
// The surface that last got enter, or null; cleared without leave when it is destroyed.
Surface* focus = nullptr;
// The last position sent to focus, in its own logical coordinates.
double focus_x = 0, focus_y = 0;

// Event time for pointer and frame events; it would wrap after about 49 days as a 32-bit value.
uint32_t time_ms() { return uint32_t(now_ms() - start_ms); }

// Walks from the newest surface back to the oldest and returns the first mapped one with a layer
// whose half-open rectangle holds the point. For example, at x 100 with width 50, x from 100 up to
// 149.99 is inside and 150 is not.
Surface* surface_at(double x, double y) {
  for (auto i = surfaces.rbegin(); i != surfaces.rend(); ++i) {
    Surface* s = *i;
    if (!s->mapped || !s->layer) continue;
    const Layer* l = s->layer;
    if (x >= l->x && x < l->x + l->w && y >= l->y && y < l->y + l->h) return s;
  }
  return nullptr;
}

// Called after every change that could move a surface under the pointer. A change of surface sends
// leave to the old one, then enter with the local position, and returns without a motion, because
// enter already carries the position. Leave goes only to pointers of the old surface's client,
// while enter and motion go to every pointer.
void pointer_update() {
  Surface* under = surface_at(pointer_x, pointer_y);
  if (under != focus) {
    if (focus) {
      note("leave surface %d", focus->id);
      for (wl_resource* p : pointers)
        if (wl_resource_get_client(p) == wl_resource_get_client(focus->resource))
          wl_pointer_send_leave(p, next_serial++, focus->resource);
    }
    focus = under;
    if (focus) {
      focus_x = pointer_x - focus->layer->x;
      focus_y = pointer_y - focus->layer->y;
      note("enter surface %d (%s) at %.4f,%.4f", focus->id, focus->layer->purpose.c_str(), focus_x, focus_y);
      for (wl_resource* p : pointers)
        wl_pointer_send_enter(p, next_serial++, focus->resource, wl_fixed_from_double(focus_x),
                              wl_fixed_from_double(focus_y));
    }
    return;
  }
  if (!focus) return;
  const double x = pointer_x - focus->layer->x, y = pointer_y - focus->layer->y;
  // Commits call this even when nothing moved, so an unchanged position must not produce a motion
  // event.
  if (x == focus_x && y == focus_y) return;
  focus_x = x;
  focus_y = y;
  note("motion on surface %d at %.4f,%.4f", focus->id, x, y);
  for (wl_resource* p : pointers) wl_pointer_send_motion(p, time_ms(), wl_fixed_from_double(x), wl_fixed_from_double(y));
}

// The cursor is ignored because nothing is shown.
void pointer_set_cursor(wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {}
// Shared destroy request for every interface with one; the resource's destroy handler, if any,
// then runs.
void resource_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
const struct wl_pointer_interface pointer_impl = {pointer_set_cursor, resource_destroy};

// Keeps pointers free of destroyed resources, so no event is sent to one.
void pointer_gone(wl_resource* r) {
  for (auto i = pointers.begin(); i != pointers.end(); ++i)
    if (*i == r) {
      pointers.erase(i);
      break;
    }
}

// The pointer takes the seat's version, so events later in the protocol stay within what the
// client bound.
void seat_get_pointer(wl_client* client, wl_resource* seat, uint32_t id) {
  wl_resource* p = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
  wl_resource_set_implementation(p, &pointer_impl, nullptr, pointer_gone);
  pointers.push_back(p);
}
// Only the pointer capability is announced, so asking for a keyboard or touch is a protocol error.
void seat_get_keyboard(wl_client*, wl_resource* seat, uint32_t) {
  wl_resource_post_error(seat, WL_SEAT_ERROR_MISSING_CAPABILITY, "no keyboard");
}
void seat_get_touch(wl_client*, wl_resource* seat, uint32_t) {
  wl_resource_post_error(seat, WL_SEAT_ERROR_MISSING_CAPABILITY, "no touch");
}
const struct wl_seat_interface seat_impl = {seat_get_pointer, seat_get_keyboard, seat_get_touch, resource_destroy};

// The seat name exists from version 2 on; earlier binds get only the capabilities.
void seat_bind(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wl_seat_interface, int(version), id);
  wl_resource_set_implementation(r, &seat_impl, nullptr, nullptr);
  wl_seat_send_capabilities(r, WL_SEAT_CAPABILITY_POINTER);
  if (version >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(r, "seat0");
}

// --- the output ---------------------------------------------------------------------

const struct wl_output_interface output_impl = {resource_destroy};

// For example, preferred 180 gives a 960 x 720 mode, and preferred 0 with integer scale 2 gives
// 1280 x 960. The scale event needs version 2 and done needs version 2, and both are checked
// against the bound version.
void output_bind(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wl_output_interface, int(version), id);
  wl_resource_set_implementation(r, &output_impl, nullptr, nullptr);
  output_resource = r;
  // The mode in device pixels: the logical size times the scale in use.
  const int device_scale = preferred > 0 ? preferred : integer_scale * 120;
  wl_output_send_geometry(r, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "double", WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, OUTPUT_WIDTH * device_scale / 120,
                      OUTPUT_HEIGHT * device_scale / 120, 60000);
  if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(r, integer_scale);
  if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(r);
}

// --- wl_surface ---------------------------------------------------------------------

Surface* surface_of(wl_resource* r) { return static_cast<Surface*>(wl_resource_get_user_data(r)); }

// Re-initialises the link after removing it, so surface_attach and surface_commit can remove it
// again without harm.
void pending_buffer_destroyed(wl_listener* listener, void*) {
  Surface* s = wl_container_of(listener, s, pending_buffer_gone);
  s->pending_buffer = nullptr;
  wl_list_remove(&listener->link);
  wl_list_init(&listener->link);
}

// Only one listener exists per surface, so it is taken off the previous pending buffer before
// going onto the new one. An attach replaces any earlier uncommitted attach.
void surface_attach(wl_client*, wl_resource* r, wl_resource* buffer, int32_t, int32_t) {
  Surface* s = surface_of(r);
  if (s->pending_buffer) {
    wl_list_remove(&s->pending_buffer_gone.link);
    wl_list_init(&s->pending_buffer_gone.link);
  }
  s->pending_buffer = buffer;
  s->pending_attached = true;
  if (buffer) {
    s->pending_buffer_gone.notify = pending_buffer_destroyed;
    wl_resource_add_destroy_listener(buffer, &s->pending_buffer_gone);
  }
}
void surface_damage(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
// Callbacks have no requests, hence no implementation; they wait in pending_frames until commit.
void surface_frame(wl_client* client, wl_resource* r, uint32_t id) {
  wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
  wl_resource_set_implementation(callback, nullptr, nullptr, nullptr);
  surface_of(r)->pending_frames.push_back(callback);
}
void surface_region(wl_client*, wl_resource*, wl_resource*) {}
void surface_set_transform(wl_client*, wl_resource*, int32_t) {}
// A scale below 1 is refused with a protocol error and leaves the pending scale as it was.
void surface_set_scale(wl_client*, wl_resource* r, int32_t scale) {
  if (scale < 1) {
    wl_resource_post_error(r, WL_SURFACE_ERROR_INVALID_SCALE, "buffer scale %d", scale);
    return;
  }
  surface_of(r)->pending_scale = scale;
}

void layer_commit(Surface* s);

// Pending scale and destination are applied before the buffer is examined, so the size check uses
// the values committed together with the buffer. An unchanged buffer keeps the old pixels even
// when the scale or viewport changes.
void surface_commit(wl_client*, wl_resource* r) {
  Surface* s = surface_of(r);
  last_commit_ms = now_ms();
  s->scale = s->pending_scale;
  s->dest_w = s->pending_dest_w;
  s->dest_h = s->pending_dest_h;
  for (wl_resource* f : s->pending_frames) s->frames.push_back(f);
  s->pending_frames.clear();
  if (s->pending_attached) {
    s->pending_attached = false;
    wl_resource* buffer = s->pending_buffer;
    if (s->pending_buffer) {
      wl_list_remove(&s->pending_buffer_gone.link);
      wl_list_init(&s->pending_buffer_gone.link);
      s->pending_buffer = nullptr;
    }
    // A committed attach of no buffer unmaps the surface.
    if (!buffer) {
      if (s->mapped) note("surface %d unmapped", s->id);
      s->mapped = false;
    } else {
      wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
      // Only shared-memory buffers can be read into rgb; anything else ends the run with exit 3.
      if (!shm) {
        wl_resource_post_error(r, 0, "only shared-memory buffers here");
        finish(3);
        return;
      }
      s->buffer_w = wl_shm_buffer_get_width(shm);
      s->buffer_h = wl_shm_buffer_get_height(shm);
      // Without a viewport the buffer must be whole logical units.
      if (s->dest_w < 0 && (s->buffer_w % s->scale != 0 || s->buffer_h % s->scale != 0)) {
        note("protocol error: buffer %dx%d not a multiple of scale %d", s->buffer_w, s->buffer_h, s->scale);
        wl_resource_post_error(r, WL_SURFACE_ERROR_INVALID_SIZE, "buffer size not a multiple of the scale");
        finish(3);
        return;
      }
      const int stride = wl_shm_buffer_get_stride(shm);
      const uint32_t format = wl_shm_buffer_get_format(shm);
      // Zero-filled first, so formats other than the two read below come out black.
      s->rgb.assign(size_t(s->buffer_w) * size_t(s->buffer_h) * 3, 0);
      wl_shm_buffer_begin_access(shm);
      const uint8_t* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
      for (int y = 0; y < s->buffer_h; y++)
        for (int x = 0; x < s->buffer_w; x++) {
          // ARGB8888 and XRGB8888: blue, green, red, alpha in memory.
          const uint8_t* p = data + size_t(y) * size_t(stride) + size_t(x) * 4;
          uint8_t* q = &s->rgb[(size_t(y) * size_t(s->buffer_w) + size_t(x)) * 3];
          const bool keep = format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888;
          q[0] = keep ? p[2] : 0;
          q[1] = keep ? p[1] : 0;
          q[2] = keep ? p[0] : 0;
        }
      wl_shm_buffer_end_access(shm);
      // The pixels are copied: the client may have the buffer back.
      wl_buffer_send_release(buffer);
      s->mapped = true;
    }
  }
  // Layer handling runs after the buffer is taken, since it decides mapping errors and placement,
  // and the pointer is checked after placement may have moved the surface.
  if (s->layer) layer_commit(s);
  pointer_update();
}

void surface_damage_buffer(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}

// wl_compositor version 4: no wl_surface.offset.
const struct wl_surface_interface surface_impl = {
    resource_destroy, surface_attach,        surface_damage,    surface_frame,         surface_region,
    surface_region,   surface_commit,        surface_set_transform, surface_set_scale, surface_damage_buffer,
    nullptr,
};

// Every object that points at the surface is detached before it is deleted: the buffer listener,
// callbacks never completed, the layer, and the fraction and viewport user data. Focus is dropped
// without leave because the surface resource is being destroyed. The change counts as activity for
// the quiet timers.
void surface_gone(wl_resource* r) {
  Surface* s = surface_of(r);
  note("surface %d destroyed%s", s->id, s->mapped ? " while mapped" : "");
  if (s->pending_buffer) wl_list_remove(&s->pending_buffer_gone.link);
  for (wl_resource* f : s->pending_frames) wl_resource_destroy(f);
  for (wl_resource* f : s->frames) wl_resource_destroy(f);
  if (s->layer) s->layer->surface = nullptr;
  if (s->fraction) wl_resource_set_user_data(s->fraction, nullptr);
  if (s->viewport) wl_resource_set_user_data(s->viewport, nullptr);
  for (auto i = surfaces.begin(); i != surfaces.end(); ++i)
    if (*i == s) {
      surfaces.erase(i);
      break;
    }
  if (focus == s) focus = nullptr;
  delete s;
  last_commit_ms = now_ms();
  pointer_update();
}

// The listener link is initialised here so surface_gone or a later attach can remove it even if no
// buffer was ever attached. A new surface restarts the quiet wait.
void compositor_create_surface(wl_client* client, wl_resource* r, uint32_t id) {
  Surface* s = new Surface;
  s->id = ++surfaces_made;
  s->resource = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(r), id);
  wl_resource_set_implementation(s->resource, &surface_impl, s, surface_gone);
  wl_list_init(&s->pending_buffer_gone.link);
  surfaces.push_back(s);
  last_commit_ms = now_ms();
}

void region_noop(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
const struct wl_region_interface region_impl = {resource_destroy, region_noop, region_noop};
// Regions have no effect here, but the resource must exist for the client's later requests on it.
void compositor_create_region(wl_client* client, wl_resource* r, uint32_t id) {
  wl_resource* region = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(r), id);
  wl_resource_set_implementation(region, &region_impl, nullptr, nullptr);
}
const struct wl_compositor_interface compositor_impl = {compositor_create_surface, compositor_create_region};

void compositor_bind(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wl_compositor_interface, int(version), id);
  wl_resource_set_implementation(r, &compositor_impl, nullptr, nullptr);
}

// --- layer surfaces -----------------------------------------------------------------

Layer* layer_of(wl_resource* r) { return static_cast<Layer*>(wl_resource_get_user_data(r)); }

// Size, anchor and margins are stored only. The size takes effect at the first commit; anchor and
// margins also place every later mapped commit.
void layer_set_size(wl_client*, wl_resource* r, uint32_t w, uint32_t h) {
  layer_of(r)->width = w;
  layer_of(r)->height = h;
}
void layer_set_anchor(wl_client*, wl_resource* r, uint32_t anchor) { layer_of(r)->anchor = anchor; }
void layer_set_zone(wl_client*, wl_resource*, int32_t) {}
void layer_set_margin(wl_client*, wl_resource* r, int32_t top, int32_t right, int32_t bottom, int32_t left) {
  Layer* l = layer_of(r);
  l->margin_top = top, l->margin_right = right, l->margin_bottom = bottom, l->margin_left = left;
}
void layer_set_keyboard(wl_client*, wl_resource*, uint32_t) {}
void layer_get_popup(wl_client*, wl_resource*, wl_resource*) {}
// A serial of 0 or above the last one sent refers to a configure never sent; any earlier serial is
// accepted.
void layer_ack(wl_client*, wl_resource* r, uint32_t serial) {
  Layer* l = layer_of(r);
  if (l->serial == 0 || serial > l->serial) {
    wl_resource_post_error(r, ZWLR_LAYER_SURFACE_V1_ERROR_INVALID_SURFACE_STATE, "ack of an unsent configure");
    finish(3);
    return;
  }
  l->acked = true;
}
void layer_set_layer(wl_client*, wl_resource*, uint32_t) {}

const struct zwlr_layer_surface_v1_interface layer_impl = {
    layer_set_size, layer_set_anchor, layer_set_zone, layer_set_margin, layer_set_keyboard,
    layer_get_popup, layer_ack, resource_destroy, layer_set_layer,
};

// The surface loses its role and is unmapped, so it drops out of surface_at and write_step, and
// the pointer is checked again.
void layer_gone(wl_resource* r) {
  Layer* l = layer_of(r);
  if (l->surface) {
    l->surface->layer = nullptr;
    l->surface->mapped = false;
  }
  delete l;
  last_commit_ms = now_ms();
  pointer_update();
}

// An axis is anchored at both ends only when both bits of its pair are set.
constexpr uint32_t LEFT_RIGHT = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
constexpr uint32_t TOP_BOTTOM = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;

// The surface's size in logical units: the viewport's destination, else the
// buffer's size over its scale.
void logical_size(const Surface* s, int* w, int* h) {
  *w = s->dest_w >= 0 ? s->dest_w : s->buffer_w / s->scale;
  *h = s->dest_h >= 0 ? s->dest_h : s->buffer_h / s->scale;
}

// The first commit must carry no buffer. It fixes the size and sends the configure, and places
// nothing. For example, width 0 anchored left and right with margins 10 and 10 gives 640 - 20 =
// 620. Later commits do nothing until a buffer is mapped, and then require an acknowledgement.
void layer_commit(Surface* s) {
  Layer* l = s->layer;
  if (l->serial == 0) {
    // The first commit: the size asked for, or the output's less the
    // margins along an axis anchored at both ends.
    if (s->mapped) {
      wl_resource_post_error(l->resource, ZWLR_LAYER_SHELL_V1_ERROR_ALREADY_CONSTRUCTED, "buffer before configure");
      finish(3);
      return;
    }
    int w = int(l->width), h = int(l->height);
    if (w == 0 && (l->anchor & LEFT_RIGHT) == LEFT_RIGHT) w = OUTPUT_WIDTH - l->margin_left - l->margin_right;
    if (h == 0 && (l->anchor & TOP_BOTTOM) == TOP_BOTTOM) h = OUTPUT_HEIGHT - l->margin_top - l->margin_bottom;
    if (w <= 0 || h <= 0) {
      wl_resource_post_error(l->resource, ZWLR_LAYER_SURFACE_V1_ERROR_INVALID_SIZE, "no size");
      finish(3);
      return;
    }
    l->serial = next_serial++;
    l->w = w, l->h = h;
    zwlr_layer_surface_v1_send_configure(l->resource, l->serial, uint32_t(w), uint32_t(h));
    return;
  }
  if (!s->mapped) return;
  if (!l->acked) {
    note("protocol error: surface %d has a buffer before its configure was acknowledged", s->id);
    wl_resource_post_error(l->resource, ZWLR_LAYER_SURFACE_V1_ERROR_INVALID_SURFACE_STATE, "not acknowledged");
    finish(3);
    return;
  }
  // Once mapped, the surface's own logical size replaces the configured size.
  logical_size(s, &l->w, &l->h);
  const uint32_t a = l->anchor;
  // The left anchor wins over the right, and neither centres; for example, a width of 200 with no
  // horizontal anchor gives x = (640 - 200) / 2 = 220. The vertical placement follows the same
  // rule.
  l->x = a & ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT ? l->margin_left
         : a & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT ? OUTPUT_WIDTH - l->w - l->margin_right
                                                  : (OUTPUT_WIDTH - l->w) / 2;
  l->y = a & ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP ? l->margin_top
         : a & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM ? OUTPUT_HEIGHT - l->h - l->margin_bottom
                                                   : (OUTPUT_HEIGHT - l->h) / 2;
  if (l->purpose == "vantelo")
    note("box surface %d: buffer %dx%d scale %d viewport %dx%d at %d,%d size %dx%d", s->id, s->buffer_w, s->buffer_h,
         s->scale, s->dest_w, s->dest_h, l->x, l->y, l->w, l->h);
  // Enter needs the client's own wl_output, and the preferred scale needs a fraction object;
  // without one the surface is still marked as told.
  if (!s->told) {
    s->told = true;
    if (output_resource && wl_resource_get_client(output_resource) == wl_resource_get_client(s->resource))
      wl_surface_send_enter(s->resource, output_resource);
    if (s->fraction) {
      wp_fractional_scale_v1_send_preferred_scale(s->fraction, uint32_t(preferred));
      note("surface %d (%s) mapped at %d,%d %dx%d, told scale %d", s->id, l->purpose.c_str(), l->x, l->y, l->w, l->h,
           preferred);
    }
  }
}

// A surface that already has a layer or a buffer cannot take this role. The namespace string
// becomes purpose: "vantelo" marks the box recorded at each step, and "vantelo-watch" marks what
// starts the pointer path.
void shell_get_layer_surface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource* surface, wl_resource*,
                             uint32_t, const char* purpose) {
  Surface* s = surface_of(surface);
  if (s->layer || s->mapped) {
    wl_resource_post_error(shell, ZWLR_LAYER_SHELL_V1_ERROR_ROLE, "surface has a role or a buffer");
    finish(3);
    return;
  }
  Layer* l = new Layer;
  l->surface = s;
  l->purpose = purpose ? purpose : "";
  l->resource = wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(shell), id);
  wl_resource_set_implementation(l->resource, &layer_impl, l, layer_gone);
  s->layer = l;
}

const struct zwlr_layer_shell_v1_interface shell_impl = {shell_get_layer_surface, resource_destroy};

void shell_bind(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &zwlr_layer_shell_v1_interface, int(version), id);
  wl_resource_set_implementation(r, &shell_impl, nullptr, nullptr);
}

// --- viewports and fractional scales ------------------------------------------------

void viewport_set_source(wl_client*, wl_resource*, wl_fixed_t, wl_fixed_t, wl_fixed_t, wl_fixed_t) {}
// -1 x -1 unsets the destination; any other value not above zero ends the run. The value stays
// pending until the next commit.
void viewport_set_destination(wl_client*, wl_resource* r, int32_t w, int32_t h) {
  Surface* s = static_cast<Surface*>(wl_resource_get_user_data(r));
  if (!s) {
    wl_resource_post_error(r, WP_VIEWPORT_ERROR_NO_SURFACE, "surface gone");
    finish(3);
    return;
  }
  const bool unset = w == -1 && h == -1;
  if (!unset && (w <= 0 || h <= 0)) {
    wl_resource_post_error(r, WP_VIEWPORT_ERROR_BAD_VALUE, "destination %dx%d", w, h);
    finish(3);
    return;
  }
  s->pending_dest_w = w;
  s->pending_dest_h = h;
}
void viewport_destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
const struct wp_viewport_interface viewport_impl = {viewport_destroy, viewport_set_source, viewport_set_destination};

// Destroying the viewport clears the pending destination, so the next commit drops any
// destination.
void viewport_gone(wl_resource* r) {
  Surface* s = static_cast<Surface*>(wl_resource_get_user_data(r));
  if (!s) return;
  s->viewport = nullptr;
  s->pending_dest_w = s->pending_dest_h = -1;
}

// A surface may have only one viewport, and its user data is the surface until surface_gone clears
// it.
void viewporter_get_viewport(wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface) {
  Surface* s = surface_of(surface);
  if (s->viewport) {
    wl_resource_post_error(r, WP_VIEWPORTER_ERROR_VIEWPORT_EXISTS, "second viewport");
    finish(3);
    return;
  }
  s->viewport = wl_resource_create(client, &wp_viewport_interface, 1, id);
  wl_resource_set_implementation(s->viewport, &viewport_impl, s, viewport_gone);
}
const struct wp_viewporter_interface viewporter_impl = {resource_destroy, viewporter_get_viewport};

// Bound at version 1 whatever version the client asked for.
void viewporter_bind(wl_client* client, void*, uint32_t, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wp_viewporter_interface, 1, id);
  wl_resource_set_implementation(r, &viewporter_impl, nullptr, nullptr);
}

const struct wp_fractional_scale_v1_interface fraction_impl = {resource_destroy};

// The user data is null once the surface is gone, so there is nothing to unlink.
void fraction_gone(wl_resource* r) {
  Surface* s = static_cast<Surface*>(wl_resource_get_user_data(r));
  if (s) s->fraction = nullptr;
}

// One fraction object per surface; its preferred scale is sent at the surface's first mapped
// placement.
void fraction_manager_get(wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface) {
  Surface* s = surface_of(surface);
  if (s->fraction) {
    wl_resource_post_error(r, WP_FRACTIONAL_SCALE_MANAGER_V1_ERROR_FRACTIONAL_SCALE_EXISTS, "second object");
    finish(3);
    return;
  }
  s->fraction = wl_resource_create(client, &wp_fractional_scale_v1_interface, 1, id);
  wl_resource_set_implementation(s->fraction, &fraction_impl, s, fraction_gone);
}
const struct wp_fractional_scale_manager_v1_interface fraction_manager_impl = {resource_destroy,
                                                                               fraction_manager_get};

void fraction_manager_bind(wl_client* client, void*, uint32_t, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wp_fractional_scale_manager_v1_interface, 1, id);
  wl_resource_set_implementation(r, &fraction_manager_impl, nullptr, nullptr);
}

// --- screen copies -------------------------------------------------------------------

// Device pixels per logical unit, in 120ths.
int device_scale() { return preferred > 0 ? preferred : integer_scale * 120; }
// For example, with preferred 180, logical 101 gives 151.5, which rounds to 152.
int to_device(int logical) { return int(std::lround(double(logical) * device_scale() / 120.0)); }

// The desktop at a device pixel: red, green, blue.
void desktop_pixel(int x, int y, uint8_t* rgb) {
  // Going one pixel right changes red by 7, and one pixel down changes it by 13, both nonzero
  // modulo 256, so any two neighbouring pixels differ.
  rgb[0] = uint8_t(x * 7 + y * 13);
  rgb[1] = uint8_t(x * 3 + y * 5 + 40);
  rgb[2] = uint8_t((x ^ y) * 11);
}

// Owned by its frame resource and deleted in copy_gone.
struct Copy {
  int left, top, width, height;  // device pixels
};

// The buffer must match the size and format announced in capture_region, or the run ends with exit
// 3. Pixels go in as blue, green, red, 0xFF per four bytes, using the buffer's own stride. Ready
// carries a zero time stamp.
void copy_buffer(wl_client*, wl_resource* r, wl_resource* buffer) {
  const Copy* c = static_cast<const Copy*>(wl_resource_get_user_data(r));
  wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
  if (!shm || wl_shm_buffer_get_width(shm) != c->width || wl_shm_buffer_get_height(shm) != c->height ||
      wl_shm_buffer_get_format(shm) != WL_SHM_FORMAT_XRGB8888) {
    wl_resource_post_error(r, ZWLR_SCREENCOPY_FRAME_V1_ERROR_INVALID_BUFFER, "not the buffer described");
    finish(3);
    return;
  }
  const int stride = wl_shm_buffer_get_stride(shm);
  wl_shm_buffer_begin_access(shm);
  uint8_t* data = static_cast<uint8_t*>(wl_shm_buffer_get_data(shm));
  for (int y = 0; y < c->height; y++)
    for (int x = 0; x < c->width; x++) {
      uint8_t rgb[3];
      desktop_pixel(c->left + x, c->top + y, rgb);
      uint8_t* p = data + size_t(y) * size_t(stride) + size_t(x) * 4;
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0], p[3] = 0xFF;
    }
  wl_shm_buffer_end_access(shm);
  note("screen copy of %dx%d device pixels at %d,%d", c->width, c->height, c->left, c->top);
  zwlr_screencopy_frame_v1_send_flags(r, 0);
  zwlr_screencopy_frame_v1_send_ready(r, 0, 0, 0);
}
void copy_with_damage(wl_client* client, wl_resource* r, wl_resource* buffer) { copy_buffer(client, r, buffer); }
const struct zwlr_screencopy_frame_v1_interface copy_impl = {copy_buffer, resource_destroy, copy_with_damage};
void copy_gone(wl_resource* r) { delete static_cast<Copy*>(wl_resource_get_user_data(r)); }

// Each edge is converted and rounded separately, so regions that share an edge meet exactly. For
// example, with preferred 180, x 1 and w 1 give left lround(1.5) = 2 and right to_device(2) = 3, a
// width of 1. An empty region or one reaching outside the output gets failed instead of a buffer
// description.
void capture_region(wl_client* client, wl_resource* manager, uint32_t id, int32_t, wl_resource*, int32_t x, int32_t y,
                    int32_t w, int32_t h) {
  Copy* c = new Copy;
  c->left = to_device(x);
  c->top = to_device(y);
  c->width = to_device(x + w) - c->left;
  c->height = to_device(y + h) - c->top;
  wl_resource* frame = wl_resource_create(client, &zwlr_screencopy_frame_v1_interface,
                                          wl_resource_get_version(manager), id);
  wl_resource_set_implementation(frame, &copy_impl, c, copy_gone);
  if (w <= 0 || h <= 0 || c->left < 0 || c->top < 0 || c->left + c->width > to_device(OUTPUT_WIDTH) ||
      c->top + c->height > to_device(OUTPUT_HEIGHT)) {
    zwlr_screencopy_frame_v1_send_failed(frame);
    return;
  }
  zwlr_screencopy_frame_v1_send_buffer(frame, WL_SHM_FORMAT_XRGB8888, uint32_t(c->width), uint32_t(c->height),
                                       uint32_t(c->width * 4));
  // buffer_done exists only from version 3 on.
  if (wl_resource_get_version(frame) >= 3) zwlr_screencopy_frame_v1_send_buffer_done(frame);
}
// A whole-output capture is the region of the full 640 x 480 logical output.
void capture_output(wl_client* client, wl_resource* manager, uint32_t id, int32_t cursor, wl_resource* output) {
  capture_region(client, manager, id, cursor, output, 0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT);
}
const struct zwlr_screencopy_manager_v1_interface screencopy_impl = {capture_output, capture_region,
                                                                     resource_destroy};

void screencopy_bind(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &zwlr_screencopy_manager_v1_interface, int(version), id);
  wl_resource_set_implementation(r, &screencopy_impl, nullptr, nullptr);
}

// --- the course of the run ----------------------------------------------------------

int step = -1;  // the pointer position visited, -1 before the first
// When the current step began; each step's time limits are measured from it.
uint64_t step_start_ms;

// The box is the last mapped "vantelo" surface in the list, so the topmost one wins. The text file
// is always written when it can be opened. The two images are the buffer's pixels and the desktop
// under the box at its device-pixel top-left, of the same size, which the screen copy of that area
// would give. A file that cannot be opened ends the writing silently.
void write_step(int index) {
  const std::string base = out_folder + "/step-" + std::to_string(index);
  FILE* text = std::fopen((base + ".txt").c_str(), "w");
  if (!text) return;
  const Surface* box = nullptr;
  for (const Surface* s : surfaces)
    if (s->mapped && s->layer && s->layer->purpose == "vantelo") box = s;
  if (!box) {
    std::fprintf(text, "none\n");
    std::fclose(text);
    return;
  }
  std::fprintf(text, "box %d %d %d %d %d %d %d\n", box->buffer_w, box->buffer_h, box->scale, box->dest_w, box->dest_h,
               box->layer->x, box->layer->y);
  std::fclose(text);
  FILE* image = std::fopen((base + ".ppm").c_str(), "wb");
  if (!image) return;
  std::fprintf(image, "P6\n%d %d\n255\n", box->buffer_w, box->buffer_h);
  std::fwrite(box->rgb.data(), 1, box->rgb.size(), image);
  std::fclose(image);
  FILE* desktop = std::fopen((out_folder + "/desktop-" + std::to_string(index) + ".ppm").c_str(), "wb");
  if (!desktop) return;
  std::fprintf(desktop, "P6\n%d %d\n255\n", box->buffer_w, box->buffer_h);
  const int left = to_device(box->layer->x), top = to_device(box->layer->y);
  for (int y = 0; y < box->buffer_h; y++)
    for (int x = 0; x < box->buffer_w; x++) {
      uint8_t rgb[3];
      desktop_pixel(left + x, top + y, rgb);
      std::fwrite(rgb, 1, 3, desktop);
    }
  std::fclose(desktop);
}

// The pointer path waits until some "vantelo-watch" layer surface is mapped.
bool watch_mapped() {
  for (const Surface* s : surfaces)
    if (s->mapped && s->layer && s->layer->purpose == "vantelo-watch") return true;
  return false;
}

// The tick timer fires once per arming, so tick re-arms it each time.
wl_event_source* tick_source;

// Frame callbacks are completed before anything else, so a client drawing frame after frame keeps
// getting them while steps wait. For example, in a step that starts at 0 with commits at 0 and
// 350, the step ends at 650, when 300 ms of quiet have passed. After the last position is written,
// the run ends with exit 0.
int tick(void*) {
  const uint64_t now = now_ms();
  // Frame callbacks of what was committed: done at the next tick.
  for (Surface* s : surfaces) {
    for (wl_resource* f : s->frames) {
      wl_callback_send_done(f, time_ms());
      wl_resource_destroy(f);
    }
    s->frames.clear();
  }
  if (now - start_ms > RUN_LIMIT_MS) {
    note("out of time at step %d", step);
    finish(2);
    return 0;
  }
  if (step < 0) {
    if (watch_mapped() && now - last_commit_ms >= FIRST_QUIET_MS) {
      step = 0;
      step_start_ms = now;
      pointer_x = path[0].x, pointer_y = path[0].y;
      note("pointer to %.4f,%.4f", pointer_x, pointer_y);
      pointer_update();
    }
  } else {
    const uint64_t in_step = now - step_start_ms;
    if (in_step >= STEP_MAX_MS || (in_step >= STEP_MIN_MS && now - last_commit_ms >= STEP_QUIET_MS)) {
      write_step(step);
      note("step %d written", step);
      if (++step == int(path.size())) {
        finish(0);
        return 0;
      }
      step_start_ms = now;
      pointer_x = path[size_t(step)].x, pointer_y = path[size_t(step)].y;
      note("pointer to %.4f,%.4f", pointer_x, pointer_y);
      pointer_update();
    }
  }
  wl_display_flush_clients(display);
  // The timer fires once per arming, so without this tick would never run again.
  wl_event_source_timer_update(tick_source, TICK_MS);
  return 0;
}

}  // namespace

// At least one X,Y position is required. A negative preferred scale or an integer scale below 1
// ends with exit 1 and no message, as does a malformed position. For example, "120.5,40" is read
// as 120.5 and 40.
int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s SOCKET OUT PREFERRED INTEGER X,Y...\n", argv[0]);
    return 1;
  }
  out_folder = argv[2];
  preferred = std::atoi(argv[3]);
  integer_scale = std::atoi(argv[4]);
  if (preferred < 0 || integer_scale < 1) return 1;
  for (int i = 5; i < argc; i++) {
    Point p{};
    if (std::sscanf(argv[i], "%lf,%lf", &p.x, &p.y) != 2) return 1;
    path.push_back(p);
  }
  log_file = std::fopen((out_folder + "/log.txt").c_str(), "w");
  if (!log_file) return 1;
  // Starting the quiet clock at start makes the first 700 ms of quiet count from launch when no
  // client has committed.
  start_ms = last_commit_ms = now_ms();
  display = wl_display_create();
  if (wl_display_add_socket(display, argv[1]) != 0) {
    std::fprintf(stderr, "cannot make socket %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  wl_display_init_shm(display);
  // Version 4 matches surface_impl, which has no offset request.
  wl_global_create(display, &wl_compositor_interface, 4, nullptr, compositor_bind);
  wl_global_create(display, &wl_output_interface, 2, nullptr, output_bind);
  wl_global_create(display, &wl_seat_interface, 3, nullptr, seat_bind);
  wl_global_create(display, &zwlr_layer_shell_v1_interface, 3, nullptr, shell_bind);
  wl_global_create(display, &zwlr_screencopy_manager_v1_interface, 3, nullptr, screencopy_bind);
  // With no preferred scale, neither viewports nor fractional scales are offered, so the client
  // must use integer buffer scales.
  if (preferred > 0) {
    wl_global_create(display, &wp_viewporter_interface, 1, nullptr, viewporter_bind);
    wl_global_create(display, &wp_fractional_scale_manager_v1_interface, 1, nullptr, fraction_manager_bind);
  }
  tick_source = wl_event_loop_add_timer(wl_display_get_event_loop(display), tick, nullptr);
  wl_event_source_timer_update(tick_source, TICK_MS);
  note("ready: preferred %d, integer scale %d", preferred, integer_scale);
  // Runs until finish terminates the display; clients are then destroyed before the display so
  // their destroy handlers still see valid globals.
  wl_display_run(display);
  wl_display_destroy_clients(display);
  wl_display_destroy(display);
  note("ended with %d", exit_code);
  std::fclose(log_file);
  return exit_code;
}
