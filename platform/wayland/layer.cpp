// Layer surfaces on Wayland (see wayland.h): made on the overlay layer,
// never taking keyboard focus, each waited for until its first configure;
// presented from buffers of its own, at most one frame callback pending.
#include "platform/wayland/wayland.h"

static void layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                            uint32_t height) {
  LayerSurface* s = static_cast<LayerSurface*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  // The compositor configures every layer surface again whenever it
  // arranges them; only a new size is news.
  if (!s->configured || s->width != width || s->height != height) wl.news = 1;
  s->width = width;
  s->height = height;
  s->configured = 1;
}

static void layer_closed(void* data, zwlr_layer_surface_v1*) {
  static_cast<LayerSurface*>(data)->closed = 1;
  wl.news = 1;
}

static const zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

static void surface_entered(void*, wl_surface*, wl_output* output) { wl.box_output = output; }
static void surface_left(void*, wl_surface*, wl_output*) {}
static const wl_surface_listener surface_listener = {surface_entered, surface_left};

static void preferred_scale_told(void*, wp_fractional_scale_v1*, uint32_t told) {
  // Beyond 16 times either way is taken as a mistake.
  if (told < SCALE_UNIT / 16 || told > SCALE_UNIT * 16) return;
  if (int(told) != wl.preferred_scale) wl.news = 1;
  wl.preferred_scale = int(told);
  wl.preferred_scale_heard = 1;
}
static const wp_fractional_scale_v1_listener fraction_listener = {preferred_scale_told};

void wayland_layer_destroy(LayerSurface* s) {
  if (s->frame) wl_callback_destroy(s->frame);
  if (s->fraction) wp_fractional_scale_v1_destroy(s->fraction);
  if (s->viewport) wp_viewport_destroy(s->viewport);
  if (s->layer) zwlr_layer_surface_v1_destroy(s->layer);
  if (s->surface) wl_surface_destroy(s->surface);
  for (ShmBuffer& b : s->buffers) wayland_buffer_free(&b);
  *s = LayerSurface{};
}

// Makes the layer surface and waits for its first configure. An empty input
// region is not set: every surface here takes the pointer.
int wayland_layer_make(LayerSurface* s, const Placement& p, const char* purpose) {
  wayland_layer_destroy(s);
  s->surface = wl_compositor_create_surface(wl.compositor);
  wl_surface_add_listener(s->surface, &surface_listener, s);
  if (wayland_fractional()) {
    s->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(wl.fraction_manager, s->surface);
    wp_fractional_scale_v1_add_listener(s->fraction, &fraction_listener, s);
    s->viewport = wp_viewporter_get_viewport(wl.viewporter, s->surface);
  }
  s->layer = zwlr_layer_shell_v1_get_layer_surface(wl.layer_shell, s->surface, nullptr,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, purpose);
  zwlr_layer_surface_v1_add_listener(s->layer, &layer_listener, s);
  zwlr_layer_surface_v1_set_size(s->layer, uint32_t(p.width), uint32_t(p.height));
  zwlr_layer_surface_v1_set_anchor(s->layer, p.anchor);
  zwlr_layer_surface_v1_set_exclusive_zone(s->layer, p.zone);
  zwlr_layer_surface_v1_set_margin(s->layer, p.margin_top, p.margin_right, p.margin_bottom, p.margin_left);
  zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  wl_surface_commit(s->surface);
  wayland_read_until(&s->configured, 1000);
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
ShmBuffer* wayland_layer_free_buffer(LayerSurface* s, int width, int height) {
  for (ShmBuffer& b : s->buffers) {
    if (b.buffer && b.busy) continue;
    if (!b.buffer || b.width != width || b.height != height) {
      if (!wayland_buffer_make(&b, width, height, width * 4, WL_SHM_FORMAT_ARGB8888)) return nullptr;
    }
    return &b;
  }
  return nullptr;
}

// Attaches the buffer and commits, asking for a frame callback. The surface
// is width x height logical units: the buffer has buffer_scale pixels a
// unit each way, or, on a surface with a viewport, any size, which the
// viewport then fits to the surface.
void wayland_layer_present(LayerSurface* s, ShmBuffer* b, int buffer_scale, int width, int height) {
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
  wl_display_flush(wl.display);
}
