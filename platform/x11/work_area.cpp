// The work area on an X server (see x11.h): the part of a monitor that
// panels leave free, for the primary monitor or, when the popup follows the
// pointer, for the monitor the pointer is on. The primary monitor is the
// RandR monitor marked primary (the first one when none is, the whole
// screen without RandR monitors); the others are the RandR monitors that do
// not hold it (a monitor of the whole screen, as a server makes for an
// output, holds it). What panels keep of a monitor is read, in this order,
// from
//   1. the per-monitor work areas the desktop publishes for the current
//      desktop (_GTK_WORKAREAS_D<n>, as mutter does): the one that lies in
//      the monitor;
//   2. the panels' struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) of
//      the window manager's clients (_NET_CLIENT_LIST; without a window
//      manager, the mapped top-level windows): those that reach into the
//      monitor from a screen edge;
//   3. the window manager's work area for the current desktop
//      (_NET_WORKAREA), cut to the monitor.
// _NET_WORKAREA alone will not do on a screen of several monitors: it is
// one rectangle for the whole screen, and a panel on one monitor cuts it
// for all (a 40-pixel panel at the foot of a smaller monitor moves the
// bottom of every monitor up to that panel's top).
//
// The popup's hot regions run on past the work area's borders to the
// screen's edges, which on a screen of several monitors lie on the others.
// So a pointer on another monitor than the one whose work area was given
// (a pointer on none is left as it is) is reported inside the work area,
// a quarter of its width and height in from its top-left corner: a place
// no box of the work area covers (the box would have to be over a quarter
// of the work area wide and high), and so in no hot region. When the work
// area follows the pointer, it is the work area of the monitor the pointer
// query of the same pass found the pointer on, so that query's pointer is
// on it.
//
// Everything read is kept until the server reports a change it depends on:
// a root property named above, a strut of a client read, or the screen or
// its monitors (connection.cpp). A monitor's work area is read the first
// time it is asked for after that.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/backend_common.h"
#include "platform/x11/x11.h"

static Atom atom_workarea = None;
static Atom atom_current_desktop = None;
static Atom atom_client_list = None;
static Atom atom_strut_partial = None;
static Atom atom_strut = None;
// _GTK_WORKAREAS_D<n> for the current desktop as last read.
static Atom atom_desktop_workareas = None;

// The monitors as last read, the primary first, and the work areas read
// for them since; all read again when x11.work_area_stale is set.
struct MonitorArea {
  PlatformRect monitor;
  PlatformRect work_area;
  int known;  // work_area has been read
};
static const int MOST_MONITORS = 17;
static MonitorArea monitors[MOST_MONITORS];
static int monitor_count = 0;
// Whose work area x11_work_area gives, and the one it gave last.
static PlatformMonitor chosen = PLATFORM_MONITOR_PRIMARY;
static int given = 0;

// Every coordinate and size read from a property is taken only below this.
static const long LARGEST_COORDINATE = 65536;
// At most this many clients are looked at for struts.
static const int MOST_CLIENTS = 1024;

void x11_work_area_open() {
  atom_workarea = XInternAtom(x11.display, "_NET_WORKAREA", False);
  atom_current_desktop = XInternAtom(x11.display, "_NET_CURRENT_DESKTOP", False);
  atom_client_list = XInternAtom(x11.display, "_NET_CLIENT_LIST", False);
  atom_strut_partial = XInternAtom(x11.display, "_NET_WM_STRUT_PARTIAL", False);
  atom_strut = XInternAtom(x11.display, "_NET_WM_STRUT", False);
}

void x11_work_area_note(const XPropertyEvent* event) {
  if (event->window == x11.root) {
    if (event->atom == atom_workarea || event->atom == atom_current_desktop || event->atom == atom_client_list ||
        (atom_desktop_workareas != None && event->atom == atom_desktop_workareas))
      x11.work_area_stale = 1;
  } else if (event->atom == atom_strut_partial || event->atom == atom_strut) {
    x11.work_area_stale = 1;
  }
}

// Reads an array property of 32-bit items of the type: up to `max` values.
static int window_longs(Window window, Atom property, Atom type, long* values, int max) {
  if (property == None) return 0;
  Atom got_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x11.x_error_seen = 0;
  const int status = XGetWindowProperty(x11.display, window, property, 0, max, False, type, &got_type, &format,
                                        &count, &after, &data);
  int got = 0;
  if (status == Success && !x11.x_error_seen && data && got_type == type && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    for (; got < int(count) && got < max; got++) values[got] = items[got];
  }
  if (data) XFree(data);
  return got;
}

// x, y, width, height as a rectangle; 0 when it is empty or out of range.
static int rect_of(const long* v, PlatformRect* out) {
  if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 || v[0] >= LARGEST_COORDINATE || v[1] >= LARGEST_COORDINATE ||
      v[2] >= LARGEST_COORDINATE || v[3] >= LARGEST_COORDINATE)
    return 0;
  *out = PlatformRect{int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3])};
  return 1;
}

static bool contains(PlatformRect outer, PlatformRect inner);

// The primary monitor; notes it and the others after it in `monitors`.
static PlatformRect read_monitors() {
  PlatformRect area = {0, 0, x11.screen_width, x11.screen_height};
  monitor_count = 1;
  int count = 0;
  XRRMonitorInfo* listed = x11.randr_monitors ? XRRGetMonitors(x11.display, x11.root, True, &count) : nullptr;
  if (listed && count > 0) {
    int primary = 0;
    for (int i = 0; i < count; i++)
      if (listed[i].primary) {
        primary = i;
        break;
      }
    const XRRMonitorInfo& m = listed[primary];
    if (m.width > 0 && m.height > 0)
      area = platform_rect_intersect(area, PlatformRect{m.x, m.y, m.x + m.width, m.y + m.height});
    for (int i = 0; i < count && monitor_count < MOST_MONITORS; i++) {
      const PlatformRect other = {listed[i].x, listed[i].y, listed[i].x + listed[i].width,
                                  listed[i].y + listed[i].height};
      if (i != primary && !contains(other, area)) monitors[monitor_count++].monitor = other;
    }
  }
  if (listed) XRRFreeMonitors(listed);
  monitors[0].monitor = area;
  return area;
}

static bool contains(PlatformRect outer, PlatformRect inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// 1. The desktop's own work area for the monitor: of those it publishes,
// the one that lies in the monitor. None when the desktop's monitors are
// not ours (one of its work areas crosses the monitor's border).
static int published_for_monitor(long desktop, PlatformRect monitor, PlatformRect* out) {
  atom_desktop_workareas = x11_atom_numbered("_GTK_WORKAREAS_D", unsigned(desktop));
  static long areas[4 * 64];
  const int got = window_longs(x11.root, atom_desktop_workareas, XA_CARDINAL, areas, 4 * 64);
  int found = 0;
  for (int i = 0; i + 4 <= got; i += 4) {
    PlatformRect area;
    if (!rect_of(areas + i, &area) || !platform_rect_overlap(area, monitor)) continue;
    if (!contains(monitor, area)) return 0;
    *out = area;
    found = 1;
  }
  return found;
}

// The clients whose struts count: the window manager's, else the mapped
// children of the root window. Up to `max`; how many.
static int list_clients(Window* clients, int max) {
  static long listed[MOST_CLIENTS];
  const int got = window_longs(x11.root, atom_client_list, XA_WINDOW, listed, max);
  if (got > 0) {
    for (int i = 0; i < got; i++) clients[i] = Window(listed[i]);
    return got;
  }
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x11.display, x11.root, &root_back, &parent, &children, &count)) return 0;
  int kept = 0;
  for (unsigned i = 0; i < count && kept < max; i++) {
    XWindowAttributes attributes;
    x11.x_error_seen = 0;
    if (XGetWindowAttributes(x11.display, children[i], &attributes) && !x11.x_error_seen &&
        attributes.map_state == IsViewable && !attributes.override_redirect)
      clients[kept++] = children[i];
  }
  if (children) XFree(children);
  return kept;
}

// A strut as _NET_WM_STRUT_PARTIAL gives it: the space kept along the left,
// right, top and bottom screen edges, then for each of them the first and
// last row or column (inclusive) it keeps it along. 0 without one.
static int read_strut(Window client, long strut[12]) {
  if (window_longs(client, atom_strut_partial, XA_CARDINAL, strut, 12) == 12) return 1;
  if (window_longs(client, atom_strut, XA_CARDINAL, strut, 4) != 4) return 0;
  // The older strut keeps the whole length of each edge.
  const long ends[8] = {0, x11.screen_height - 1, 0, x11.screen_height - 1,
                        0, x11.screen_width - 1,  0, x11.screen_width - 1};
  for (int i = 0; i < 8; i++) strut[4 + i] = ends[i];
  return 1;
}

// How a band kept along one screen edge cuts a monitor's work area: the
// band's inner edge (the side facing the screen's middle), the monitor's
// two edges across that axis, the work area's edge it moves and whether
// that edge moves up (left, top) or down (right, bottom) to it.
struct EdgeCut {
  int PlatformRect::*inner;
  int PlatformRect::*low;
  int PlatformRect::*high;
  int PlatformRect::*moved;
  bool moves_up;
};
// Left, right, top and bottom, in the strut's order.
static const EdgeCut EDGE_CUTS[4] = {
    {&PlatformRect::right, &PlatformRect::left, &PlatformRect::right, &PlatformRect::left, true},
    {&PlatformRect::left, &PlatformRect::left, &PlatformRect::right, &PlatformRect::right, false},
    {&PlatformRect::bottom, &PlatformRect::top, &PlatformRect::bottom, &PlatformRect::top, true},
    {&PlatformRect::top, &PlatformRect::top, &PlatformRect::bottom, &PlatformRect::bottom, false},
};

// Cuts the area by one edge's band. A band counts for the monitor when it
// reaches into it and its inner edge lies inside the monitor; one that
// covers the whole monitor belongs to a monitor beyond it.
static PlatformRect cut_by_band(PlatformRect area, PlatformRect monitor, PlatformRect band, const EdgeCut& cut) {
  const int inner = band.*cut.inner;
  if (!platform_rect_overlap(band, monitor) || inner <= monitor.*cut.low || inner >= monitor.*cut.high) return area;
  if (cut.moves_up ? inner > area.*cut.moved : inner < area.*cut.moved) area.*cut.moved = inner;
  return area;
}

// 2. The monitor less the struts of the panels on it. None when no client
// has a strut.
static int struts_for_monitor(PlatformRect monitor, PlatformRect* out) {
  static Window clients[MOST_CLIENTS];
  const int count = list_clients(clients, MOST_CLIENTS);
  const int w = x11.screen_width, h = x11.screen_height;
  PlatformRect area = monitor;
  int found = 0;
  for (int i = 0; i < count; i++) {
    long s[12];
    if (!read_strut(clients[i], s)) continue;
    found = 1;
    // Told of its strut's changes from now on.
    XSelectInput(x11.display, clients[i], PropertyChangeMask);
    bool sane = true;
    for (int j = 0; j < 12; j++) sane = sane && s[j] >= 0 && s[j] < LARGEST_COORDINATE;
    if (!sane) continue;
    const int left = int(s[0]), right = int(s[1]), top = int(s[2]), bottom = int(s[3]);
    const PlatformRect bands[4] = {{0, int(s[4]), left, int(s[5]) + 1},
                                   {w - right, int(s[6]), w, int(s[7]) + 1},
                                   {int(s[8]), 0, int(s[9]) + 1, top},
                                   {int(s[10]), h - bottom, int(s[11]) + 1, h}};
    for (int edge = 0; edge < 4; edge++)
      if (s[edge] > 0) area = cut_by_band(area, monitor, bands[edge], EDGE_CUTS[edge]);
  }
  if (found) *out = area;
  return found;
}

// 3. The window manager's work area for the desktop, cut to the monitor;
// the monitor when there is none that overlaps it.
static PlatformRect workarea_cut_to(long desktop, PlatformRect monitor) {
  static long workarea[4 * 1024];
  const int got = window_longs(x11.root, atom_workarea, XA_CARDINAL, workarea, 4 * 1024);
  const long* wa = nullptr;
  if (got >= 4 * (desktop + 1)) wa = workarea + 4 * desktop;
  else if (got >= 4) wa = workarea;
  PlatformRect published;
  if (wa && rect_of(wa, &published) && platform_rect_overlap(monitor, published))
    return platform_rect_intersect(monitor, published);
  return monitor;
}

// The work area of the monitor, read now.
static PlatformRect read_work_area(PlatformRect monitor) {
  long desktop = 0;
  if (window_longs(x11.root, atom_current_desktop, XA_CARDINAL, &desktop, 1) != 1 || desktop < 0 || desktop > 1023)
    desktop = 0;
  PlatformRect area;
  if (!published_for_monitor(desktop, monitor, &area) && !struts_for_monitor(monitor, &area))
    area = workarea_cut_to(desktop, monitor);
  // Struts that leave nothing of the monitor are taken for a mistake.
  if (area.left >= area.right || area.top >= area.bottom) area = monitor;
  return area;
}

// The monitors as the server has them now: read again after a change.
static void monitors_current() {
  if (!x11.work_area_stale) return;
  read_monitors();
  for (int i = 0; i < monitor_count; i++) monitors[i].known = 0;
  given = 0;
  x11.work_area_stale = 0;
}

// The first monitor that holds the point, the primary first; -1 for none.
static int monitor_at(int x, int y) {
  const PlatformRect point = {x, y, x + 1, y + 1};
  for (int i = 0; i < monitor_count; i++)
    if (contains(monitors[i].monitor, point)) return i;
  return -1;
}

void x11_monitor_choose(PlatformMonitor monitor) { chosen = monitor; }

void x11_work_area(PlatformRect* out) {
  if (!x11.display) {
    *out = PlatformRect{0, 0, 0, 0};
    return;
  }
  // The pointer is asked for first: it may bring news of the monitors.
  int x = 0, y = 0;
  if (chosen == PLATFORM_MONITOR_POINTER) x11_pointer_for_pass(&x, &y);
  monitors_current();
  int index = chosen == PLATFORM_MONITOR_POINTER ? monitor_at(x, y) : 0;
  if (index < 0) index = 0;
  MonitorArea& m = monitors[index];
  if (!m.known) {
    m.work_area = read_work_area(m.monitor);
    m.known = 1;
  }
  given = index;
  *out = m.work_area;
}

// Against the monitors as they stood when the work area was given, which
// is what the popup's hot regions are made from.
void x11_pointer_keep_to_monitor(int* x, int* y) {
  const int on = monitor_at(*x, *y);
  if (on < 0 || on == given) return;
  const PlatformRect& a = monitors[given].work_area;
  *x = a.left + (a.right - a.left) / 4;
  *y = a.top + (a.bottom - a.top) / 4;
}
