// The seat on Wayland: the pointer and its buttons (see wayland.h).
//
// The pointer is seen only over our own surfaces: the box while shown, the
// watch's strips while hidden. A position over a strip is reported at the
// box's edge, so the popup sees it in the hot region; over none of ours it
// is reported far from the box. Keys reach only a surface with keyboard
// focus, which ours never take: the middle button stands in for the S key.
#include "platform/wayland/wayland.h"

static wl_pointer* pointer = nullptr;
// Where on the surface it is over (wl.pointer_over) the pointer is.
static double pointer_x = 0;  // surface-local
static double pointer_y = 0;
// Buttons: held now, and pressed since the popup last asked (a click shorter
// than a pass is not missed).
static int left_held, left_pressed, right_held, right_pressed, middle_held, middle_pressed;

constexpr uint32_t BUTTON_LEFT = 0x110;  // evdev codes
constexpr uint32_t BUTTON_RIGHT = 0x111;
constexpr uint32_t BUTTON_MIDDLE = 0x112;

static void note_pointer_surface(wl_surface* surface) {
  wl.pointer_over = OVER_NOTHING;
  if (surface && surface == wl.box_surface.surface) wl.pointer_over = OVER_BOX;
  for (int i = 0; i < wl.strip_count; i++)
    if (surface && surface == wl.strips[i].surface) {
      wl.pointer_over = OVER_STRIP;
      wl.pointer_strip = i;
    }
}

static void pointer_enter(void*, wl_pointer* p, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  // No cursor image of our own: the cursor stays as it was.
  (void)p;
  (void)serial;
  note_pointer_surface(surface);
  pointer_x = wl_fixed_to_double(x);
  pointer_y = wl_fixed_to_double(y);
  wl.news = 1;
}

static void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface* surface) {
  // A leave may come after the enter of a surface mapped under the pointer.
  if ((wl.pointer_over == OVER_BOX && surface == wl.box_surface.surface) ||
      (wl.pointer_over == OVER_STRIP && surface == wl.strips[wl.pointer_strip].surface))
    wl.pointer_over = OVER_NOTHING;
  left_held = right_held = middle_held = 0;
  wl.news = 1;
}

static void pointer_motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  pointer_x = wl_fixed_to_double(x);
  pointer_y = wl_fixed_to_double(y);
  wl.news = 1;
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
  wl.news = 1;
}

static void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

static wl_pointer_listener pointer_listener_make() {
  wl_pointer_listener l = {};
  l.enter = pointer_enter;
  l.leave = pointer_leave;
  l.motion = pointer_motion;
  l.button = pointer_button;
  l.axis = pointer_axis;
  return l;
}
static const wl_pointer_listener pointer_listener = pointer_listener_make();

static void seat_capabilities(void*, wl_seat* s, uint32_t capabilities) {
  const bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (has_pointer && !pointer) {
    pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(pointer, &pointer_listener, nullptr);
  } else if (!has_pointer && pointer) {
    wl_pointer_destroy(pointer);
    pointer = nullptr;
    wl.pointer_over = OVER_NOTHING;
  }
}

static void seat_name(void*, wl_seat*, const char*) {}
static wl_seat_listener seat_listener_make() {
  wl_seat_listener l = {};
  l.capabilities = seat_capabilities;
  l.name = seat_name;
  return l;
}
static const wl_seat_listener seat_listener = seat_listener_make();

void wayland_seat_bound(wl_seat* seat) { wl_seat_add_listener(seat, &seat_listener, nullptr); }

// --- the services --------------------------------------------------------------------

void wayland_pointer_position(int* x, int* y) {
  // A new scale is taken at the next pass's work area: until then it stays
  // news.
  wl.news = wayland_box_output_scale() != wl.scale;
  const PlatformRect b = wl.pointer_over == OVER_BOX ? wl.shown_rect : wl.watched;
  const Extent e = wl.pointer_over == OVER_BOX ? wl.shown_extent : wl.watched_extent;
  // In device pixels from the surface's corner: the device pixel the
  // logical position falls in.
  const int local_x = int(pointer_x * wl.scale / SCALE_UNIT);
  const int local_y = int(pointer_y * wl.scale / SCALE_UNIT);
  auto clamp = [](int v, int low, int high) { return v < low ? low : v >= high ? high - 1 : v; };
  if (wl.pointer_over == OVER_BOX ||
      (wl.pointer_over == OVER_STRIP && wl.strip_edges[wl.pointer_strip] == STRIP_WHOLE_BOX)) {
    *x = e.left + local_x;
    *y = e.top + local_y;
    return;
  }
  if (wl.pointer_over == OVER_STRIP) {
    switch (wl.strip_edges[wl.pointer_strip]) {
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
