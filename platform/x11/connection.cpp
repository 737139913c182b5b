// The connection to the X server and what it sends (see x11.h).
//
// X errors go to our own handler, which only notes them: a request that fails
// (reading a rectangle that left the screen, say) makes the service report
// failure instead of ending the process. A broken connection ends it
// (X11_EXIT_DISPLAY_LOST): the server has then destroyed the box window with
// the connection, so nothing of the box can stay behind.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>

#include "platform/x11/x11.h"

// The connection's state as it stands before x11_display_open: nothing read
// yet, so everything cached is stale, and 60 Hz until RandR says otherwise.
static constexpr X11Context x11_before_open() {
  X11Context c = {};
  c.randr_event_base = -1;
  c.work_area_stale = 1;
  c.scale_stale = 1;
  c.refresh_period_ns = 1000000000u / 60u;
  return c;
}
X11Context x11 = x11_before_open();

static int note_x_error(Display*, XErrorEvent* event) {
  x11.x_error_seen = 1;
  x11.last_error_serial = event->serial;
  return 0;
}

Atom x11_atom_numbered(const char* prefix, unsigned number) {
  // The name built by hand: formatted printing would bring pages of the C
  // library into memory that the program otherwise never touches.
  char name[64];
  size_t at = 0;
  for (; prefix[at] && at < sizeof name - 12; at++) name[at] = prefix[at];
  char digits[12];
  int n = 0;
  for (; n == 0 || number > 0; number /= 10) digits[n++] = char('0' + number % 10);
  while (n > 0) name[at++] = digits[--n];
  name[at] = '\0';
  return XInternAtom(x11.display, name, False);
}

int x11_display_lost(Display*) {
  std::fprintf(stderr, "vantelo: lost the connection to the display\n");
  std::fflush(nullptr);
  std::_Exit(X11_EXIT_DISPLAY_LOST);
  return 0;
}

// Takes what the server sent since the last look: a resized root, RandR
// changes, changed root properties, and while the box is shown a window
// mapped or restacked right above it. Only marks what must be read
// or done again. Only events Xlib has read already are taken, without asking
// the socket: every pass reads a reply (the pointer query), which brings in
// what came before it, so a change is seen one pass later at most, and a
// hidden pass makes no extra system calls.
void x11_take_events() {
  while (XEventsQueued(x11.display, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(x11.display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == x11.root) {
      x11.screen_width = event.xconfigure.width;
      x11.screen_height = event.xconfigure.height;
      x11.work_area_stale = 1;
    } else if (event.type == ConfigureNotify) {
      // A sibling's new place in the stack is given by the window right
      // below it: the box, when it went straight above it.
      if (x11.box.mapped && event.xconfigure.window != x11.box.window && event.xconfigure.above == x11.box.window)
        x11.box.covered = 1;
    } else if (event.type == MapNotify || event.type == CirculateNotify) {
      // A mapped window comes up on top; a circulated one may. (The event's
      // first window is the root it was reported on.)
      const Window window = event.type == MapNotify ? event.xmap.window : event.xcirculate.window;
      if (x11.box.mapped && window != x11.box.window) x11.box.covered = 1;
    } else if (event.type == PropertyNotify) {
      if (event.xproperty.window == x11.root && event.xproperty.atom == XA_RESOURCE_MANAGER)
        x11.scale_stale = 1;
      else
        x11_work_area_note(&event.xproperty);
    } else if (x11.randr_event_base >= 0 && event.type >= x11.randr_event_base &&
               event.type <= x11.randr_event_base + RRNotify) {
      XRRUpdateConfiguration(&event);
      x11_read_screen_size();
      x11_read_refresh_period();
      x11.work_area_stale = 1;
    }
  }
}

int x11_display_open() {
  if (x11.display) return 1;
  XSetErrorHandler(note_x_error);
  XSetIOErrorHandler(x11_display_lost);
  x11.display = XOpenDisplay(nullptr);
  if (!x11.display) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "vantelo: cannot open the X display \"%s\": vantelo draws on an X11 desktop; "
                 "run it inside an X session or set DISPLAY\n",
                 name ? name : "");
    std::fflush(stderr);
    return 0;
  }
  const int screen = DefaultScreen(x11.display);
  x11.root = RootWindow(x11.display, screen);
  x11.screen_depth = DefaultDepth(x11.display, screen);
  x11.screen_bits = x11.screen_depth;
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(x11.display, &formats);
  for (int i = 0; list && i < formats; i++)
    if (list[i].depth == x11.screen_depth) x11.screen_bits = list[i].bits_per_pixel;
  if (list) XFree(list);

  int shape_event = 0, shape_error = 0, shape_major = 0, shape_minor = 0;
  x11.shape_input = XShapeQueryExtension(x11.display, &shape_event, &shape_error) &&
                XShapeQueryVersion(x11.display, &shape_major, &shape_minor) &&
                (shape_major > 1 || (shape_major == 1 && shape_minor >= 1));
  if (!x11.shape_input) {
    std::fprintf(stderr, "vantelo: the X server cannot give a window an input region (SHAPE 1.1); "
                         "clicks on the box will not reach the window beneath\n");
    std::fflush(stderr);
  }

  int error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(x11.display, &x11.randr_event_base, &error_base) &&
      XRRQueryVersion(x11.display, &major, &minor)) {
    x11.randr_monitors = major > 1 || (major == 1 && minor >= 5);
    XRRSelectInput(x11.display, x11.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    x11.randr_event_base = -1;
  }
  x11_work_area_open();
  XSelectInput(x11.display, x11.root, X11_ROOT_EVENTS);
  x11_wait_choose();
  x11_read_screen_size();
  x11_read_refresh_period();
  x11.work_area_stale = 1;
  return 1;
}

int x11_screen_describe(PlatformScreen* out) {
  if (!x11.display) return 0;
  x11_take_events();
  out->width = x11.screen_width;
  out->height = x11.screen_height;
  out->bits_per_pixel = x11.screen_bits;
  return 1;
}
