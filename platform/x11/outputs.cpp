// The screen, its refresh rate and the desktop's scale on an X server (see
// x11.h; the work area has a file of its own, work_area.cpp). Each is read
// when the connection opens and again only after the server said it
// changed (connection.cpp marks it stale).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <cstring>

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
