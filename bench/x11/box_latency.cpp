// Time from the pointer entering the popup's corner to the box on screen, on
// the X server in DISPLAY where vantelo runs with the box at the bottom right.
//   box_latency WIDTH HEIGHT ROUNDS [SPEED...]
// Each round: the pointer goes to the screen's centre, the box's rectangle is
// read until it is back to the desktop; then, after a still spell, the
// pointer enters the corner and the rectangle is read until it changes.
// Without a SPEED it jumps there in one move (an entry after a still
// spell); with each SPEED (pixels a millisecond) it is thrown there: moved
// from the centre straight to the screen's corner pixel, a step every
// millisecond as a fast mouse reports, and the time counts from the first
// step inside the hot region (the box and the screen beyond its right and
// bottom edges). The moves go through XTest, as device motion: a warp makes
// no input event, and a hidden vantelo waits for input. Prints each
// latency's median and maximum in milliseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> read_rect(Display* d, Window root, int x, int y, int w, int h) {
  XImage* image = XGetImage(d, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  std::vector<char> bytes;
  if (image) {
    bytes.assign(image->data, image->data + size_t(image->bytes_per_line) * unsigned(h));
    XDestroyImage(image);
  }
  return bytes;
}

// Sorts the latencies and prints their median and maximum.
void report(const char* what, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s: median %.1f ms, max %.1f ms over %zu entries\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: box_latency WIDTH HEIGHT ROUNDS [SPEED...]\n");
    return 2;
  }
  const int box_w = std::atoi(argv[1]), box_h = std::atoi(argv[2]), rounds = std::atoi(argv[3]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "box_latency: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(d);
  const int screen = DefaultScreen(d);
  const int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
  const int x = sw - box_w, y = sh - box_h;
  XWarpPointer(d, None, root, 0, 0, 0, 0, sw / 2, sh / 2);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<char> desktop = read_rect(d, root, x, y, box_w, box_h);
  auto box_seen = [&] { return read_rect(d, root, x, y, box_w, box_h) != desktop; };
  // One round: the pointer to the centre, the box gone, a still spell, then
  // `enter`, which moves the pointer in and returns when it entered.
  auto round = [&](int r, auto enter, std::vector<double>* ms) {
    XTestFakeMotionEvent(d, screen, sw / 2, sh / 2, CurrentTime);
    XSync(d, False);
    const auto gone_by = Clock::now() + std::chrono::seconds(5);
    while (box_seen() && Clock::now() < gone_by) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Enter at a different moment each round (of a poll, where the loop
    // polls).
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * (r % 7)));
    const Clock::time_point entered = enter();
    while (Clock::now() - entered < std::chrono::seconds(5)) {
      if (box_seen()) {
        ms->push_back(std::chrono::duration<double, std::milli>(Clock::now() - entered).count());
        return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::fprintf(stderr, "box_latency: the box did not appear within 5 s\n");
    return false;
  };
  std::vector<double> ms;
  for (int r = 0; r < rounds; r++) {
    auto jump = [&] {
      XTestFakeMotionEvent(d, screen, sw - box_w / 2, sh - box_h / 2, CurrentTime);
      XSync(d, False);
      return Clock::now();
    };
    if (!round(r, jump, &ms)) return 1;
  }
  report("pointer to box", ms);
  for (int a = 4; a < argc; a++) {
    const double speed = std::atof(argv[a]);
    if (!(speed > 0.0)) continue;
    std::vector<double> thrown;
    for (int r = 0; r < rounds; r++) {
      // From the centre to the corner pixel at `speed`, placed by the time
      // that has passed, so that a late step does not slow the pointer.
      auto thrown_in = [&] {
        const double x0 = sw / 2, y0 = sh / 2, x1 = sw - 1, y1 = sh - 1;
        const double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
        const auto start = Clock::now();
        for (int step = 1;; step++) {
          std::this_thread::sleep_until(start + std::chrono::milliseconds(step));
          const double gone = speed * std::chrono::duration<double, std::milli>(Clock::now() - start).count();
          const double f = gone >= length ? 1.0 : gone / length;
          const int px = int(std::lround(x0 + f * (x1 - x0))), py = int(std::lround(y0 + f * (y1 - y0)));
          XTestFakeMotionEvent(d, screen, px, py, CurrentTime);
          XSync(d, False);
          if (px >= x && py >= y) return Clock::now();
        }
      };
      if (!round(r, thrown_in, &thrown)) return 1;
      // The box was timed with the pointer stopped where it entered (a step
      // later it would have come to no other pass); the throw then ends in
      // the corner pixel.
      XTestFakeMotionEvent(d, screen, sw - 1, sh - 1, CurrentTime);
      XSync(d, False);
    }
    char what[64];
    std::snprintf(what, sizeof what, "thrown in at %g px/ms", speed);
    report(what, thrown);
  }
  XCloseDisplay(d);
  return 0;
}
