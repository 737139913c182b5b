// Reading the desktop under the box on Wayland (see wayland.h): one
// wlr-screencopy frame of the region, where the compositor offers it;
// elsewhere the desktop reads as black and black pixels of the box are
// drawn see-through.
#include <cstring>

#include "platform/backend_common.h"
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/wayland.h"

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
  const int whole = wl.scale / SCALE_UNIT;
  const Offsets kept = wayland_kept_space(wayland_anchor_for(rect));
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

static bool on_whole_pixels(int logical) { return logical * wl.scale % SCALE_UNIT == 0; }

// At a fractional scale the compositor rounds logical positions to device
// pixels in its own way, so the copy is taken only where nothing is
// rounded: the box's surface, held to a corner, with every edge of it on a
// whole device pixel (at 150 %, even logical positions and sizes). The
// region is then the surface itself, and its device pixels are the
// buffer's, one for one.
static int copy_region_fractional(PlatformRect rect, CopyRegion* r) {
  const uint32_t anchor = wayland_anchor_for(rect);
  const bool horizontal = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  const bool vertical = anchor & (ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
  if (!horizontal || !vertical) return 0;
  const Extent e = wayland_extent_of(rect, anchor);
  const Offsets kept = wayland_kept_space(anchor);
  const int area_width = int(wl.work_area_probe.width);
  const int area_height = int(wl.work_area_probe.height);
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
  r->frame_width = wayland_device_of(r->width);
  r->frame_height = wayland_device_of(r->height);
  r->skip_x = rect.left - e.left;
  r->skip_y = rect.top - e.top;
  return 1;
}

// Copies the output's pixels under the rectangle into out; 1 on success.
// The region asked for is in logical units and comes in device pixels, of
// which the part asked for is taken.
static int screen_copy(PlatformRect rect, uint8_t* out) {
  if (!wl.screencopy || !wl.box_output) return 0;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  CopyRegion region = {};
  if (!(wl.scale % SCALE_UNIT == 0 ? copy_region_whole(rect, &region) : copy_region_fractional(rect, &region)))
    return 0;
  if (region.skip_x < 0 || region.skip_y < 0 || region.skip_x + width > region.frame_width ||
      region.skip_y + height > region.frame_height)
    return 0;
  const int skip_x = region.skip_x;
  const int skip_y = region.skip_y;
  CopyFrame f = {};
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
      wl.screencopy, 0, wl.box_output, region.left, region.top, region.width, region.height);
  zwlr_screencopy_frame_v1_add_listener(frame, &copy_listener, &f);
  // Version 3 describes every buffer kind and then says so; earlier versions
  // describe the shared-memory buffer only.
  int* described = zwlr_screencopy_manager_v1_get_version(wl.screencopy) >= 3 ? &f.all_described : &f.described;
  wayland_read_until(described, 1000);
  int ok = 0;
  const bool bgr_order = f.format == WL_SHM_FORMAT_ARGB8888 || f.format == WL_SHM_FORMAT_XRGB8888;
  const bool rgb_order = f.format == WL_SHM_FORMAT_ABGR8888 || f.format == WL_SHM_FORMAT_XBGR8888;
  // A copy of another size (an output of a scale other than the one in
  // use) is not used.
  if (f.described && !f.failed && f.width == region.frame_width && f.height == region.frame_height &&
      f.stride >= f.width * 4 &&
      (bgr_order || rgb_order)) {
    ShmBuffer b = {};
    if (wayland_buffer_make(&b, f.width, f.height, f.stride, f.format)) {
      zwlr_screencopy_frame_v1_copy(frame, b.buffer);
      const uint64_t end = platform_monotonic_ms() + 1000;
      while (!f.ready && !f.failed && platform_monotonic_ms() < end)
        wayland_read_events(int(end - platform_monotonic_ms()));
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
      wayland_buffer_free(&b);
    }
  }
  zwlr_screencopy_frame_v1_destroy(frame);
  return ok;
}

// Where the compositor offers no screen copy (KDE's KWin): its screenshot
// service, at a whole scale, for the same region of the box's output, which
// KWin takes in its logical space.
static int kwin_copy(PlatformRect rect, uint8_t* out) {
  CopyRegion r = {};
  if (wl.screencopy || wl.scale % SCALE_UNIT != 0 || !copy_region_whole(rect, &r)) return 0;
  int left = 0, top = 0;
  for (int i = 0; i < wl.output_count; i++)
    if (wl.outputs[i] == wl.box_output) left = wl.output_x[i], top = wl.output_y[i];
  // KWin draws the area anew for the call: a box just taken away must be
  // out of its scene by then.
  if (wl_display_roundtrip(wl.display) < 0) wayland_connection_lost();
  const KwinArea area = {left + r.left, top + r.top, r.width, r.height, r.frame_width, r.frame_height, r.skip_x, r.skip_y};
  return kwin_screenshot_read(area, rect.right - rect.left, rect.bottom - rect.top, out);
}

// --- the service --------------------------------------------------------------------

// Without a copy the box is drawn over black, and black is see-through.
int wayland_box_read_desktop(PlatformRect rect, uint8_t* out) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  // The copy would show our own box: a box moving elsewhere goes first.
  wayland_box_hide();
  wl.desktop_exact = screen_copy(rect, out) || kwin_copy(rect, out);
  if (!wl.desktop_exact) std::memset(out, 0, size_t(width) * size_t(height) * 3);
  return 1;
}
