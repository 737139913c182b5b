// The screen, its outputs, the work area and the desktop's scale on an X
// server (see x11.h). Each is read when the connection opens and again only
// after the server said it changed (connection.cpp marks it stale).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/x11/x11.h"

// --- the screen ---------------------------------------------------------------------

void x11_read_screen_size() {
  Window unused_root;
  int x, y;
  unsigned width, height, border, depth;
  if (XGetGeometry(x11.display, x11.root, &unused_root, &x, &y, &width, &height, &border, &depth)) {
    x11.screen_width = int(width);
    x11.screen_height = int(height);
  }
}

// The refresh rate of the current configuration; 60 Hz when the server
// gives none.
void x11_read_refresh_period() {
  int rate = 0;
  if (x11.randr_event_base >= 0) {
    XRRScreenConfiguration* config = XRRGetScreenInfo(x11.display, x11.root);
    if (config) {
      rate = XRRConfigCurrentRate(config);
      XRRFreeScreenConfigInfo(config);
    }
  }
  if (rate <= 0 || rate > 1000) rate = 60;
  x11.refresh_period_ns = 1000000000u / uint64_t(rate);
}

// Reads a CARDINAL array property of the root window: up to `max` values.
static int root_cardinals(Atom property, long* values, int max) {
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x11.x_error_seen = 0;
  const int status = XGetWindowProperty(x11.display, x11.root, property, 0, max, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  int got = 0;
  if (status == Success && !x11.x_error_seen && data && type == XA_CARDINAL && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    for (; got < int(count) && got < max; got++) values[got] = items[got];
  }
  if (data) XFree(data);
  return got;
}

// --- the work area ------------------------------------------------------------------

// The work area as last read; read again when x11.work_area_stale is set.
static PlatformRect cached_work_area = {0, 0, 0, 0};

// The primary monitor (the first one when none is marked primary, the whole
// screen without RandR monitors), cut down to the window manager's work area
// for the current desktop when it publishes one that overlaps it.
static PlatformRect read_work_area() {
  PlatformRect area = {0, 0, x11.screen_width, x11.screen_height};
  if (x11.randr_monitors) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(x11.display, x11.root, True, &count);
    if (monitors && count > 0) {
      int chosen = 0;
      for (int i = 0; i < count; i++)
        if (monitors[i].primary) {
          chosen = i;
          break;
        }
      const XRRMonitorInfo& m = monitors[chosen];
      if (m.width > 0 && m.height > 0)
        area = platform_rect_intersect(area, PlatformRect{m.x, m.y, m.x + m.width, m.y + m.height});
    }
    if (monitors) XRRFreeMonitors(monitors);
  }
  long current = 0;
  if (root_cardinals(x11.atom_current_desktop, &current, 1) != 1 || current < 0 || current > 1023) current = 0;
  long workarea[4 * 1024];
  const int got = root_cardinals(x11.atom_workarea, workarea, 4 * 1024);
  const long* wa = nullptr;
  if (got >= 4 * (current + 1)) wa = workarea + 4 * current;
  else if (got >= 4) wa = workarea;
  if (wa && wa[2] > 0 && wa[3] > 0 && wa[0] >= 0 && wa[1] >= 0 && wa[0] < 65536 && wa[1] < 65536 &&
      wa[2] < 65536 && wa[3] < 65536) {
    const PlatformRect published = {int(wa[0]), int(wa[1]), int(wa[0] + wa[2]), int(wa[1] + wa[3])};
    const PlatformRect both = platform_rect_intersect(area, published);
    if (both.left < both.right && both.top < both.bottom) area = both;
  }
  return area;
}

void x11_work_area(PlatformRect* out) {
  if (!x11.display) {
    *out = PlatformRect{0, 0, 0, 0};
    return;
  }
  if (x11.work_area_stale) {
    cached_work_area = read_work_area();
    x11.work_area_stale = 0;
  }
  *out = cached_work_area;
}

// --- the desktop's scale -------------------------------------------------------------

// The desktop's scale as RESOURCE_MANAGER last gave it; read again only
// after the server says the property changed.
static int cached_scale_percent = 0;

// The value of the "Xft.dpi" line in resource text (lines "name:<blanks>value"),
// the last such line winning as when xrdb merges; 0 when there is none or it is
// not a positive number.
static double xft_dpi_in(const char* text) {
  static const char NAME[] = "Xft.dpi";
  double dpi = 0.0;
  for (const char* line = text; line && *line;) {
    const char* end = std::strchr(line, '\n');
    if (std::strncmp(line, NAME, sizeof NAME - 1) == 0) {
      const char* p = line + sizeof NAME - 1;
      while (*p == ' ' || *p == '\t') p++;
      if (*p == ':') {
        char* after = nullptr;
        const double value = std::strtod(p + 1, &after);
        dpi = (after != p + 1 && value > 0.0 && value < 1e6) ? value : 0.0;
      }
    }
    line = end ? end + 1 : nullptr;
  }
  return dpi;
}

// Reads the root window's RESOURCE_MANAGER now, rather than the copy Xlib
// took when the connection opened, so that a later xrdb counts.
static int scale_from_resources(Display* connection) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  const int read = XGetWindowProperty(connection, RootWindow(connection, DefaultScreen(connection)),
                                      XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format, &count,
                                      &left, &data);
  int percent = 0;
  if (read == Success && data && type == XA_STRING && format == 8) {
    percent = platform_dpi_percent(xft_dpi_in(reinterpret_cast<const char*>(data)));
  }
  if (data) XFree(data);
  return percent;
}

int x11_desktop_scale_percent() {
  if (x11.display) {
    // Cleared before the read, so that a change noted while it is under
    // way is read at the next call.
    x11_take_events();
    if (x11.scale_stale) {
      x11.scale_stale = 0;
      cached_scale_percent = scale_from_resources(x11.display);
    }
    return cached_scale_percent;
  }
  Display* own = XOpenDisplay(nullptr);
  if (!own) return 0;
  const int percent = scale_from_resources(own);
  XCloseDisplay(own);
  return percent;
}
