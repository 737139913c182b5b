// Waiting for the pointer in the X server, on the SYNC extension's idle
// counters (see x11.h; wait.cpp chooses this wait where the server has them).
//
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
// second; while the pointer keeps moving, looks send no second latch at all
// (nothing to kick on every look). A latch that would end a wait early or
// too late is kicked: each
// latch also ends when a counter of ours (set through the main connection)
// reaches its number, and the query behind it is then answered at once.
//
// Nobody tells the wait when the one after it will be due: that is learned
// from the due times the waits are given. A caller's waits with nothing
// happening are due a fixed period apart (the popup's settings checks), so
// the time from the end of a wait that lasted to its due time to the due
// time of the wait after it is the period, and the wait after a wait that
// lasts to its due time is taken to be due a period on. A wait due at once
// (a look) teaches nothing. Until a period is seen, a wait's own length
// stands for it. A wrong guess costs one kick, nothing more.
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backend_common.h"
#include "platform/x11/x11.h"

static XSyncCounter pointer_idle = None;
static XSyncCounter server_time = None;
static xcb_connection_t* waiter = nullptr;
enum { LATCH_SAME_DUE = 0, LATCH_NEXT_DUE = 1, LATCH_COUNT = 2, LATCH_NONE = -1 };
static XSyncCounter latch_kick[LATCH_COUNT] = {None, None};
static int64_t latch_number[LATCH_COUNT] = {0, 0};  // of the latest latch sent
static int64_t latch_end_at[LATCH_COUNT] = {0, 0};  // server time it ends at without input
static int latch_sent[LATCH_COUNT] = {0, 0};       // the latest look sent it (and it may still hold)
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
  if (!XSyncQueryCounter(x11.display, server_time, &value)) return 0;
  last_clock_read_ms = platform_monotonic_ms();
  const int64_t server_ms = sync_value(value);
  server_clock_offset_ms = server_ms - int64_t(last_clock_read_ms);
  if (server_ms >= CLOCK_32_BITS) server_clock_wide = 1;
  return 1;
}

// Opens the waiter and makes the latches' kick counters (on the main
// connection, which sets them).
static int open_waiter() {
  waiter = xcb_connect(DisplayString(x11.display), nullptr);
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
    latch_kick[i] = XSyncCreateCounter(x11.display, zero);
    latch_number[i] = 0;
  }
  live_latch = LATCH_NONE;
  // The counters exist before the waiter names them.
  XSync(x11.display, False);
  return 1;
}

// The core pointer is device 2 in every X.Org server (0 and 1 stand for all
// devices and all master devices; the core pointer is made first). A server
// without per-device idle times has only the idle time of every device,
// keyboards included.
int x11_idle_counters_find() {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(x11.display, &event_base, &error_base) || !XSyncInitialize(x11.display, &major, &minor))
    return 0;
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(x11.display, &count);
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
// passes at once when the server comes to it. A latch the latest look did
// not send needs no kick.
static void pass_over_from(int latch) {
  for (int i = latch; i < LATCH_COUNT; i++) {
    if (!latch_sent[i]) continue;
    latch_sent[i] = 0;
    XSyncValue value;
    XSyncIntsToValue(&value, unsigned(uint64_t(latch_number[i]) & 0xFFFFFFFFu), int(latch_number[i] >> 32));
    XSyncSetCounter(x11.display, latch_kick[i], value);
  }
}

// One look on the waiter: after the rest (if any), a pointer query, then the
// latches: the first, and the second unless `next_due_at` is 0. Returns when
// the query is answered: 1 when the pointer or a button changed.
static int look(uint64_t rest_until_ms, int64_t same_due_at, int64_t next_due_at) {
  if (rest_until_ms) {
    const xcb_sync_waitcondition_t rest = condition(server_time, 0, server_time_at(rest_until_ms));
    xcb_sync_await(waiter, 1, &rest);
  }
  const xcb_query_pointer_cookie_t query = xcb_query_pointer(waiter, xcb_window_t(x11.root));
  const int64_t ends_at[LATCH_COUNT] = {same_due_at, next_due_at};
  for (int i = 0; i < LATCH_COUNT; i++) {
    latch_sent[i] = i == LATCH_SAME_DUE || next_due_at != 0;
    if (!latch_sent[i]) continue;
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
  XFlush(x11.display);
  xcb_query_pointer_reply_t* answer = xcb_query_pointer_reply(waiter, query, nullptr);
  if (!answer) {
    x11_display_lost(x11.display);
    return 0;
  }
  const int changed = x11_note_pointer(answer->root_x, answer->root_y, answer->mask);
  std::free(answer);
  // Errors come as events; nothing else is selected on the waiter.
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(waiter)) std::free(event);
  return changed;
}

// When the latest wait that lasted to its due time ended (0 after a wait
// that input ended), and the period learned (0 before one is seen).
static uint64_t due_end_ms = 0;
static uint32_t period_ms = 0;
// When the latest wait that input ended ended (0 after one that lasted to
// its due time): the pointer is moving.
static uint64_t input_end_ms = 0;

// How long after this wait's due time the next will be due, should this one
// last to it.
static uint32_t next_due_after(uint64_t now, uint32_t due_in_ms) {
  if (due_end_ms && due_in_ms > 0) {
    const uint64_t period = now + due_in_ms - due_end_ms;
    period_ms = period > UINT32_MAX ? UINT32_MAX : uint32_t(period);
  }
  return period_ms ? period_ms : due_in_ms;
}

int x11_idle_counter_wait(uint32_t rest_ms, uint32_t due_in_ms) {
  uint64_t now = platform_monotonic_ms();
  const uint32_t then_ms = next_due_after(now, due_in_ms);
  due_end_ms = 0;
  // While the pointer moves, the caller rests between looks, and a wait
  // that lasts to its due time is rare: the looks then set up no second
  // latch, which would have to be kicked on every look. Should such a wait
  // last to its due time after all, the wait after it begins with a look
  // no latch holds: one reply more.
  const int moving = input_end_ms != 0;
  // The rest the caller keeps between looks at a moving pointer, as it
  // counts it: from the end of the wait before.
  const uint64_t rest_span = rest_ms && moving && now >= input_end_ms ? rest_ms + (now - input_end_ms) : rest_ms;
  input_end_ms = 0;
  if (now - last_clock_read_ms >= CLOCK_READ_EVERY_MS) {
    read_server_time();
    now = platform_monotonic_ms();
  }
  const uint64_t due_ms = now + due_in_ms;
  int64_t due_at = server_time_at(due_ms);
  if (!server_clock_wide &&
      (server_time_at(now) < 0 || due_at + int64_t(then_ms) + LATCH_LATE_MS > CLOCK_32_BITS - CLOCK_WRAP_MARGIN_MS)) {
    const uint32_t nap = due_in_ms < WRAP_NAP_MS ? due_in_ms : WRAP_NAP_MS;
    platform_sleep_ns(uint64_t(nap) * 1000000u);
    read_server_time();
    // The latches may end at a time that will not come: passed over.
    pass_over_from(0);
    XFlush(x11.display);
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
                   moving ? 0 : due_at + int64_t(then_ms) + NEXT_DUE_MARGIN_MS);
    const int due = held ? x11.last_query_ms >= end_ms : due_at_once;
    live_latch = !due ? LATCH_SAME_DUE : latch_sent[LATCH_NEXT_DUE] ? LATCH_NEXT_DUE : LATCH_NONE;
    if (changed || due || x11.last_query_ms >= due_ms) break;
    now = platform_monotonic_ms();
    if (!held) {
      held = 1;
      rest_ms = 0;
      continue;
    }
    // Woken for input that changed nothing: input the query before had seen
    // (it came within the slack before it), a click, a pointer moved back
    // to where it was. The next look comes after a rest: the caller's, where
    // it rests between looks at a moving pointer (a pointer moving to and
    // fro that is where it was at a look is looked at no more often than
    // one that moves on); else the slack (a pointer that stopped is then
    // waited for at once), or the far rest where such wakes keep coming.
    const int kept_coming = unchanged_at && now - unchanged_at <= MOVING_REST_MS + 2 * slack;
    unchanged_at = now;
    if (rest_span > slack) rest_ms = uint32_t(rest_span > MOVING_REST_MS ? MOVING_REST_MS : rest_span);
    else rest_ms = kept_coming ? MOVING_REST_MS : uint32_t(slack);
    if (now + rest_ms > due_ms) rest_ms = uint32_t(due_ms > now ? due_ms - now : 0);
  }
  // What the server sent the main connection during the wait (a changed
  // work area or scale, a window over the box) is read and marked now, for
  // the pass after it: the pass may make no round trip there to bring it in.
  XEventsQueued(x11.display, QueuedAfterReading);
  x11_take_events();
  x11.answer_ready = 1;
  if (changed) input_end_ms = platform_monotonic_ms();
  else due_end_ms = platform_monotonic_ms();
  return changed;
}
