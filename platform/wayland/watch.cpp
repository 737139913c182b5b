// The watch on Wayland (see wayland.h): while the box is hidden,
// transparent strips along the screen edges the box touches (exclusive zone
// -1, so they reach the edge, over any panel) catch the pointer's arrival;
// for a box that touches no edge the strip is the box's own rectangle.
#include <cstring>

#include "platform/backend_common.h"
#include "platform/wayland/wayland.h"

// Two pixels: a pointer held against the edge may lie a fraction short of
// the last pixel row (sway's own cursor placement does), and it steals
// little from a panel below.
constexpr int STRIP_THICKNESS = 2;
// The watch is set up for wl.watched.
static int watching = 0;

// Maps a configured strip with a transparent buffer: every pixel zero, which
// premultiplied is clear.
static void strip_map(LayerSurface* s) {
  if (s->mapped || !s->configured || s->closed || !s->width || !s->height) return;
  ShmBuffer* b = wayland_layer_free_buffer(s, int(s->width), int(s->height));
  if (!b) return;
  std::memset(b->pixels, 0, b->size);
  wayland_layer_present(s, b, 1, int(s->width), int(s->height));
  s->mapped = 1;
}

// Makes a strip and maps it once configured. A compositor too busy to
// configure it at once leaves it to a later pass (strips_ready).
static void strip_make(int index, const Placement& p, StripEdge edge) {
  LayerSurface* s = &wl.strips[index];
  wl.strip_edges[index] = edge;
  wayland_layer_make(s, p, "vantelo-watch");
  strip_map(s);
}

// Maps the strips configured since they were made. 0 when one was closed
// by the compositor: the watch is then made anew.
static int strips_ready() {
  for (int i = 0; i < wl.strip_count; i++) {
    if (wl.strips[i].closed) return 0;
    strip_map(&wl.strips[i]);
  }
  return 1;
}

void wayland_watch_drop() {
  // The compositor may report the pointer over a new strip while the next
  // one is being made, so the old strips' pointer state goes first.
  if (wl.pointer_over == OVER_STRIP) wl.pointer_over = OVER_NOTHING;
  for (int i = 0; i < wl.strip_count; i++) wayland_layer_destroy(&wl.strips[i]);
  wl.strip_count = 0;
  watching = 0;
}

void wayland_watch_place(PlatformRect rect) {
  if (watching && platform_rect_same(rect, wl.watched) && strips_ready()) return;
  wayland_watch_drop();
  wl.watched = rect;
  watching = 1;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const uint32_t anchor = wayland_anchor_for(rect);
  wl.watched_extent = wayland_extent_of(rect, anchor);
  const int width = wl.watched_extent.width;
  const int height = wl.watched_extent.height;
  const Offsets kept = wayland_kept_space(anchor);
  const uint32_t horizontal = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  const uint32_t vertical = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
  if (!anchor) {
    // In the middle: the strip is the box's own rectangle.
    strip_make(wl.strip_count++, Placement{0, width, height, 0, 0, 0, 0, 0}, STRIP_WHOLE_BOX);
    return;
  }
  // Along a top or bottom screen edge: box-wide, STRIP_THICKNESS high, in
  // line with the box (margins past the kept space beside it).
  if (vertical) {
    const StripEdge edge = vertical == ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP ? STRIP_TOP : STRIP_BOTTOM;
    strip_make(wl.strip_count++, Placement{anchor, width, STRIP_THICKNESS, -1, 0, kept.right, 0, kept.left}, edge);
  }
  // Along a left or right screen edge: box-high.
  if (horizontal) {
    const StripEdge edge = horizontal == ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT ? STRIP_LEFT : STRIP_RIGHT;
    strip_make(wl.strip_count++, Placement{anchor, STRIP_THICKNESS, height, -1, kept.top, 0, kept.bottom, 0}, edge);
  }
}
