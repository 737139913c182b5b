// Time from the pointer entering the popup's corner to the box on screen, on
// the X server in DISPLAY where vantelo runs with the box at the bottom right.
//   box_latency WIDTH HEIGHT ROUNDS
// Each round: the pointer goes to the screen's centre, the box's rectangle is
// read until it is back to the desktop; then the pointer is moved into the
// corner and the rectangle read until it changes. The moves go through XTest,
// as device motion: a warp makes no input event, and a hidden vantelo waits
// for input. Prints each latency's
// median and maximum in milliseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: box_latency WIDTH HEIGHT ROUNDS\n");
    return 2;
  }
  const int box_w = std::atoi(argv[1]), box_h = std::atoi(argv[2]), rounds = std::atoi(argv[3]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "box_latency: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(d);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const int x = sw - box_w, y = sh - box_h;
  XWarpPointer(d, None, root, 0, 0, 0, 0, sw / 2, sh / 2);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<char> desktop = read_rect(d, root, x, y, box_w, box_h);
  std::vector<double> ms;
  for (int r = 0; r < rounds; r++) {
    XTestFakeMotionEvent(d, DefaultScreen(d), sw / 2, sh / 2, CurrentTime);
    XSync(d, False);
    const auto gone_by = Clock::now() + std::chrono::seconds(5);
    while (read_rect(d, root, x, y, box_w, box_h) != desktop && Clock::now() < gone_by)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Enter at a different moment each round (of the 100 ms poll, where the
    // loop polls).
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * (r % 7)));
    XTestFakeMotionEvent(d, DefaultScreen(d), sw - box_w / 2, sh - box_h / 2, CurrentTime);
    XSync(d, False);
    const auto entered = Clock::now();
    bool seen = false;
    while (Clock::now() - entered < std::chrono::seconds(5)) {
      if (read_rect(d, root, x, y, box_w, box_h) != desktop) {
        seen = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!seen) {
      std::fprintf(stderr, "box_latency: the box did not appear within 5 s\n");
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - entered).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("pointer to box: median %.1f ms, max %.1f ms over %d entries\n", ms[ms.size() / 2], ms.back(), rounds);
  XCloseDisplay(d);
  return 0;
}
