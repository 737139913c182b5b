// The box's surface on Wayland (see wayland.h): an overlay-layer surface
// anchored to the work area's edges the box touches (none for a box in the
// middle), made when the box shows and destroyed when it hides, with new
// pixels committed once per frame callback.
#include <cstring>

#include "platform/backend_common.h"
#include "platform/wayland/wayland.h"

// Waits for the frame callback of the previous commit, at most a few frames:
// a compositor may hold callbacks back for a surface it does not show.
static void wait_for_frame(LayerSurface* s) {
  if (!s->frame) return;
  const uint64_t end = platform_monotonic_ms() + 100;
  while (s->frame && platform_monotonic_ms() < end) wayland_read_events(int(end - platform_monotonic_ms()));
}

PlatformShowResult wayland_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  // The rows' pixels are device pixels.
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) {
    wayland_box_hide();
    return PLATFORM_SHOW_OFF;
  }
  if (wl.box_shown && !platform_rect_same(rect, wl.shown_rect)) wayland_box_hide();
  if (!wl.box_shown) {
    const uint32_t anchor = wayland_anchor_for(rect);
    const Extent e = wayland_extent_of(rect, anchor);
    if (!wayland_layer_make(&wl.box_surface, Placement{anchor, e.width, e.height, 0, 0, 0, 0, 0}, "vantelo")) {
      wayland_layer_destroy(&wl.box_surface);
      return PLATFORM_SHOW_OFF;
    }
    wl.shown_rect = rect;
    wl.shown_extent = e;
    wl.box_shown = 1;
  } else {
    wait_for_frame(&wl.box_surface);
  }
  // The buffer: the surface's logical size in device pixels, the rows where
  // the rectangle lies in the surface, the rest (a surface rounded up)
  // clear. Every buffer still held by the compositor: this frame is skipped
  // and the box keeps the last one.
  const int buffer_width = wayland_device_of(wl.shown_extent.width);
  const int buffer_height = wayland_device_of(wl.shown_extent.height);
  ShmBuffer* b = wayland_layer_free_buffer(&wl.box_surface, buffer_width, buffer_height);
  if (!b) return PLATFORM_SHOW_DONE;
  const int at_x = rect.left - wl.shown_extent.left;
  const int at_y = rect.top - wl.shown_extent.top;
  if (buffer_width != width || buffer_height != height) std::memset(b->pixels, 0, b->size);
  for (int y = 0; y < height; y++) {
    const uint8_t* from = rows + size_t(y) * size_t(pitch);
    uint8_t* to = b->pixels + size_t(y + at_y) * size_t(b->stride) + size_t(at_x) * 4;
    for (int x = 0; x < width; x++, from += 3, to += 4) {
      // Over a desktop that could not be read, black is see-through.
      const bool clear = !wl.desktop_exact && from[0] == 0 && from[1] == 0 && from[2] == 0;
      to[0] = clear ? 0 : from[0];
      to[1] = clear ? 0 : from[1];
      to[2] = clear ? 0 : from[2];
      to[3] = clear ? 0 : 0xFF;
    }
  }
  // Without a viewport the scale is whole (wl_output's).
  wayland_layer_present(&wl.box_surface, b, wl.box_surface.viewport ? 1 : wl.scale / SCALE_UNIT, wl.shown_extent.width,
                        wl.shown_extent.height);
  return PLATFORM_SHOW_DONE;
}

int wayland_box_hide() {
  if (!wl.box_shown) return 1;
  if (wl.pointer_over == OVER_BOX) wl.pointer_over = OVER_NOTHING;
  wayland_layer_destroy(&wl.box_surface);
  wl.box_shown = 0;
  wl_display_flush(wl.display);
  return 1;
}
