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
// the screen's events (surface_create), which must not lose it. Motion the
// latest query answered still ends the wait when it came after the query
// before: the pointer was moving at the latest look, and is looked at again.
TEST_F(X11Wait, EndsAtOnceOnlyForDeviceMotionAfterTheLookBeforeTheLatest) {
  struct Case {
    const char* name;
    void (*before_looks)();
    int looks;
    void (*after_looks)();
    bool reply_and_queue_taken;
    int woken;
  };
  const Case cases[] = {
      {"nothing", nullptr, 1, nullptr, false, 0},
      {"nothing, a reply read", nullptr, 1, nullptr, true, 0},
      {"a warp after the query", nullptr, 1, warp, false, 0},
      {"device motion after the query", nullptr, 1, device_step, false, 1},
      {"device motion after the query, a reply read", nullptr, 1, device_step, true, 1},
      {"device motion before the query", device_step, 1, nullptr, false, 1},
      {"device motion before the query, a reply read", device_step, 1, nullptr, true, 1},
      {"device motion before two queries", device_step, 2, nullptr, false, 0},
      {"device motion before two queries, a reply read", device_step, 2, nullptr, true, 0},
  };
  const uint32_t due_ms = 400;
  int x = 0, y = 0;
  for (const Case& c : cases) {
    // Two looks with nothing between: all before them is answered.
    x11_pointer_position(&x, &y);
    x11_pointer_position(&x, &y);
    if (c.before_looks) c.before_looks();
    for (int i = 0; i < c.looks; i++) x11_pointer_position(&x, &y);
    if (c.after_looks) c.after_looks();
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

// Motion wakes a wait; the query after it sees where the pointer went; one
// more look, and with nothing new the wait sleeps until it is due.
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
  EXPECT_EQ(x11_wait_until_due(2000), 1);  // it was moving at that look
  x11_pointer_position(&x2, &y2);
  EXPECT_EQ(x11_wait_until_due(200), 0);
}

}  // namespace
