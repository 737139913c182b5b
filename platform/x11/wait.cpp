// The pointer, the keys, and waiting for input on an X server (see x11.h).
//
// Three ways to wait, chosen once at x11_display_open: the server waits on
// its idle counters (wait_server.cpp); else the connection is watched for
// XInput 2 raw motion (below); else the wait only sleeps. The pointer
// query is the one round trip of a pass; the raw-motion wait sorts input
// by the queries it came between.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XI2proto.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/x11/x11.h"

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

// --- raw motion ---------------------------------------------------------------------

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
  Display* dpy = x11.display;  // the request macros name it so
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
  Display* dpy = x11.display;
  LockDisplay(dpy);
  xXISelectEventsReq* request;
  GetReq(XISelectEvents, request);
  request->reqType = uint8_t(xi_opcode);
  request->ReqType = X_XISelectEvents;
  request->win = uint32_t(x11.root);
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

static void raw_motion_select() {
  int event_base = 0, error_base = 0;
  if (!XQueryExtension(x11.display, "XInputExtension", &xi_opcode, &event_base, &error_base)) {
    xi_opcode = -1;
    return;
  }
  XESetWireToEventCookie(x11.display, xi_opcode, note_raw_event);
  if (!xi_query_version()) {
    xi_opcode = -1;
    return;
  }
  xi_select_raw_motion();
}

// An answer of the wait's own query (x11.answer_ready) older than the
// loop's poll period is not taken (its caller was busy elsewhere
// meanwhile): the pointer is asked for again.
static const uint64_t ANSWER_KEPT_MS = 100;
// The buttons of a pointer query younger than this stand for the buttons
// now: the pass that made it asks for them a moment later.
static const uint64_t BUTTONS_KEPT_MS = 20;

// The wait method chosen at x11_display_open.
static int wait_method = X11_WAIT_POLL;

void x11_wait_choose() {
  // VANTELO_X11_WAIT=xinput or =poll chooses a plainer method, to compare.
  const char* method = std::getenv("VANTELO_X11_WAIT");
  const int plainer = method && (std::strcmp(method, "xinput") == 0 || std::strcmp(method, "poll") == 0);
  wait_method = X11_WAIT_POLL;
  if (!plainer && x11_idle_counters_find()) {
    wait_method = X11_WAIT_IDLE_COUNTER;
  } else if (!(method && std::strcmp(method, "poll") == 0)) {
    raw_motion_select();
    if (xi_opcode >= 0) wait_method = X11_WAIT_RAW_MOTION;
  }
}

// The pointer and its buttons as the latest pointer query found them.
static int pointer_x = 0;
static int pointer_y = 0;
static unsigned pointer_mask = 0;

// Keeps a pointer query's answer. 1 when the pointer or a button differs
// from the answer before.
int x11_note_pointer(int x, int y, unsigned mask) {
  x11.last_query_ms = platform_monotonic_ms();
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
  XQueryPointer(x11.display, x11.root, &root_back, &child, &x, &y, &win_x, &win_y, &mask);
  return x11_note_pointer(x, y, mask);
}

int x11_wait_method() { return x11.display ? wait_method : X11_WAIT_POLL; }

int x11_wait_sees_input() { return x11_wait_method() != X11_WAIT_POLL; }

// With the idle counters the server waits (wait_server.cpp). Otherwise this rests,
// then blocks on the connection until raw input or the due time. Every
// service ends by reading a reply (or a sync), which leaves no request
// unsent and reads what came before it (raw input is sorted as it is read):
// so anything new is on the socket, and poll sees it.
int x11_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  if (rest_ms > due_in_ms) rest_ms = due_in_ms;
  x11.answer_ready = 0;
  if (x11_wait_method() == X11_WAIT_IDLE_COUNTER) return x11_idle_counter_wait(rest_ms, due_in_ms);
  if (rest_ms > 0) platform_sleep_ns(uint64_t(rest_ms) * 1000000u);
  due_in_ms -= rest_ms;
  if (!x11_wait_sees_input()) {
    platform_sleep_ns(uint64_t(due_in_ms) * 1000000u);
    return 0;
  }
  x11_take_events();
  if (input_unanswered || (input_before_query && input_before_previous_query)) return 1;
  const uint64_t deadline = platform_monotonic_ns() + uint64_t(due_in_ms) * 1000000u;
  pollfd watch{};
  watch.fd = ConnectionNumber(x11.display);
  watch.events = POLLIN;
  for (;;) {
    const uint64_t now = platform_monotonic_ns();
    if (now >= deadline) return 0;
    const uint64_t left_ms = (deadline - now + 999999u) / 1000000u;
    const int ready = poll(&watch, 1, int(left_ms > 60000u ? 60000u : left_ms));
    if (ready < 0 && errno != EINTR) {
      platform_sleep_ns(deadline - now);
      return 0;
    }
    if (ready > 0) {
      if (input_before_query) return 1;
      // Other events wait in the queue for x11_take_events' next look.
      XEventsQueued(x11.display, QueuedAfterReading);
      x11_take_events();
      if (input_unanswered) return 1;
    }
  }
}

void x11_pointer_for_pass(int* x, int* y) {
  if (!x11.answer_ready || platform_monotonic_ms() - x11.last_query_ms > ANSWER_KEPT_MS) {
    // Input that came before this query is answered by it; a wait counts
    // only what comes after.
    older_query_serial = previous_query_serial;
    previous_query_serial = query_serial;
    query_serial = NextRequest(x11.display);
    input_before_previous_query = input_before_query;
    input_before_query = input_unanswered;
    input_unanswered = 0;
    ask_pointer();
    x11.answer_ready = 1;
  }
  *x = pointer_x;
  *y = pointer_y;
}

void x11_pointer_position(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (!x11.display) return;
  x11_pointer_for_pass(x, y);
  x11.answer_ready = 0;
  x11_pointer_keep_to_monitor(x, y);
}

int x11_key_down(PlatformKey key) {
  if (!x11.display) return 0;
  if (key == PLATFORM_KEY_LEFT_BUTTON || key == PLATFORM_KEY_RIGHT_BUTTON) {
    // The buttons came with the pointer query of this pass (its own or the
    // wait's, which it took); an older answer is asked for again.
    unsigned mask = pointer_mask;
    if (platform_monotonic_ms() - x11.last_query_ms > BUTTONS_KEPT_MS) {
      Window root_back, child;
      int root_x, root_y, win_x, win_y;
      if (!XQueryPointer(x11.display, x11.root, &root_back, &child, &root_x, &root_y, &win_x, &win_y, &mask))
        mask = pointer_mask;
    }
    return (mask & (key == PLATFORM_KEY_LEFT_BUTTON ? Button1Mask : Button3Mask)) != 0;
  }
  if (key == PLATFORM_KEY_S) {
    const KeyCode code = XKeysymToKeycode(x11.display, XK_s);
    if (code == 0) return 0;
    char keys[32];
    XQueryKeymap(x11.display, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
  }
  return 0;
}
