// Outputs, their scales and the work area on Wayland (see wayland.h).
//
// The work area is the size the compositor configures a layer surface to
// that keeps clear of the space other surfaces keep (the work-area probe);
// its place on the output is guessed from the edges the box keeps to, as
// layer-shell tells sizes only (wayland_kept_space).
#include <cstring>

#include "platform/wayland/wayland.h"

// --- the scale -----------------------------------------------------------------------

bool wayland_fractional() { return wl.fraction_manager && wl.viewporter; }

// A logical length in device pixels, rounded to the nearest.
int wayland_device_of(int logical) { return (logical * wl.scale + SCALE_UNIT / 2) / SCALE_UNIT; }

// The fewest logical units whose device pixels hold a length of device pixels.
int wayland_logical_holding(int device) { return (device * SCALE_UNIT + wl.scale - 1) / wl.scale; }

static void output_geometry(void*, wl_output* output, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                            const char*, int32_t) {
  for (int i = 0; i < wl.output_count; i++)
    if (wl.outputs[i] == output) wl.output_x[i] = x, wl.output_y[i] = y;
}
static void output_mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
static void output_done(void*, wl_output*) {}
static void output_scale(void*, wl_output* output, int32_t factor) {
  for (int i = 0; i < wl.output_count; i++)
    if (wl.outputs[i] == output) wl.output_scales[i] = factor >= 1 && factor <= 16 ? factor : 1;
  wl.news = 1;
}
static wl_output_listener output_listener_make() {
  wl_output_listener l = {};
  l.geometry = output_geometry;
  l.mode = output_mode;
  l.done = output_done;
  l.scale = output_scale;
  return l;
}
static const wl_output_listener output_listener = output_listener_make();

void wayland_output_bound(wl_output* output) { wl_output_add_listener(output, &output_listener, nullptr); }

// The scale for the box, in 120ths: the one the compositor prefers for our
// surfaces where it says so; else the integer scale of the box's output (the
// first output until a surface of ours entered one); 1 where the compositor
// cannot take buffers of another scale (wl_compositor before version 3).
int wayland_box_output_scale() {
  if (wayland_fractional() && wl.preferred_scale > 0) return wl.preferred_scale;
  if (!wl.compositor || wl_compositor_get_version(wl.compositor) < 3) return SCALE_UNIT;
  for (int i = 0; i < wl.output_count; i++)
    if (wl.outputs[i] == wl.box_output) return wl.output_scales[i] * SCALE_UNIT;
  return wl.output_count > 0 ? wl.output_scales[0] * SCALE_UNIT : SCALE_UNIT;
}

// Takes the box's output's scale as the one in use. Sizes the popup was
// given at another scale no longer hold: the box and the watch go, and
// come back at the new scale with the popup's next rectangles.
void wayland_scale_update() {
  const int now = wayland_box_output_scale();
  if (now == wl.scale) return;
  wayland_box_hide();
  wayland_watch_drop();
  wl.scale = now;
}

int wayland_desktop_scale_percent() {
  if (!wl.display) return 0;
  wayland_globals_bind();
  if (wl.output_count == 0) return 0;
  return (wayland_box_output_scale() * 100 + SCALE_UNIT / 2) / SCALE_UNIT;
}

// A compositor tells a surface its preferred scale once the surface is on
// an output, so before the first pass one is shown for a moment: clear,
// over the whole output and taking no input, so that nothing changes on
// screen. Up to a quarter of a second is spent waiting for the answer; the
// scale is otherwise learnt from the watch's strips.
void wayland_preferred_scale_learn() {
  if (!wayland_fractional() || wl.preferred_scale > 0) return;
  LayerSurface probe = {};
  if (wayland_layer_make(&probe, WHOLE_OUTPUT, "vantelo-scale") && probe.width &&
      probe.height) {
    ShmBuffer* b = wayland_layer_free_buffer(&probe, 1, 1);
    if (b) {
      std::memset(b->pixels, 0, b->size);
      wl_region* nothing = wl_compositor_create_region(wl.compositor);
      wl_surface_set_input_region(probe.surface, nothing);
      wl_region_destroy(nothing);
      wayland_layer_present(&probe, b, 1, int(probe.width), int(probe.height));
      wl.preferred_scale_heard = 0;
      wayland_read_until(&wl.preferred_scale_heard, 250);
    }
  }
  wayland_layer_destroy(&probe);
}

// --- the work area --------------------------------------------------------------------

void wayland_work_area(PlatformRect* out) {
  wayland_scale_update();
  *out = PlatformRect{0, 0, wayland_device_of(int(wl.work_area_probe.width)),
                      wayland_device_of(int(wl.work_area_probe.height))};
}

Offsets wayland_kept_space(uint32_t anchor) {
  const int spare_x = int(wl.output_probe.width) - int(wl.work_area_probe.width);
  const int spare_y = int(wl.output_probe.height) - int(wl.work_area_probe.height);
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
uint32_t wayland_anchor_for(PlatformRect rect) {
  uint32_t anchor = 0;
  if (rect.left <= 0) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
  else if (rect.right >= wayland_device_of(int(wl.work_area_probe.width))) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
  if (rect.top <= 0) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
  else if (rect.bottom >= wayland_device_of(int(wl.work_area_probe.height)))
    anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
  return anchor;
}

Extent wayland_extent_of(PlatformRect rect, uint32_t anchor) {
  Extent e;
  e.width = wayland_logical_holding(rect.right - rect.left);
  e.height = wayland_logical_holding(rect.bottom - rect.top);
  e.left = anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT ? rect.right - wayland_device_of(e.width) : rect.left;
  e.top = anchor & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM ? rect.bottom - wayland_device_of(e.height) : rect.top;
  return e;
}
