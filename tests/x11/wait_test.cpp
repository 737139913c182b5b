// The X11 backend's wait for input, on the X server in DISPLAY (wait_test.sh
// starts an Xvfb for it), with the method the backend chose: the server's
// idle counters, or XInput 2 raw motion where VANTELO_X11_WAIT=xinput (CTest
// runs the program both ways). A second connection moves the pointer through
// XTest, as a mouse does, or warps it, between the backend's pointer query
// and its wait; the wait must end at once exactly when device input came
// after the query. A third pair of connections records the requests the
// backend makes (the RECORD extension), to show what a pass costs the
// server.
// GoogleTest before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/backend_x11.h"

namespace {

using Clock = std::chrono::steady_clock;

Display* mover = nullptr;

// The backend's requests, by major opcode (and for the SYNC extension's,
// SYNC_REQUEST), while recording. The context
// takes the clients that connect after it is made: the backend's only.
Display* record_control = nullptr;
Display* record_data = nullptr;
XRecordContext record_context = 0;
std::vector<int> recorded;
int sync_opcode = -1;
const int SYNC_REQUEST = 1000;

void note_request(XPointer, XRecordInterceptData* data) {
  if (data->category == XRecordFromClient && data->data)
    recorded.push_back(data->data[0] == sync_opcode ? SYNC_REQUEST : data->data[0]);
  XRecordFreeData(data);
}

void record_prepare() {
  record_control = XOpenDisplay(nullptr);
  record_data = XOpenDisplay(nullptr);
  ASSERT_NE(record_control, nullptr);
  ASSERT_NE(record_data, nullptr);
  int major = 0, minor = 0;
  ASSERT_TRUE(XRecordQueryVersion(record_control, &major, &minor)) << "the server has no RECORD extension";
  XRecordRange* range = XRecordAllocRange();
  range->core_requests.first = 1;
  range->core_requests.last = 127;
  range->ext_requests.ext_major.first = 128;
  range->ext_requests.ext_major.last = 255;
  range->ext_requests.ext_minor.first = 0;
  range->ext_requests.ext_minor.last = 65535;
  XRecordClientSpec clients = XRecordFutureClients;
  record_context = XRecordCreateContext(record_control, 0, &clients, 1, &range, 1);
  XFree(range);
  ASSERT_NE(record_context, 0u);
  XSync(record_control, False);
  ASSERT_TRUE(XRecordEnableContextAsync(record_data, record_context, note_request, nullptr));
}

// Reads what was recorded until the data connection has been quiet a
// while (the server sends it as it goes, after each request it records).
void record_drain() {
  XSync(record_control, False);
  pollfd watch{ConnectionNumber(record_data), POLLIN, 0};
  do XRecordProcessReplies(record_data);
  while (poll(&watch, 1, 200) > 0);
  XRecordProcessReplies(record_data);
}

// The requests other than the SYNC extension's.
std::vector<int> without_sync(std::vector<int> requests) {
  std::vector<int> kept;
  for (int request : requests)
    if (request != SYNC_REQUEST) kept.push_back(request);
  return kept;
}

// The requests the backend made while `step` ran.
std::vector<int> requests_during(void (*step)()) {
  record_drain();
  recorded.clear();
  step();
  record_drain();
  return recorded;
}

void set_resources(const char* text) {
  Window root = DefaultRootWindow(mover);
  if (text)
    XChangeProperty(mover, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
  else
    XDeleteProperty(mover, root, XA_RESOURCE_MANAGER);
  XSync(mover, False);
}

void device_step() {
  XTestFakeRelativeMotionEvent(mover, 1, 0, CurrentTime);
  XSync(mover, False);
}

void warp() {
  XWarpPointer(mover, None, DefaultRootWindow(mover), 0, 0, 0, 0, 100, 120);
  XSync(mover, False);
}

void button_down() {
  XTestFakeButtonEvent(mover, 2, True, CurrentTime);
  XSync(mover, False);
}

void button_up() {
  XTestFakeButtonEvent(mover, 2, False, CurrentTime);
  XSync(mover, False);
}

void button_click() {
  button_down();
  button_up();
}

void key_stroke() {
  const KeyCode code = XKeysymToKeycode(mover, XK_x);
  XTestFakeKeyEvent(mover, code, True, CurrentTime);
  XTestFakeKeyEvent(mover, code, False, CurrentTime);
  XSync(mover, False);
}

void milliseconds(int ms) { usleep(useconds_t(ms) * 1000u); }

// Long enough for input to be older than any slack a wait allows for.
void settle() { milliseconds(150); }
// Long enough for input to be older than the reach of the second latch
// behind a look that ended a wait at its due time.
void settle_beyond_reach() { milliseconds(2100); }

bool idle_counters() { return x11_wait_method() == X11_WAIT_IDLE_COUNTER; }

struct Timed {
  int woken;
  long long waited_ms;
};

Timed timed_wait(uint32_t rest_ms, uint32_t due_ms) {
  const auto start = Clock::now();
  const int woken = x11_wait_until_due(rest_ms, due_ms);
  return {woken, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()};
}

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The backend learns when the wait after one that lasts to its due time
// will be due from the due times it is given, as the loop gives them: a
// wait that lasts to its due time, then one due then_ms after it. This
// takes then_ms (less when input ends the second wait).
void teach_next_due(uint32_t then_ms) {
  x11_wait_until_due(0, 0);
  x11_wait_until_due(0, then_ms);
}

// A wait due at once: a look at the pointer (the answer is the next
// pointer_position call's), which with the idle counters also sets up the
// next wait, due then_ms later, as a wait that lasts to its due time does
// (once the backend has learned then_ms: teach_next_due). next_due is that
// time.
Clock::time_point next_due;
int look_ahead(uint32_t then_ms) {
  next_due = Clock::now() + std::chrono::milliseconds(then_ms);
  return x11_wait_until_due(0, 0);
}

// Milliseconds until next_due.
uint32_t until_next_due() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_due - Clock::now()).count();
  return left > 0 ? uint32_t(left) : 0;
}

long voluntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

class X11Wait : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mover = XOpenDisplay(nullptr);
    ASSERT_NE(mover, nullptr) << "no X server in DISPLAY";
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XQueryExtension(mover, "SYNC", &sync_opcode, &event_base, &error_base));
    record_prepare();
    ASSERT_TRUE(x11_display_open());
    ASSERT_TRUE(XTestQueryExtension(mover, &event_base, &error_base, &major, &minor));
  }
  static void TearDownTestSuite() {
    if (record_context) {
      XRecordDisableContext(record_control, record_context);
      XRecordFreeContext(record_control, record_context);
      XSync(record_control, False);
    }
    if (record_data) XCloseDisplay(record_data);
    if (record_control) XCloseDisplay(record_control);
    if (mover) XCloseDisplay(mover);
    mover = record_data = record_control = nullptr;
    record_context = 0;
  }
};

TEST_F(X11Wait, TheMethodIsTheBestTheServerHasUnlessAPlainerOneIsAskedFor) {
  const char* asked = std::getenv("VANTELO_X11_WAIT");
  const bool xinput = asked && std::strcmp(asked, "xinput") == 0;
  EXPECT_EQ(x11_wait_method(), xinput ? X11_WAIT_RAW_MOTION : X11_WAIT_IDLE_COUNTER);
  EXPECT_EQ(x11_wait_sees_input(), 1);
}

// After a quiet spell, motion wakes a wait; the query after it sees where
// the pointer went; with nothing new, the wait after a rest sleeps until it
// is due.
TEST_F(X11Wait, MotionWakesTheQuerySeesItThenTheWaitSleeps) {
  settle();
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  device_step();
  const Timed moved = timed_wait(0, 2000);
  EXPECT_EQ(moved.woken, 1);
  EXPECT_LT(moved.waited_ms, 1000);
  int x2 = 0, y2 = 0;
  x11_pointer_position(&x2, &y2);
  EXPECT_EQ(x2, x + 1);
  EXPECT_EQ(y2, y);
  const Timed still = timed_wait(100, 300);
  EXPECT_EQ(still.woken, 0);
  EXPECT_GE(still.waited_ms, 300);
}

// Input during the rest ends the wait at the rest's end, not before.
TEST_F(X11Wait, InputDuringTheRestEndsTheWaitWhenTheRestEnds) {
  settle();
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  // The step comes 50 ms into the rest, from another thread's connection.
  std::thread mover_thread([] {
    milliseconds(50);
    Display* other = XOpenDisplay(nullptr);
    XTestFakeRelativeMotionEvent(other, 1, 0, CurrentTime);
    XSync(other, False);
    XCloseDisplay(other);
  });
  const Timed rested = timed_wait(200, 3000);
  mover_thread.join();
  EXPECT_EQ(rested.woken, 1);
  EXPECT_GE(rested.waited_ms, 200);
  EXPECT_LT(rested.waited_ms, 1500);
  int x2 = 0, y2 = 0;
  x11_pointer_position(&x2, &y2);
  EXPECT_EQ(x2, x + 1);
}

// A pointer warped by another program makes no device motion for XInput;
// X.Org's idle counter counts it as input. Either way the pass after the
// wait, at the due time at the latest, sees where it went.
TEST_F(X11Wait, AWarpedPointerIsSeenByTheDueTimeAtTheLatest) {
  settle();
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  XWarpPointer(mover, None, DefaultRootWindow(mover), 0, 0, 0, 0, 33, 44);
  XSync(mover, False);
  const Timed waited = timed_wait(0, 400);
  if (idle_counters()) {
    EXPECT_EQ(waited.woken, 1);
  }
  x11_pointer_position(&x, &y);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
}

// With the idle counters: pointer input after the latest look that leaves
// the pointer or its buttons changed ends the wait at once, however long ago
// that look was; input before it (however shortly), a click that left the
// buttons as they were, and keys do not. The look is a wait's, which sets up
// the next wait (the loop's pattern: the pass takes its answer).
TEST_F(X11Wait, IdleCounterWaitEndsForPointerInputAfterTheQuery) {
  if (!idle_counters()) GTEST_SKIP() << "the backend waits on raw motion here";
  struct Case {
    const char* name;
    void (*before_query)();
    void (*after_query)();
    bool settled;  // the input before the query long before it
    int gap_ms;    // between the input after the query and the wait
    int woken;
    int sleeps;    // at most: a wake for input that changed nothing costs two
  };
  const Case cases[] = {
      {"nothing", nullptr, nullptr, true, 0, 0, 1},
      {"device motion long before the query", device_step, nullptr, true, 0, 0, 1},
      {"device motion just before the query", device_step, nullptr, false, 0, 0, 3},
      {"a key after the query", nullptr, key_stroke, true, 0, 0, 1},
      {"a click after the query", nullptr, button_click, true, 0, 0, 3},
      {"device motion after the query", nullptr, device_step, true, 0, 1, 1},
      {"device motion after the query, the wait 300 ms later", nullptr, device_step, true, 300, 1, 1},
      {"a button held down after the query", nullptr, button_down, true, 0, 1, 1},
  };
  const uint32_t due_ms = 700;
  for (const Case& c : cases) {
    settle();
    teach_next_due(due_ms);
    if (c.before_query) c.before_query();
    if (c.settled) settle_beyond_reach();
    look_ahead(due_ms);
    const auto looked = Clock::now();
    if (c.after_query) c.after_query();
    milliseconds(c.gap_ms);
    const uint32_t left = uint32_t(due_ms - ms_since(looked));
    const long before = voluntary_switches();
    const Timed waited = timed_wait(0, left);
    const long sleeps = voluntary_switches() - before;
    button_up();
    EXPECT_EQ(waited.woken, c.woken) << c.name;
    EXPECT_LE(sleeps, c.sleeps) << c.name;
    if (c.woken) {
      EXPECT_LT(waited.waited_ms, left) << c.name;
    } else {
      EXPECT_GE(waited.waited_ms, left) << c.name;
    }
  }
}

// Input after the look, then the server busy with another client (here
// grabbed by it) before it takes up the wait's requests: the wait still
// ends as soon as the server comes back to it, not at its due time; after a
// wait's look (which set up the next wait) and after the pass's own query.
TEST_F(X11Wait, InputBeforeABusyServerTakesUpTheWaitIsNotMissed) {
  if (!idle_counters()) GTEST_SKIP() << "the backend waits on raw motion here";
  const uint32_t due_ms = 3000;
  for (const bool wait_looked : {true, false}) {
    settle();
    int x = 0, y = 0;
    if (wait_looked) {
      teach_next_due(due_ms);
      look_ahead(due_ms);
    } else {
      x11_pointer_position(&x, &y);
    }
    const auto looked = Clock::now();
    device_step();
    XGrabServer(mover);
    XSync(mover, False);
    std::thread release([] {
      milliseconds(300);
      XUngrabServer(mover);
      XSync(mover, False);
    });
    const Timed waited = timed_wait(0, uint32_t(due_ms - ms_since(looked)));
    release.join();
    EXPECT_EQ(waited.woken, 1) << (wait_looked ? "after a wait's look" : "after the pass's query");
    EXPECT_LT(waited.waited_ms, 1500) << (wait_looked ? "after a wait's look" : "after the pass's query");
  }
}

// A wait ended by input is followed by one due at the same time: that one
// still ends then, not at the time set up for the wait after a due time.
TEST_F(X11Wait, AfterAWakeByInputTheNextWaitEndsAtTheSameDueTime) {
  if (!idle_counters()) GTEST_SKIP() << "the backend waits on raw motion here";
  // Due well after the second latch's reach, so that it holds when taken up;
  // the lesson's quiet wait is longer than that reach too.
  teach_next_due(2600);
  look_ahead(2600);
  device_step();
  EXPECT_EQ(x11_wait_until_due(0, until_next_due()), 1);
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  const auto due = next_due;
  const Timed waited = timed_wait(0, until_next_due());
  EXPECT_EQ(waited.woken, 0);
  const long long late_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due).count();
  EXPECT_GE(late_ms, 0);
  // The latch set up for the due time after it would end 2.6 s later.
  EXPECT_LT(late_ms, 200);
}

// A pointer that keeps moving to and fro, back where it was at nearly every
// look, waited on as the popup's loop does (resting 100 ms after each wake
// by input): at most ten looks a second reach the loop, and about as many
// sleeps are spent on it.
TEST_F(X11Wait, APointerMovingToAndFroIsLookedAtTenTimesASecond) {
  settle();
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  std::atomic<bool> moving{true};
  std::thread jiggle([&moving] {
    Display* other = XOpenDisplay(nullptr);
    while (moving) {
      XTestFakeRelativeMotionEvent(other, 1, 0, CurrentTime);
      XTestFakeRelativeMotionEvent(other, -1, 0, CurrentTime);
      XSync(other, False);
      milliseconds(10);
    }
    XCloseDisplay(other);
  });
  const auto start = Clock::now();
  const long before = voluntary_switches();
  int looks = 0, woken = 0;
  for (;;) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (spent >= 2000) break;
    woken = x11_wait_until_due(woken ? 100 : 0, uint32_t(2000 - spent));
    if (woken) {
      looks++;
      x11_pointer_position(&x, &y);
    }
  }
  const long sleeps = voluntary_switches() - before;
  moving = false;
  jiggle.join();
  EXPECT_LE(looks, 22);
  EXPECT_LE(sleeps, 45);
}

// With the idle counters a quiet wait is one batch of requests sent at once
// (the awaits and the pointer query), one sleep and one reply, and the pass
// after it asks the server nothing: its pointer query is the wait's answer.
// Each wait is due when the one before set up its next for, and sets up the
// next 600 ms after it ends, as the loop's settings checks are.
int quiet_woken = -1;
void quiet_wait() {
  quiet_woken = x11_wait_until_due(0, until_next_due());
  next_due = Clock::now() + std::chrono::milliseconds(600);
}
void quiet_wait_after_a_rest() {
  x11_wait_until_due(100, until_next_due());
  next_due = Clock::now() + std::chrono::milliseconds(600);
}

void settings_check() {
  PlatformRect area;
  x11_desktop_scale_percent();
  x11_work_area(&area);
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
}

void quiet_wait_then_check() {
  quiet_wait();
  settings_check();
}

TEST_F(X11Wait, IdleCounterWaitIsOneRequestBatchAndOneSleep) {
  if (!idle_counters()) GTEST_SKIP() << "the backend waits on raw motion here";
  settings_check();
  settle_beyond_reach();
  teach_next_due(600);
  look_ahead(600);
  // The query and awaits (the rest, the latches behind the query; the
  // server takes some of them up when the next batch comes), nothing else.
  EXPECT_EQ(without_sync(requests_during(quiet_wait_then_check)), std::vector<int>{X_QueryPointer});
  EXPECT_EQ(without_sync(requests_during(quiet_wait_after_a_rest)), std::vector<int>{X_QueryPointer});
  const long before = voluntary_switches();
  quiet_wait();
  EXPECT_EQ(voluntary_switches() - before, 1);
}

// With raw motion: where the raw motion event stands when the wait begins:
// still on the socket, or already read because a later reply (the keymap
// query of the S key) was read after it and the queue was then taken for
// the screen's events (screen_describe), which must not lose it. Motion
// before the query, read along with its reply or after it, is answered;
// motion before each of the last two queries means the pointer keeps
// moving, and the wait ends at once for the next query to read what came
// meanwhile. Each case starts with a query after whatever the case before
// it did.
TEST_F(X11Wait, RawMotionWaitEndsAtOnceOnlyForDeviceMotionAfterThePointerQueryOrKeptUp) {
  if (x11_wait_method() != X11_WAIT_RAW_MOTION) GTEST_SKIP() << "the backend waits on the idle counters here";
  struct Case {
    const char* name;
    void (*before_previous_query)();
    void (*before_query)();
    void (*after_query)();
    bool reply_and_queue_taken;
    int woken;
  };
  const Case cases[] = {
      {"nothing", nullptr, nullptr, nullptr, false, 0},
      {"nothing, a reply read", nullptr, nullptr, nullptr, true, 0},
      {"a warp after the query", nullptr, nullptr, warp, false, 0},
      {"device motion before the query", nullptr, device_step, nullptr, false, 0},
      {"device motion before the query, a reply read", nullptr, device_step, nullptr, true, 0},
      {"device motion before the previous query only", device_step, nullptr, nullptr, false, 0},
      {"device motion before each of the last two queries", device_step, device_step, nullptr, false, 1},
      {"device motion before each of the last two queries, a reply read", device_step, device_step, nullptr, true,
       1},
      {"device motion after the query", nullptr, nullptr, device_step, false, 1},
      {"device motion after the query, a reply read", nullptr, nullptr, device_step, true, 1},
      {"device motion before and after the query", nullptr, device_step, device_step, false, 1},
  };
  const uint32_t due_ms = 400;
  int x = 0, y = 0;
  for (const Case& c : cases) {
    x11_pointer_position(&x, &y);
    if (c.before_previous_query) c.before_previous_query();
    x11_pointer_position(&x, &y);
    if (c.before_query) c.before_query();
    x11_pointer_position(&x, &y);
    if (c.after_query) c.after_query();
    if (c.reply_and_queue_taken) {
      x11_key_down(PLATFORM_KEY_S);
      PlatformScreen screen;
      ASSERT_EQ(x11_screen_describe(&screen), 1) << c.name;
    }
    const Timed waited = timed_wait(0, due_ms);
    EXPECT_EQ(waited.woken, c.woken) << c.name;
    if (c.woken) {
      EXPECT_LT(waited.waited_ms, due_ms) << c.name;
    } else {
      EXPECT_GE(waited.waited_ms, due_ms) << c.name;
    }
  }
}

// What a pass with nothing shown asks at a settings check: the desktop's
// scale, the work area, the pointer. Only the pointer query may reach the
// server (and none after an idle-counter wait, whose answer it takes); the
// scale is read again only once RESOURCE_MANAGER changed (the change is
// seen after the next reply, here the wait's), and then once.
TEST_F(X11Wait, ASettingsCheckWithNothingChangedMakesOnlyThePointerQuery) {
  set_resources(nullptr);
  settings_check();
  const std::vector<int> query = {X_QueryPointer};
  EXPECT_EQ(requests_during(settings_check), query);
  EXPECT_EQ(x11_desktop_scale_percent(), 0);

  teach_next_due(600);
  set_resources("Xft.antialias:\t1\nXft.dpi:\t192\n");
  settle_beyond_reach();
  look_ahead(600);
  // A property change is not input; the notice comes in before the wait's
  // answer, which the check after it takes.
  const std::vector<int> wait_read_then_query =
      idle_counters() ? std::vector<int>{X_QueryPointer, X_GetProperty} : std::vector<int>{X_GetProperty, X_QueryPointer};
  EXPECT_EQ(without_sync(requests_during(quiet_wait_then_check)), wait_read_then_query);
  EXPECT_EQ(quiet_woken, 0);
  EXPECT_EQ(x11_desktop_scale_percent(), 200);
  EXPECT_EQ(requests_during(settings_check), query);

  set_resources(nullptr);
  x11_wait_until_due(0, 200);
  EXPECT_EQ(x11_desktop_scale_percent(), 0);
}


// --- the box: a frame sent only when its pixels changed ------------------------------------

// A 30 x 10 box; show_frame shows `frame` there.
std::vector<uint8_t> frame;
const PlatformRect FRAME_AT = {40, 50, 70, 60};
void show_frame() { EXPECT_EQ(x11_box_show(FRAME_AT, frame.data(), 30 * 3), PLATFORM_SHOW_DONE); }

// A shown box given the same pixels again sends the server nothing; a frame
// with one pixel changed sends the image and has the window repaint from it,
// with no round trip of its own (the pass's next pointer query is that).
TEST_F(X11Wait, ABoxFrameIsSentOnlyWhenItsPixelsChanged) {
  frame.assign(30 * 10 * 3, 0);
  ASSERT_EQ(x11_box_read_desktop(FRAME_AT, frame.data()), 1);
  show_frame();
  EXPECT_EQ(requests_during(show_frame), std::vector<int>{});
  frame[3 * 35] ^= 0xFF;
  EXPECT_EQ(requests_during(show_frame), (std::vector<int>{X_PutImage, X_ClearArea}));
  EXPECT_EQ(requests_during(show_frame), std::vector<int>{});
  EXPECT_EQ(x11_box_hide(), 1);
}

}  // namespace
