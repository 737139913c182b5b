// The display services on an X server (see backend_x11.h).
//
// One connection, opened by x11_display_open and kept for the whole run. The
// screen's size, the work area, the refresh rate and the desktop's scale are
// cached and read again only when the server says they changed (root
// resized, a RandR change, or a root property they depend on), so a pass
// with nothing shown, settings check or not, costs one round trip: the
// pointer query.
//
// The box is shown in a window of its own (the box window below): an
// override-redirect window, so no window manager frames, lists or focuses
// it, with an empty input region, so the pointer's clicks, wheel and drags
// reach whatever lies beneath. The root window is only ever read. When the
// box goes the window is unmapped and the server (or the compositor) paints
// what is beneath as it is now; when the process dies the server destroys
// the window with the connection, so nothing of the box can stay behind.
//
// X errors go to our own handler, which only notes them: a request that fails
// (reading a rectangle that left the screen, say) makes the service report
// failure instead of ending the process.
#include "platform/backend_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The record the popup loop holds between create and release: the screen's
// size and depth as they stood when it was made. There is only ever one,
// kept here.
struct PlatformSurface {
  int open;
};

static Display* display = nullptr;
static Window root = 0;
static int screen_width = 0;
static int screen_height = 0;
static int screen_depth = 0;
static int screen_bits = 0;  // bits per pixel of the root's depth in images
static int randr_event_base = -1;
static int randr_monitors = 0;  // the server knows RandR 1.5 monitors
static Atom atom_workarea = None;
static Atom atom_current_desktop = None;
static PlatformRect cached_work_area = {0, 0, 0, 0};
static int work_area_stale = 1;
// The desktop's scale as RESOURCE_MANAGER last gave it; read again only
// after the server says the property changed.
static int cached_scale_percent = 0;
static int scale_stale = 1;
static uint64_t refresh_period_ns = 1000000000u / 60u;
static volatile int x_error_seen = 0;
// The pointer and its buttons as the latest pointer query found them, and
// when it was answered (monotonic milliseconds).
static int pointer_x = 0;
static int pointer_y = 0;
static unsigned pointer_mask = 0;
static uint64_t last_query_ms = 0;
static PlatformSurface the_surface;

// What the root window is asked to report: size changes and the properties
// the work area depends on; while the box is shown, also its children's
// mapping and stacking, to see a window come above the box.
static const long ROOT_EVENTS = StructureNotifyMask | PropertyChangeMask;
static const long ROOT_EVENTS_WHILE_SHOWN = ROOT_EVENTS | SubstructureNotifyMask;

// The box window. Created on the first show and kept; its background is a
// pixmap of the box's size that every show fills, so the server paints the
// box itself whenever it maps or exposes the window: no frame of an empty
// window is ever seen.
struct BoxWindow {
  Window window;
  Visual* visual;
  int depth;
  int opaque_alpha;    // a 32-bit visual with alpha: the fourth byte is 255
  Pixmap pixmap;       // width x height, the window's background
  GC gc;               // plain copy into the pixmap
  XImage* image;       // width x height in the server's layout, our memory
  int width;
  int height;
  int mapped;
  PlatformRect rect;   // where the window is
  int covered;         // another window came above it since the last show
  uint64_t last_show_ns;
  uint64_t last_hide_ns;
  PlatformRect hidden_rect;  // where it was when last unmapped
};
static BoxWindow box = {};
static int shape_input = 0;  // the server takes an input region (SHAPE 1.1)

// The desktop under the box as the latest read found it, in the server's
// pixels and as blue, green, red. It stands in for what the box window
// covers when the box moves, and on a screen whose channels are finer than
// 8 bits it gives each pixel the box leaves as it was every bit it had.
struct DesktopMemory {
  PlatformRect rect;
  size_t count;
  uint32_t* pixels;   // as the server holds them (at most 32 bits each)
  uint8_t* bgr;       // packed blue, green, red
};
static DesktopMemory desktop = {};

static int note_x_error(Display*, XErrorEvent*) {
  x_error_seen = 1;
  return 0;
}

static int display_lost(Display*) {
  std::fprintf(stderr, "vantelo: lost the connection to the display\n");
  std::fflush(nullptr);
  std::_Exit(X11_EXIT_DISPLAY_LOST);
  return 0;
}

static uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

static void sleep_ns(uint64_t ns) {
  timespec wait{};
  wait.tv_sec = time_t(ns / 1000000000u);
  wait.tv_nsec = long(ns % 1000000000u);
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// --- screen facts, cached --------------------------------------------------------

static void read_screen_size() {
  Window unused_root;
  int x, y;
  unsigned width, height, border, depth;
  if (XGetGeometry(display, root, &unused_root, &x, &y, &width, &height, &border, &depth)) {
    screen_width = int(width);
    screen_height = int(height);
  }
}

// The refresh rate of the current configuration; 60 Hz when the server
// gives none.
static void read_refresh_period() {
  int rate = 0;
  if (randr_event_base >= 0) {
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    if (config) {
      rate = XRRConfigCurrentRate(config);
      XRRFreeScreenConfigInfo(config);
    }
  }
  if (rate <= 0 || rate > 1000) rate = 60;
  refresh_period_ns = 1000000000u / uint64_t(rate);
}

// Reads a CARDINAL array property of the root window: up to `max` values.
static int root_cardinals(Atom property, long* values, int max) {
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x_error_seen = 0;
  const int status = XGetWindowProperty(display, root, property, 0, max, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  int got = 0;
  if (status == Success && !x_error_seen && data && type == XA_CARDINAL && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    for (; got < int(count) && got < max; got++) values[got] = items[got];
  }
  if (data) XFree(data);
  return got;
}

static PlatformRect intersect(PlatformRect a, PlatformRect b) {
  PlatformRect r;
  r.left = a.left > b.left ? a.left : b.left;
  r.top = a.top > b.top ? a.top : b.top;
  r.right = a.right < b.right ? a.right : b.right;
  r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return r;
}

// The primary monitor (the first one when none is marked primary, the whole
// screen without RandR monitors), cut down to the window manager's work area
// for the current desktop when it publishes one that overlaps it.
static PlatformRect read_work_area() {
  PlatformRect area = {0, 0, screen_width, screen_height};
  if (randr_monitors) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors && count > 0) {
      int chosen = 0;
      for (int i = 0; i < count; i++)
        if (monitors[i].primary) {
          chosen = i;
          break;
        }
      const XRRMonitorInfo& m = monitors[chosen];
      if (m.width > 0 && m.height > 0)
        area = intersect(area, PlatformRect{m.x, m.y, m.x + m.width, m.y + m.height});
    }
    if (monitors) XRRFreeMonitors(monitors);
  }
  long desktop = 0;
  if (root_cardinals(atom_current_desktop, &desktop, 1) != 1 || desktop < 0 || desktop > 1023) desktop = 0;
  long workarea[4 * 1024];
  const int got = root_cardinals(atom_workarea, workarea, 4 * 1024);
  const long* wa = nullptr;
  if (got >= 4 * (desktop + 1)) wa = workarea + 4 * desktop;
  else if (got >= 4) wa = workarea;
  if (wa && wa[2] > 0 && wa[3] > 0 && wa[0] >= 0 && wa[1] >= 0 && wa[0] < 65536 && wa[1] < 65536 &&
      wa[2] < 65536 && wa[3] < 65536) {
    const PlatformRect published = {int(wa[0]), int(wa[1]), int(wa[0] + wa[2]), int(wa[1] + wa[3])};
    const PlatformRect both = intersect(area, published);
    if (both.left < both.right && both.top < both.bottom) area = both;
  }
  return area;
}

// XInput 2 raw motion, selected on the root window, reaches this client for
// every movement of a real device (mouse, touchpad, XTest) wherever the
// pointer is; plain motion events would come only while the pointer is over
// the root window itself. A warp (XWarpPointer) makes no raw event. -1: the
// server has no XInput 2, and waits only sleep.
static int xi_opcode = -1;

// Raw input, sorted by the pointer queries. An event carries the serial of
// the last request the server had done when it made the event, so input
// with the latest query's serial or a later one came after that query:
// unanswered, and the next wait ends at once. Input between the query
// before it and the latest one means the pointer was moving when last
// looked at: then whatever the server sends next is most likely more of
// it, and the wait ends as soon as anything comes, leaving it to be read
// along with the next query's reply instead of reading it first. Input
// before each of the last two queries means it kept moving: the wait ends
// at once, without asking the socket, and the next query's reply brings in
// what came meanwhile (once the pointer stops, the query after it finds
// nothing new and the wait sleeps again). Sorted as Xlib reads the events,
// whichever call's reply brings them in; they never enter Xlib's queue.
static unsigned long query_serial = 0;
static unsigned long previous_query_serial = 0;
static unsigned long older_query_serial = 0;
static int input_unanswered = 0;
static int input_before_query = 0;
static int input_before_previous_query = 0;

static int serial_at_or_after(unsigned long serial, unsigned long start) { return long(serial - start) >= 0; }

static void note_input(unsigned long serial) {
  if (serial_at_or_after(serial, query_serial)) input_unanswered = 1;
  else if (serial_at_or_after(serial, previous_query_serial)) input_before_query = 1;
  else if (serial_at_or_after(serial, older_query_serial)) input_before_previous_query = 1;
}

// Takes what the server sent since the last look: a resized root, RandR
// changes, changed root properties, and while the box is shown a window
// mapped or restacked right above it. Only marks what must be read
// or done again. Only events Xlib has read already are taken, without asking
// the socket: every pass reads a reply (the pointer query), which brings in
// what came before it, so a change is seen one pass later at most, and a
// hidden pass makes no extra system calls.
static void take_events() {
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == root) {
      screen_width = event.xconfigure.width;
      screen_height = event.xconfigure.height;
      work_area_stale = 1;
    } else if (event.type == ConfigureNotify) {
      // A sibling's new place in the stack is given by the window right
      // below it: the box, when it went straight above it.
      if (box.mapped && event.xconfigure.window != box.window && event.xconfigure.above == box.window)
        box.covered = 1;
    } else if (event.type == MapNotify || event.type == CirculateNotify) {
      // A mapped window comes up on top; a circulated one may.
      if (box.mapped && event.xany.window != box.window) box.covered = 1;
    } else if (event.type == PropertyNotify) {
      if (event.xproperty.atom == atom_workarea || event.xproperty.atom == atom_current_desktop)
        work_area_stale = 1;
      else if (event.xproperty.atom == XA_RESOURCE_MANAGER)
        scale_stale = 1;
    } else if (randr_event_base >= 0 && event.type >= randr_event_base &&
               event.type <= randr_event_base + RRNotify) {
      XRRUpdateConfiguration(&event);
      read_screen_size();
      read_refresh_period();
      work_area_stale = 1;
    }
  }
}

// --- waiting for the pointer ------------------------------------------------------------

// The two XInput 2 requests the wait needs, and the events it takes, are
// spoken here in the protocol's own terms through Xlib's request buffer:
// the X Input client library would add some 80 kB to the resident memory
// for them, and would decode every raw event into data nobody reads.

// An XInput event is sorted as Xlib reads it, by when it came (it carries
// nothing else the wait needs), and not queued: a hundred events a second
// from a moving mouse cost no queueing, copying or freeing.
static Bool note_raw_event(Display* dpy, XGenericEventCookie*, xEvent* wire) {
  note_input(_XSetLastRequestRead(dpy, reinterpret_cast<xGenericReply*>(wire)));
  return False;
}

// Tells the server this client speaks XInput 2.0; 1 when the server does.
static int xi_query_version() {
  Display* dpy = display;  // the request macros name it so
  LockDisplay(dpy);
  xXIQueryVersionReq* request;
  GetReq(XIQueryVersion, request);
  request->reqType = uint8_t(xi_opcode);
  request->ReqType = X_XIQueryVersion;
  request->major_version = 2;
  request->minor_version = 0;
  xXIQueryVersionReply reply;
  const Status got = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue);
  UnlockDisplay(dpy);
  SyncHandle();
  return got && reply.major_version >= 2;
}

// Asks for raw motion of every master device, on the root window.
static void xi_select_raw_motion() {
  Display* dpy = display;
  LockDisplay(dpy);
  xXISelectEventsReq* request;
  GetReq(XISelectEvents, request);
  request->reqType = uint8_t(xi_opcode);
  request->ReqType = X_XISelectEvents;
  request->win = uint32_t(root);
  request->num_masks = 1;
  unsigned char bits[4] = {};  // one 4-byte unit holds XI_RawMotion's bit
  XISetMask(bits, XI_RawMotion);
  xXIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = 1;
  request->length += (sizeof mask + sizeof bits) / 4;
  Data(dpy, reinterpret_cast<const char*>(&mask), long(sizeof mask));
  Data(dpy, reinterpret_cast<const char*>(bits), long(sizeof bits));
  UnlockDisplay(dpy);
  SyncHandle();
}

static void select_raw_motion() {
  int event_base = 0, error_base = 0;
  if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &event_base, &error_base)) {
    xi_opcode = -1;
    return;
  }
  XESetWireToEventCookie(display, xi_opcode, note_raw_event);
  if (!xi_query_version()) {
    xi_opcode = -1;
    return;
  }
  xi_select_raw_motion();
}

// --- waiting in the server: the SYNC extension's counters ---------------------------

// The server can do the whole wait itself. An Await request holds back a
// client's later requests until a counter condition holds: the core
// pointer's idle time (milliseconds since it last moved or a button changed;
// a warp resets it too) at most a few milliseconds, or the server's clock at
// the due time. A pointer query sent behind it is answered only then, so a
// wait is one reply and one sleep: no wake-up while nothing happens, and no
// event for each movement of a mouse moving elsewhere.
//
// An idle condition is tested when the server takes up the Await, and then
// after each input: input before that is seen only if it is younger than the
// bound. A server busy with another client (a screenshot of a large screen
// takes it a second) takes up a request sent right after a pointer query
// long after the query was answered, so input in between would be missed
// and the wait last to its due time. The awaits are therefore sent in the
// same batch as the query they count from, right behind it: the server takes
// them up as it answers the query, and any input after the answer ends
// them. These latches then hold back the next wait's query. Since they block
// the connection until input or their time, the wait has a connection of
// its own (the waiter, through XCB, which sends a query without waiting for
// its reply); the main one stays free for the box and the settings.
//
// Two latches follow each query, as the next wait's due time is not known
// when they are sent: the first ends at this wait's due time (the next wait
// is due then too when input ends this one), the second at the due time
// after it (`then_ms`), for when this wait lasts to its due time: the
// first has then passed at once. The wait after an input wake passes over the
// second. A latch that would end a wait early or too late is kicked: each
// latch also ends when a counter of ours (set through the main connection)
// reaches its number, and the query behind it is then answered at once.
static XSyncCounter pointer_idle = None;
static XSyncCounter server_time = None;
static xcb_connection_t* waiter = nullptr;
enum { LATCH_SAME_DUE = 0, LATCH_NEXT_DUE = 1, LATCH_COUNT = 2, LATCH_NONE = -1 };
static XSyncCounter latch_kick[LATCH_COUNT] = {None, None};
static int64_t latch_number[LATCH_COUNT] = {0, 0};  // of the latest latch sent
static int64_t latch_end_at[LATCH_COUNT] = {0, 0};  // server time it ends at without input
// The latch the next query waits behind: sent behind the latest answered
// query, and not passed.
static int live_latch = LATCH_NONE;
// A latch is kept for a wait it ends at most this long after the wait's due
// time (the wait ends that much late); the second latch is set this much
// after the time it expects, for the next due time is known only to within a
// pass's time.
static const int64_t LATCH_LATE_MS = 50;
static const int64_t NEXT_DUE_MARGIN_MS = 25;
// The server takes up the first latch right after the query, in the same
// turn. An Await, even one that holds at once, ends the client's turn: the
// second latch is taken up later, on a later turn of the client (X.Org often
// waits for the client's next batch), which may come after another client's
// long request (a whole-screen image of a large screen: tenths of a
// second). Its idle bound therefore reaches back this far; input that long
// before it, which the query may have seen, costs at most a wake that finds
// nothing changed.
static const int64_t NEXT_LATCH_REACH_MS = 2000;
// The server's clock minus this process's monotonic milliseconds, from the
// latest reading of the clock: at x11_display_open, then once an hour (the
// two clocks are the same on this machine's server; a remote one's may
// drift apart slowly).
static int64_t server_clock_offset_ms = 0;
static uint64_t last_clock_read_ms = 0;
static const uint64_t CLOCK_READ_EVERY_MS = 3600u * 1000u;
// The clock has been seen past 32 bits: it does not wrap.
static int server_clock_wide = 0;
// The pointer as the wait's own query found it when the wait ended, for the
// next pointer_position call: the pass right after the wait. An answer older
// than the loop's poll period is not taken (its caller was busy elsewhere
// meanwhile): the pointer is asked for again.
static const uint64_t ANSWER_KEPT_MS = 100;
static int answer_ready = 0;

// The wait method chosen at x11_display_open.
static int wait_method = X11_WAIT_POLL;

// A tick of the coarse clock the server reads (this machine's, taken for the
// server's), and a millisecond for rounding.
static int64_t clock_lag_ms = 5;

// A latch ends for input at most this long before it was taken up: input
// the query just before it had seen, by the server's coarse clock (its input
// times and its tests both go by it) and a server that tests a little late:
// two of its ticks and 10 ms. The query after such a wake finds the pointer
// as it was.
static int64_t idle_slack_ms() { return 2 * clock_lag_ms + 10; }
// The rest between looks at a pointer that keeps moving, as the loop's.
static const uint32_t MOVING_REST_MS = 100;
// X.Org's clock counts milliseconds in 32 bits and wraps after 49.7 days; a
// condition on a time past the wrap would never hold. Within this margin of
// the wrap the wait only sleeps, briefly, reading the clock again each time.
static const int64_t CLOCK_WRAP_MARGIN_MS = 2000;
static const int64_t CLOCK_32_BITS = int64_t(1) << 32;
static const uint32_t WRAP_NAP_MS = 100;

static uint64_t monotonic_ms() { return monotonic_ns() / 1000000u; }

static void measure_clock_lag() {
  timespec tick{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &tick) == 0 && tick.tv_sec == 0)
    clock_lag_ms = (tick.tv_nsec + 999999) / 1000000 + 1;
}

static int64_t sync_value(XSyncValue value) {
  return int64_t((uint64_t(uint32_t(XSyncValueHigh32(value))) << 32) | XSyncValueLow32(value));
}

static int read_server_time() {
  XSyncValue value;
  if (!XSyncQueryCounter(display, server_time, &value)) return 0;
  last_clock_read_ms = monotonic_ms();
  const int64_t server_ms = sync_value(value);
  server_clock_offset_ms = server_ms - int64_t(last_clock_read_ms);
  if (server_ms >= CLOCK_32_BITS) server_clock_wide = 1;
  return 1;
}

// Opens the waiter and makes the latches' kick counters (on the main
// connection, which sets them).
static int open_waiter() {
  waiter = xcb_connect(DisplayString(display), nullptr);
  if (xcb_connection_has_error(waiter)) {
    xcb_disconnect(waiter);
    waiter = nullptr;
    return 0;
  }
  const xcb_query_extension_reply_t* sync = xcb_get_extension_data(waiter, &xcb_sync_id);
  xcb_sync_initialize_reply_t* initialized =
      sync && sync->present ? xcb_sync_initialize_reply(waiter, xcb_sync_initialize(waiter, 3, 1), nullptr) : nullptr;
  if (!initialized) {
    xcb_disconnect(waiter);
    waiter = nullptr;
    return 0;
  }
  std::free(initialized);
  XSyncValue zero;
  XSyncIntToValue(&zero, 0);
  for (int i = 0; i < LATCH_COUNT; i++) {
    latch_kick[i] = XSyncCreateCounter(display, zero);
    latch_number[i] = 0;
  }
  live_latch = LATCH_NONE;
  // The counters exist before the waiter names them.
  XSync(display, False);
  return 1;
}

// The core pointer is device 2 in every X.Org server (0 and 1 stand for all
// devices and all master devices; the core pointer is made first). A server
// without per-device idle times has only the idle time of every device,
// keyboards included.
static int find_idle_counters() {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(display, &event_base, &error_base) || !XSyncInitialize(display, &major, &minor)) return 0;
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
  XSyncCounter any_idle = None;
  for (int i = 0; counters && i < count; i++) {
    if (!counters[i].name) continue;
    if (std::strcmp(counters[i].name, "DEVICEIDLETIME 2") == 0) pointer_idle = counters[i].counter;
    else if (std::strcmp(counters[i].name, "IDLETIME") == 0) any_idle = counters[i].counter;
    else if (std::strcmp(counters[i].name, "SERVERTIME") == 0) server_time = counters[i].counter;
  }
  if (counters) XSyncFreeSystemCounterList(counters);
  if (pointer_idle == None) pointer_idle = any_idle;
  if (pointer_idle == None || server_time == None || !read_server_time() || !open_waiter()) {
    pointer_idle = server_time = None;
    return 0;
  }
  measure_clock_lag();
  return 1;
}

// Keeps a pointer query's answer. 1 when the pointer or a button differs
// from the answer before.
static int note_pointer(int x, int y, unsigned mask) {
  last_query_ms = monotonic_ms();
  const int changed = x != pointer_x || y != pointer_y || mask != pointer_mask;
  pointer_x = x;
  pointer_y = y;
  pointer_mask = mask;
  return changed;
}

// Asks the server on the main connection where the pointer is.
static int ask_pointer() {
  Window root_back, child;
  int x = 0, y = 0, win_x = 0, win_y = 0;
  unsigned mask = 0;
  XQueryPointer(display, root, &root_back, &child, &x, &y, &win_x, &win_y, &mask);
  return note_pointer(x, y, mask);
}

static xcb_sync_int64_t xcb_value(int64_t value) {
  xcb_sync_int64_t out;
  out.hi = int32_t(value >> 32);
  out.lo = uint32_t(uint64_t(value) & 0xFFFFFFFFu);
  return out;
}

// A condition that the counter is at least (or for the idle time, at most)
// the value. The server tells of the counter's value when a wait ends with
// the difference from the test value at least (for a positive test) or at
// most (for a negative one) the threshold: never, at the extremes.
static xcb_sync_waitcondition_t condition(XSyncCounter counter, int at_most, int64_t value) {
  xcb_sync_waitcondition_t out{};
  out.trigger.counter = xcb_sync_counter_t(counter);
  out.trigger.wait_type = XCB_SYNC_VALUETYPE_ABSOLUTE;
  out.trigger.wait_value = xcb_value(value);
  out.trigger.test_type = at_most ? XCB_SYNC_TESTTYPE_NEGATIVE_COMPARISON : XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON;
  out.event_threshold = at_most ? xcb_value(INT64_MIN) : xcb_value(INT64_MAX);
  return out;
}

// The server's clock at a time of this process's, with the lag on top: the
// server reads its clock coarsely (to the kernel's tick), so its readings
// lag by up to a tick, and a wait that ended a moment early would be
// followed by another.
static int64_t server_time_at(uint64_t local_ms) { return int64_t(local_ms) + server_clock_offset_ms + clock_lag_ms; }

// Kicks the latch and those after it, the latest of each: each ends, or
// passes at once when the server comes to it.
static void pass_over_from(int latch) {
  for (int i = latch; i < LATCH_COUNT; i++) {
    XSyncValue value;
    XSyncIntsToValue(&value, unsigned(uint64_t(latch_number[i]) & 0xFFFFFFFFu), int(latch_number[i] >> 32));
    XSyncSetCounter(display, latch_kick[i], value);
  }
}

// One look on the waiter: after the rest (if any), a pointer query, then the
// two latches. Returns when the query is answered: 1 when the pointer or a
// button changed.
static int look(uint64_t rest_until_ms, int64_t same_due_at, int64_t next_due_at) {
  if (rest_until_ms) {
    const xcb_sync_waitcondition_t rest = condition(server_time, 0, server_time_at(rest_until_ms));
    xcb_sync_await(waiter, 1, &rest);
  }
  const xcb_query_pointer_cookie_t query = xcb_query_pointer(waiter, xcb_window_t(root));
  const int64_t ends_at[LATCH_COUNT] = {same_due_at, next_due_at};
  for (int i = 0; i < LATCH_COUNT; i++) {
    latch_number[i]++;
    latch_end_at[i] = ends_at[i];
    const xcb_sync_waitcondition_t latch[3] = {
        condition(pointer_idle, 1, i == LATCH_SAME_DUE ? idle_slack_ms() : NEXT_LATCH_REACH_MS),
        condition(server_time, 0, ends_at[i]),
        condition(latch_kick[i], 0, latch_number[i]),
    };
    xcb_sync_await(waiter, 3, latch);
  }
  // A kick sent on the main connection reaches the server before the
  // query's reply is waited for.
  XFlush(display);
  xcb_query_pointer_reply_t* answer = xcb_query_pointer_reply(waiter, query, nullptr);
  if (!answer) {
    display_lost(display);
    return 0;
  }
  const int changed = note_pointer(answer->root_x, answer->root_y, answer->mask);
  std::free(answer);
  // Errors come as events; nothing else is selected on the waiter.
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(waiter)) std::free(event);
  return changed;
}

// 1 when the pointer or a button changed, 0 at the due time.
static int idle_counter_wait(uint32_t rest_ms, uint32_t due_in_ms, uint32_t then_ms) {
  uint64_t now = monotonic_ms();
  if (now - last_clock_read_ms >= CLOCK_READ_EVERY_MS) {
    read_server_time();
    now = monotonic_ms();
  }
  const uint64_t due_ms = now + due_in_ms;
  int64_t due_at = server_time_at(due_ms);
  if (!server_clock_wide &&
      (server_time_at(now) < 0 || due_at + int64_t(then_ms) + LATCH_LATE_MS > CLOCK_32_BITS - CLOCK_WRAP_MARGIN_MS)) {
    const uint32_t nap = due_in_ms < WRAP_NAP_MS ? due_in_ms : WRAP_NAP_MS;
    sleep_ns(uint64_t(nap) * 1000000u);
    read_server_time();
    // The latches may end at a time that will not come: passed over.
    pass_over_from(0);
    XFlush(display);
    live_latch = LATCH_NONE;
    return 0;
  }
  // The live latch ends this wait if it ends by the due time or a little
  // after; otherwise it is kicked, its query is answered at once, and the
  // wait goes on behind the latches after that answer.
  if (live_latch != LATCH_NONE &&
      (latch_end_at[live_latch] < due_at || latch_end_at[live_latch] > due_at + LATCH_LATE_MS)) {
    pass_over_from(live_latch);
    live_latch = LATCH_NONE;
  }
  if (live_latch != LATCH_NONE) due_at = latch_end_at[live_latch];
  const uint64_t end_ms = due_ms + uint64_t(due_at - server_time_at(due_ms));
  const uint64_t slack = uint64_t(idle_slack_ms());
  // A look that no latch held up is answered at once: it only begins the wait.
  int held = live_latch != LATCH_NONE;
  int changed = 0;
  uint64_t unchanged_at = 0;  // when the latest wake for input that changed nothing ended
  for (;;) {
    // The latches behind the live one are passed over: this look waits on it.
    if (live_latch != LATCH_NONE) pass_over_from(live_latch + 1);
    // A look held up to the due time is answered once the server's clock
    // has passed it, so the first latch, ending then too, passes at once. A
    // look no latch held, in a wait due at once, has a first latch that
    // passes at once. Otherwise the first latch is live after the answer.
    const int due_at_once = !held && due_in_ms == 0;
    changed = look(rest_ms ? now + rest_ms : 0, due_at_once ? 0 : due_at,
                   due_at + int64_t(then_ms) + NEXT_DUE_MARGIN_MS);
    const int due = held ? last_query_ms >= end_ms : due_at_once;
    live_latch = due ? LATCH_NEXT_DUE : LATCH_SAME_DUE;
    if (changed || due || last_query_ms >= due_ms) break;
    now = monotonic_ms();
    if (!held) {
      held = 1;
      rest_ms = 0;
      continue;
    }
    // Woken for input that changed nothing: input the query before had seen
    // (it came within the slack before it), a click, a pointer moved back
    // to where it was. The next look comes after a rest: the slack (a
    // pointer that stopped is then waited for at once), or a moving
    // pointer's rest where the wake before came as soon as it could (one
    // that keeps moving to and fro yet is where it was at each look is
    // looked at no more often than one that moves on).
    const int kept_coming = unchanged_at && now - unchanged_at <= MOVING_REST_MS + 2 * slack;
    unchanged_at = now;
    rest_ms = kept_coming ? MOVING_REST_MS : uint32_t(slack);
    if (now + rest_ms > due_ms) rest_ms = uint32_t(due_ms > now ? due_ms - now : 0);
  }
  // What the server sent during the wait (a changed work area or scale)
  // is marked now, for the pass after it.
  take_events();
  answer_ready = 1;
  return changed;
}

int x11_wait_method() { return display ? wait_method : X11_WAIT_POLL; }

int x11_wait_sees_input() { return x11_wait_method() != X11_WAIT_POLL; }

// With the idle counters the server waits (above). Otherwise this rests,
// then blocks on the connection until raw input or the due time. Every
// service ends by reading a reply (or a sync), which leaves no request
// unsent and reads what came before it (raw input is sorted as it is read):
// so anything new is on the socket, and poll sees it.
int x11_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms, uint32_t then_ms) {
  if (rest_ms > due_in_ms) rest_ms = due_in_ms;
  answer_ready = 0;
  if (x11_wait_method() == X11_WAIT_IDLE_COUNTER) return idle_counter_wait(rest_ms, due_in_ms, then_ms);
  if (rest_ms > 0) sleep_ns(uint64_t(rest_ms) * 1000000u);
  due_in_ms -= rest_ms;
  if (!x11_wait_sees_input()) {
    sleep_ns(uint64_t(due_in_ms) * 1000000u);
    return 0;
  }
  take_events();
  if (input_unanswered || (input_before_query && input_before_previous_query)) return 1;
  const uint64_t deadline = monotonic_ns() + uint64_t(due_in_ms) * 1000000u;
  pollfd watch{};
  watch.fd = ConnectionNumber(display);
  watch.events = POLLIN;
  for (;;) {
    const uint64_t now = monotonic_ns();
    if (now >= deadline) return 0;
    const uint64_t left_ms = (deadline - now + 999999u) / 1000000u;
    const int ready = poll(&watch, 1, int(left_ms > 60000u ? 60000u : left_ms));
    if (ready < 0 && errno != EINTR) {
      sleep_ns(deadline - now);
      return 0;
    }
    if (ready > 0) {
      if (input_before_query) return 1;
      // Other events wait in the queue for take_events' next look.
      XEventsQueued(display, QueuedAfterReading);
      take_events();
      if (input_unanswered) return 1;
    }
  }
}

// --- the services --------------------------------------------------------------------

int x11_display_open() {
  if (display) return 1;
  XSetErrorHandler(note_x_error);
  XSetIOErrorHandler(display_lost);
  display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "vantelo: cannot open the X display \"%s\": vantelo draws on an X11 desktop; "
                 "run it inside an X session or set DISPLAY\n",
                 name ? name : "");
    std::fflush(stderr);
    return 0;
  }
  const int screen = DefaultScreen(display);
  root = RootWindow(display, screen);
  screen_depth = DefaultDepth(display, screen);
  screen_bits = screen_depth;
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
  for (int i = 0; list && i < formats; i++)
    if (list[i].depth == screen_depth) screen_bits = list[i].bits_per_pixel;
  if (list) XFree(list);

  int shape_event = 0, shape_error = 0, shape_major = 0, shape_minor = 0;
  shape_input = XShapeQueryExtension(display, &shape_event, &shape_error) &&
                XShapeQueryVersion(display, &shape_major, &shape_minor) &&
                (shape_major > 1 || (shape_major == 1 && shape_minor >= 1));
  if (!shape_input) {
    std::fprintf(stderr, "vantelo: the X server cannot give a window an input region (SHAPE 1.1); "
                         "clicks on the box will not reach the window beneath\n");
    std::fflush(stderr);
  }

  int error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &randr_event_base, &error_base) && XRRQueryVersion(display, &major, &minor)) {
    randr_monitors = major > 1 || (major == 1 && minor >= 5);
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randr_event_base = -1;
  }
  atom_workarea = XInternAtom(display, "_NET_WORKAREA", False);
  atom_current_desktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
  XSelectInput(display, root, ROOT_EVENTS);
  // VANTELO_X11_WAIT=xinput or =poll chooses a plainer method, to compare.
  const char* method = std::getenv("VANTELO_X11_WAIT");
  const int plainer = method && (std::strcmp(method, "xinput") == 0 || std::strcmp(method, "poll") == 0);
  wait_method = X11_WAIT_POLL;
  if (!plainer && find_idle_counters()) {
    wait_method = X11_WAIT_IDLE_COUNTER;
  } else if (!(method && std::strcmp(method, "poll") == 0)) {
    select_raw_motion();
    if (xi_opcode >= 0) wait_method = X11_WAIT_RAW_MOTION;
  }
  read_screen_size();
  read_refresh_period();
  work_area_stale = 1;
  return 1;
}

PlatformSurface* x11_surface_create() {
  if (!display || the_surface.open) return nullptr;
  take_events();
  the_surface.open = 1;
  return &the_surface;
}

int x11_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out) {
  if (!display || surface != &the_surface || !surface->open) return 0;
  out->width = screen_width;
  out->height = screen_height;
  out->bits_per_pixel = screen_bits;
  return 1;
}

void x11_surface_release(PlatformSurface* surface) {
  if (surface != &the_surface || !surface->open) return;
  surface->open = 0;
}

// --- pixels between the server's layout and packed rows --------------------------------

static int channel_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

static int channel_bits(unsigned long mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += int(mask & 1u);
  return bits;
}

// The 8-bit value of a channel: its top 8 bits (or its bits widened).
static uint8_t channel_get(unsigned long pixel, unsigned long mask) {
  const int bits = channel_bits(mask);
  if (bits == 0) return 0;
  const unsigned long value = (pixel & mask) >> channel_shift(mask);
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  return uint8_t((value * 255u) / ((1ul << bits) - 1u));
}

static unsigned long channel_put(uint8_t value, unsigned long mask) {
  const int bits = channel_bits(mask);
  if (bits == 0) return 0;
  unsigned long wide;
  if (bits >= 8) {
    // Repeat the 8 bits into the low ones so that white stays white.
    wide = (unsigned long)value << (bits - 8);
    if (bits > 8) wide |= (unsigned long)value >> (16 - bits > 0 ? 16 - bits : 0);
  } else {
    wide = (unsigned long)value * ((1ul << bits) - 1u) / 255u;
  }
  return (wide << channel_shift(mask)) & mask;
}

// Whether the image holds blue, green, red bytes in 32-bit pixels, the
// layout of every usual 24-bit visual: then rows are copied byte by byte.
static bool blue_green_red_32(const XImage* image) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000u &&
         image->green_mask == 0xFF00u && image->blue_mask == 0xFFu;
}

static bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static bool overlap(PlatformRect a, PlatformRect b) {
  const PlatformRect both = intersect(a, b);
  return both.left < both.right && both.top < both.bottom;
}

static bool on_screen(PlatformRect r) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= screen_width &&
         r.bottom <= screen_height;
}

// Makes room in the desktop memory for count pixels. 0 when memory ran out
// (then it holds nothing).
static int desktop_reserve(size_t count) {
  if (count == desktop.count && desktop.pixels) return 1;
  std::free(desktop.pixels);
  std::free(desktop.bgr);
  desktop.pixels = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  desktop.bgr = static_cast<uint8_t*>(std::malloc(count * 3));
  desktop.count = count;
  if (!desktop.pixels || !desktop.bgr) {
    std::free(desktop.pixels);
    std::free(desktop.bgr);
    desktop = DesktopMemory{};
    return 0;
  }
  return 1;
}

// Waits until one refresh period has passed since `since_ns`.
static void wait_refresh_since(uint64_t since_ns) {
  if (!since_ns) return;
  const uint64_t elapsed = monotonic_ns() - since_ns;
  if (elapsed < refresh_period_ns) sleep_ns(refresh_period_ns - elapsed);
}

int x11_box_read_desktop(PlatformRect rect, uint8_t* rows) {
  if (!display || !on_screen(rect) || screen_bits < 24) return 0;
  // Just after the box window went, the place it covered may not be painted
  // yet (a client repaints on its Expose, a compositor at its next frame):
  // give that two refresh periods before reading there.
  if (!box.mapped && box.last_hide_ns && overlap(rect, box.hidden_rect)) {
    const uint64_t elapsed = monotonic_ns() - box.last_hide_ns;
    if (elapsed < 2 * refresh_period_ns) sleep_ns(2 * refresh_period_ns - elapsed);
  }
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  x_error_seen = 0;
  XImage* image = XGetImage(display, root, rect.left, rect.top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image || x_error_seen || image->bits_per_pixel < 24 || image->bits_per_pixel > 32) {
    if (image) XDestroyImage(image);
    return 0;
  }
  // Where the box window lies over the rectangle, the root shows the box:
  // the desktop there is the one remembered when the box came.
  const bool covered = box.mapped && overlap(rect, box.rect) && same_rect(desktop.rect, box.rect) && desktop.pixels;
  const PlatformRect old_rect = desktop.rect;
  const int old_width = old_rect.right - old_rect.left;
  uint32_t* old_pixels = nullptr;
  uint8_t* old_bgr = nullptr;
  if (covered) {
    // The memory is about to be refilled for the new rectangle.
    old_pixels = desktop.pixels;
    old_bgr = desktop.bgr;
    desktop.pixels = nullptr;
    desktop.bgr = nullptr;
    desktop.count = 0;
  }
  if (!desktop_reserve(size_t(width) * size_t(height))) {
    std::free(old_pixels);
    std::free(old_bgr);
    XDestroyImage(image);
    return 0;
  }
  const bool bytes_as_given = blue_green_red_32(image);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      const int sx = rect.left + x, sy = rect.top + y;
      uint8_t* bgr = desktop.bgr + i * 3;
      if (covered && sx >= old_rect.left && sx < old_rect.right && sy >= old_rect.top && sy < old_rect.bottom) {
        const size_t j = size_t(sy - old_rect.top) * size_t(old_width) + size_t(sx - old_rect.left);
        desktop.pixels[i] = old_pixels[j];
        std::memcpy(bgr, old_bgr + j * 3, 3);
        continue;
      }
      const unsigned long pixel = XGetPixel(image, x, y);
      desktop.pixels[i] = uint32_t(pixel);
      if (bytes_as_given) {
        std::memcpy(bgr, image->data + size_t(y) * size_t(image->bytes_per_line) + size_t(x) * 4, 3);
      } else {
        bgr[0] = channel_get(pixel, image->blue_mask);
        bgr[1] = channel_get(pixel, image->green_mask);
        bgr[2] = channel_get(pixel, image->red_mask);
      }
    }
  desktop.rect = rect;
  std::free(old_pixels);
  std::free(old_bgr);
  XDestroyImage(image);
  std::memcpy(rows, desktop.bgr, size_t(width) * size_t(height) * 3);
  return 1;
}

static void box_free_pixels() {
  if (box.image) XDestroyImage(box.image);  // frees the data too
  if (box.pixmap) XFreePixmap(display, box.pixmap);
  box.image = nullptr;
  box.pixmap = 0;
  box.width = box.height = 0;
}

// Names the window for tools and compositors, in the words of the window
// properties they read. It is an override-redirect window, so no window
// manager lists it (not in _NET_CLIENT_LIST, taskbars, pagers or window
// switchers) or gives it the focus; the hints say the same to anyone asking.
static void box_describe_window() {
  XClassHint class_hint;
  char res_name[] = "vantelo", res_class[] = "Vantelo";
  class_hint.res_name = res_name;
  class_hint.res_class = res_class;
  XSetClassHint(display, box.window, &class_hint);
  XStoreName(display, box.window, "Vantelo");
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(display, box.window, &hints);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom tooltip = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  XChangeProperty(display, box.window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&tooltip), 1);
}

// Whether a compositing manager runs on the screen: it owns the selection
// _NET_WM_CM_Sn.
static bool compositor_running() {
  // The name built by hand: formatted printing would bring pages of the C
  // library into memory that the program otherwise never touches.
  char name[32] = "_NET_WM_CM_S";
  char digits[12];
  int n = 0;
  for (unsigned screen = unsigned(DefaultScreen(display)); n == 0 || screen > 0; screen /= 10)
    digits[n++] = char('0' + screen % 10);
  size_t at = std::strlen(name);
  while (n > 0) name[at++] = digits[--n];
  name[at] = '\0';
  return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
}

// The visual of the box window. The root's own, so that the window's pixels
// are the desktop's (every bit of a 30-bit screen's); but under a
// compositor a 32-bit visual with alpha, all opaque, where there is one:
// compositors draw shadows around opaque override-redirect windows and
// leave windows with alpha as they are, and a shadow would change pixels
// outside the box.
static void box_choose_visual(Visual** visual, int* depth, Colormap* colormap) {
  const int screen = DefaultScreen(display);
  *visual = DefaultVisual(display, screen);
  *depth = screen_depth;
  *colormap = CopyFromParent;
  XVisualInfo info;
  if (!compositor_running() || !XMatchVisualInfo(display, screen, 32, TrueColor, &info)) return;
  // Only the usual layout: alpha above red, green, blue of 8 bits each.
  if (info.red_mask != 0xFF0000u || info.green_mask != 0xFF00u || info.blue_mask != 0xFFu) return;
  *visual = info.visual;
  *depth = 32;
  *colormap = XCreateColormap(display, root, info.visual, AllocNone);
}

// The window, its background pixmap and image, for a box of width x height.
static int box_prepare(int width, int height) {
  if (!box.window) {
    Visual* visual = nullptr;
    Colormap colormap = CopyFromParent;
    box_choose_visual(&visual, &box.depth, &colormap);
    box.visual = visual;
    box.opaque_alpha = box.depth == 32 && screen_depth != 32;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.save_under = False;
    attributes.event_mask = 0;
    attributes.colormap = colormap;
    unsigned long mask = CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWSaveUnder | CWEventMask;
    if (colormap != CopyFromParent) mask |= CWColormap;
    x_error_seen = 0;
    box.window = XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, box.depth, InputOutput,
                               visual, mask, &attributes);
    if (!box.window) return 0;
    // No input region at all: the pointer sees through the box.
    if (shape_input) XShapeCombineRectangles(display, box.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    box_describe_window();
    box.gc = XCreateGC(display, box.window, 0, nullptr);
  }
  if (box.width == width && box.height == height && box.image) return 1;
  box_free_pixels();
  XImage* image = XCreateImage(display, box.visual, unsigned(box.depth), ZPixmap, 0, nullptr, unsigned(width),
                               unsigned(height), 32, 0);
  if (!image) return 0;
  image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(height), 1));
  if (!image->data) {
    XDestroyImage(image);
    return 0;
  }
  box.image = image;
  box.pixmap = XCreatePixmap(display, box.window, unsigned(width), unsigned(height), unsigned(box.depth));
  XSetWindowBackgroundPixmap(display, box.window, box.pixmap);
  box.width = width;
  box.height = height;
  return 1;
}

// Fills the image from packed rows. A pixel the box leaves as the desktop
// was gets the desktop's own pixel, every bit of it; the others are built
// from their 8-bit channels (repeated into the low bits of wider ones).
static void box_fill_image(PlatformRect rect, const uint8_t* rows, int pitch) {
  XImage* image = box.image;
  const int width = box.width, height = box.height;
  if (blue_green_red_32(image)) {
    for (int y = 0; y < height; y++) {
      const uint8_t* from = rows + size_t(y) * size_t(pitch);
      uint8_t* to = reinterpret_cast<uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
      for (int x = 0; x < width; x++, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = box.opaque_alpha ? 0xFF : 0;
      }
    }
    return;
  }
  // The desktop's own pixels fit only a window of the root's visual.
  const unsigned long alpha = box.opaque_alpha ? 0xFF000000u : 0;
  const bool remembered = box.visual == DefaultVisual(display, DefaultScreen(display)) && desktop.pixels &&
                          same_rect(desktop.rect, rect);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t* p = rows + size_t(y) * size_t(pitch) + size_t(x) * 3;
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (remembered && std::memcmp(p, desktop.bgr + i * 3, 3) == 0) {
        XPutPixel(image, x, y, desktop.pixels[i]);
        continue;
      }
      XPutPixel(image, x, y,
                alpha | channel_put(p[2], image->red_mask) | channel_put(p[1], image->green_mask) |
                    channel_put(p[0], image->blue_mask));
    }
}

int x11_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  if (!display) return 0;
  if (!on_screen(rect) || screen_bits < 24) {
    x11_box_hide();
    return 0;
  }
  // A box on screen is drawn again once a refresh, not as fast as the CPU
  // goes.
  wait_refresh_since(box.last_show_ns);
  take_events();
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (!box_prepare(width, height)) {
    x11_box_hide();
    return 0;
  }
  box_fill_image(rect, rows, pitch);
  x_error_seen = 0;
  XPutImage(display, box.pixmap, box.gc, box.image, 0, 0, 0, 0, unsigned(width), unsigned(height));
  if (!box.mapped || !same_rect(rect, box.rect))
    XMoveResizeWindow(display, box.window, rect.left, rect.top, unsigned(width), unsigned(height));
  if (!box.mapped) {
    XSelectInput(display, root, ROOT_EVENTS_WHILE_SHOWN);
    // Mapping paints the background, which is the box already.
    XMapRaised(display, box.window);
  } else {
    XClearWindow(display, box.window);
    if (box.covered) XRaiseWindow(display, box.window);
  }
  box.mapped = 1;
  box.covered = 0;
  box.rect = rect;
  // Waits until the server has done it: the box is on screen when the pass
  // ends, and a slow server holds the loop back instead of a queue.
  XSync(display, False);
  box.last_show_ns = monotonic_ns();
  if (x_error_seen) {
    x11_box_hide();
    return 0;
  }
  return 1;
}

void x11_box_hide() {
  if (!display || !box.mapped) return;
  XUnmapWindow(display, box.window);
  XSelectInput(display, root, ROOT_EVENTS);
  XSync(display, False);
  box.mapped = 0;
  box.covered = 0;
  box.hidden_rect = box.rect;
  box.last_hide_ns = monotonic_ns();
}

void x11_work_area(PlatformRect* out) {
  if (!display) {
    *out = PlatformRect{0, 0, 0, 0};
    return;
  }
  if (work_area_stale) {
    cached_work_area = read_work_area();
    work_area_stale = 0;
  }
  *out = cached_work_area;
}


void x11_pointer_position(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (!display) return;
  if (!answer_ready || monotonic_ms() - last_query_ms > ANSWER_KEPT_MS) {
    // Input that came before this query is answered by it; a wait counts
    // only what comes after.
    older_query_serial = previous_query_serial;
    previous_query_serial = query_serial;
    query_serial = NextRequest(display);
    input_before_previous_query = input_before_query;
    input_before_query = input_unanswered;
    input_unanswered = 0;
    ask_pointer();
  }
  answer_ready = 0;
  *x = pointer_x;
  *y = pointer_y;
}

int x11_key_down(PlatformKey key) {
  if (!display) return 0;
  if (key == PLATFORM_KEY_LEFT_BUTTON || key == PLATFORM_KEY_RIGHT_BUTTON) {
    Window root_back, child;
    int root_x, root_y, win_x, win_y;
    unsigned mask = 0;
    if (!XQueryPointer(display, root, &root_back, &child, &root_x, &root_y, &win_x, &win_y, &mask)) mask = pointer_mask;
    return (mask & (key == PLATFORM_KEY_LEFT_BUTTON ? Button1Mask : Button3Mask)) != 0;
  }
  if (key == PLATFORM_KEY_S) {
    const KeyCode code = XKeysymToKeycode(display, XK_s);
    if (code == 0) return 0;
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
  }
  return 0;
}

// --- the message box -------------------------------------------------------------------

void x11_message_box(const char* title, const char* text) {
  if (!title) title = "";
  if (!text) text = "";
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
  if (!display) return;

  const int screen = DefaultScreen(display);
  XFontStruct* font = XLoadQueryFont(display, "fixed");
  const int ascent = font ? font->ascent : 10;
  const int line_height = font ? font->ascent + font->descent : 13;
  auto text_width = [&](const char* s, int n) { return font ? XTextWidth(font, s, n) : n * 6; };

  // The text's lines, at line feeds.
  int lines = 1, widest = 0;
  for (const char* s = text;;) {
    const char* end = std::strchr(s, '\n');
    const int n = end ? int(end - s) : int(std::strlen(s));
    const int w = text_width(s, n);
    if (w > widest) widest = w;
    if (!end) break;
    lines++;
    s = end + 1;
  }
  const int pad = 16, button_w = 80, button_h = line_height + 10;
  int win_w = widest + 2 * pad;
  if (win_w < button_w + 2 * pad) win_w = button_w + 2 * pad;
  const int win_h = pad + lines * line_height + pad + button_h + pad;
  const int win_x = (screen_width - win_w) / 2 > 0 ? (screen_width - win_w) / 2 : 0;
  const int win_y = (screen_height - win_h) / 2 > 0 ? (screen_height - win_h) / 2 : 0;
  const unsigned long black = BlackPixel(display, screen), white = WhitePixel(display, screen);

  Window window = XCreateSimpleWindow(display, root, win_x, win_y, unsigned(win_w), unsigned(win_h), 1, black, white);
  XStoreName(display, window, title);
  XClassHint class_hint;
  char res_name[] = "vantelo", res_class[] = "Vantelo";
  class_hint.res_name = res_name;
  class_hint.res_class = res_class;
  XSetClassHint(display, window, &class_hint);
  Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &wm_delete, 1);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
  XSizeHints size{};
  size.flags = PPosition | PMinSize | PMaxSize;
  size.x = win_x;
  size.y = win_y;
  size.min_width = size.max_width = win_w;
  size.min_height = size.max_height = win_h;
  XSetWMNormalHints(display, window, &size);
  XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  GC gc = XCreateGC(display, window, 0, nullptr);
  if (font) XSetFont(display, gc, font->fid);
  XMapRaised(display, window);

  const int bx = (win_w - button_w) / 2, by = win_h - pad - button_h;
  bool pressed_on_button = false, done = false;
  while (!done) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.xany.window != window) continue;  // root events: the facts are read again below
    switch (event.type) {
      case MapNotify:
        // Keys go to the box even without a window manager to give it focus.
        x_error_seen = 0;
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        break;
      case Expose: {
        if (event.xexpose.count != 0) break;
        XClearWindow(display, window);
        XSetForeground(display, gc, black);
        int y = pad + ascent;
        for (const char* s = text;; y += line_height) {
          const char* end = std::strchr(s, '\n');
          const int n = end ? int(end - s) : int(std::strlen(s));
          XDrawString(display, window, gc, pad, y, s, n);
          if (!end) break;
          s = end + 1;
        }
        XDrawRectangle(display, window, gc, bx, by, unsigned(button_w), unsigned(button_h));
        const int ok_w = text_width("OK", 2);
        XDrawString(display, window, gc, bx + (button_w - ok_w) / 2, by + (button_h - line_height) / 2 + ascent, "OK", 2);
        break;
      }
      case KeyPress: {
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape) done = true;
        break;
      }
      case ButtonPress:
        pressed_on_button = event.xbutton.button == Button1 && event.xbutton.x >= bx &&
                            event.xbutton.x < bx + button_w && event.xbutton.y >= by && event.xbutton.y < by + button_h;
        break;
      case ButtonRelease:
        if (pressed_on_button && event.xbutton.x >= bx && event.xbutton.x < bx + button_w && event.xbutton.y >= by &&
            event.xbutton.y < by + button_h)
          done = true;
        pressed_on_button = false;
        break;
      case ClientMessage:
        if (Atom(event.xclient.data.l[0]) == wm_delete) done = true;
        break;
      case DestroyNotify:
        done = true;
        break;
      default:
        break;
    }
  }
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  if (font) XFreeFont(display, font);
  XSync(display, False);
  read_screen_size();
  read_refresh_period();
  work_area_stale = 1;
}

// --- the desktop's scale -------------------------------------------------------------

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
  if (display) {
    // Cleared before the read, so that a change noted while it is under
    // way is read at the next call.
    take_events();
    if (scale_stale) {
      scale_stale = 0;
      cached_scale_percent = scale_from_resources(display);
    }
    return cached_scale_percent;
  }
  Display* own = XOpenDisplay(nullptr);
  if (!own) return 0;
  const int percent = scale_from_resources(own);
  XCloseDisplay(own);
  return percent;
}
