// The X11 backend's wait for input, on the X server in DISPLAY (wait_test.sh
// starts an Xvfb for it). A second connection moves the pointer through
// XTest, as a mouse does, or warps it, between the backend's pointer query
// and its wait; the wait must end at once exactly when device motion came
// after the query, however the event reached the backend. A third pair of
// connections records the requests the backend makes (the RECORD
// extension), to show what a pass costs the server.
// GoogleTest before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/backend_x11.h"

namespace {

using Clock = std::chrono::steady_clock;

Display* mover = nullptr;

// The backend's requests, by major opcode, while recording. The context
// takes the clients that connect after it is made: the backend's only.
Display* record_control = nullptr;
Display* record_data = nullptr;
XRecordContext record_context = 0;
std::vector<int> recorded;

void note_request(XPointer, XRecordInterceptData* data) {
  if (data->category == XRecordFromClient && data->data) recorded.push_back(data->data[0]);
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

class X11Wait : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mover = XOpenDisplay(nullptr);
    ASSERT_NE(mover, nullptr) << "no X server in DISPLAY";
    record_prepare();
    ASSERT_TRUE(x11_display_open());
    int event_base, error_base, major, minor;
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

TEST_F(X11Wait, ServerWithXInput2IsWaitedOn) { EXPECT_EQ(x11_wait_sees_input(), 1); }

// Where the raw motion event stands when the wait begins: still on the
// socket, or already read because a later reply (the keymap query of the S
// key) was read after it and the queue was then taken for the screen's
// events (surface_create), which must not lose it. Motion before the query,
// read along with its reply or after it, is answered; motion before each of
// the last two queries means the pointer keeps moving, and the wait ends at
// once for the next query to read what came meanwhile. Each case starts
// with a query after whatever the case before it did.
TEST_F(X11Wait, EndsAtOnceOnlyForDeviceMotionAfterThePointerQueryOrKeptUp) {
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
      PlatformSurface* surface = x11_surface_create();
      ASSERT_NE(surface, nullptr) << c.name;
      x11_surface_release(surface);
    }
    const auto start = Clock::now();
    const int woken = x11_wait_until_due(due_ms);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(woken, c.woken) << c.name;
    if (c.woken) {
      EXPECT_LT(waited, due_ms) << c.name;
    } else {
      EXPECT_GE(waited, due_ms) << c.name;
    }
  }
}

// After a quiet spell, motion wakes a wait; the query after it sees where
// the pointer went; with nothing new the next wait sleeps until it is due.
TEST_F(X11Wait, MotionWakesTheQuerySeesItThenTheWaitSleeps) {
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  x11_pointer_position(&x, &y);
  device_step();
  EXPECT_EQ(x11_wait_until_due(2000), 1);
  int x2 = 0, y2 = 0;
  x11_pointer_position(&x2, &y2);
  EXPECT_EQ(x2, x + 1);
  EXPECT_EQ(y2, y);
  EXPECT_EQ(x11_wait_until_due(200), 0);
}

// What a pass with nothing shown asks at a settings check: the desktop's
// scale, the work area, the pointer. Only the pointer query may reach the
// server; the scale is read again only once RESOURCE_MANAGER changed (the
// change is seen after the next reply, here a wait's wake by the property's
// notice), and then once.
void settings_check() {
  PlatformRect area;
  x11_desktop_scale_percent();
  x11_work_area(&area);
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
}

TEST_F(X11Wait, ASettingsCheckWithNothingChangedMakesOnlyThePointerQuery) {
  set_resources(nullptr);
  settings_check();
  const std::vector<int> query = {X_QueryPointer};
  EXPECT_EQ(requests_during(settings_check), query);
  EXPECT_EQ(x11_desktop_scale_percent(), 0);

  set_resources("Xft.antialias:\t1\nXft.dpi:\t192\n");
  EXPECT_EQ(x11_wait_until_due(200), 0);  // a property change is not input
  const std::vector<int> read_then_query = {X_GetProperty, X_QueryPointer};
  EXPECT_EQ(requests_during(settings_check), read_then_query);
  EXPECT_EQ(x11_desktop_scale_percent(), 200);
  EXPECT_EQ(requests_during(settings_check), query);

  set_resources(nullptr);
  x11_wait_until_due(200);
  EXPECT_EQ(x11_desktop_scale_percent(), 0);
}

}  // namespace
