// The X11 backend's wait for input, on the X server in DISPLAY (wait_test.sh
// starts an Xvfb for it). A second connection moves the pointer through
// XTest, as a mouse does, or warps it, between the backend's pointer query
// and its wait; the wait must end at once exactly when device motion came
// after the query, however the event reached the backend.
// GoogleTest before Xlib, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>

#include "platform/backend_x11.h"

namespace {

using Clock = std::chrono::steady_clock;

Display* mover = nullptr;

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
    ASSERT_TRUE(x11_display_open()) << "no X server in DISPLAY";
    mover = XOpenDisplay(nullptr);
    ASSERT_NE(mover, nullptr);
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XTestQueryExtension(mover, &event_base, &error_base, &major, &minor));
  }
  static void TearDownTestSuite() {
    if (mover) XCloseDisplay(mover);
    mover = nullptr;
  }
};

TEST_F(X11Wait, ServerWithXInput2IsWaitedOn) { EXPECT_EQ(x11_wait_sees_input(), 1); }

// Where the raw motion event stands when the wait begins: still on the
// socket, or already in Xlib's queue because a later reply (the keymap
// query of the S key) was read after it and the queue was then taken for
// the screen's events (surface_create), which must not lose it. Motion
// before the query, read along with its reply or after it, is answered.
TEST_F(X11Wait, EndsAtOnceOnlyForDeviceMotionAfterThePointerQuery) {
  struct Case {
    const char* name;
    void (*before_query)();
    void (*after_query)();
    bool reply_and_queue_taken;
    int woken;
  };
  const Case cases[] = {
      {"nothing", nullptr, nullptr, false, 0},
      {"nothing, a reply read", nullptr, nullptr, true, 0},
      {"a warp after the query", nullptr, warp, false, 0},
      {"device motion before the query", device_step, nullptr, false, 0},
      {"device motion before the query, a reply read", device_step, nullptr, true, 0},
      {"device motion after the query", nullptr, device_step, false, 1},
      {"device motion after the query, a reply read", nullptr, device_step, true, 1},
      {"device motion before and after the query", device_step, device_step, false, 1},
  };
  const uint32_t due_ms = 400;
  int x = 0, y = 0;
  for (const Case& c : cases) {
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

// Motion wakes a wait; the query after it sees where the pointer went; with
// nothing new the next wait sleeps until it is due.
TEST_F(X11Wait, MotionWakesTheQuerySeesItThenTheWaitSleeps) {
  int x = 0, y = 0;
  x11_pointer_position(&x, &y);
  device_step();
  EXPECT_EQ(x11_wait_until_due(2000), 1);
  int x2 = 0, y2 = 0;
  x11_pointer_position(&x2, &y2);
  EXPECT_EQ(x2, x + 1);
  EXPECT_EQ(y2, y);
  EXPECT_EQ(x11_wait_until_due(200), 0);
}

}  // namespace
