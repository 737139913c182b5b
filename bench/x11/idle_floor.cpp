// The least a hidden pass can cost on this machine: a process that only
// sleeps 100 ms at a time, and one that also asks the X server in DISPLAY
// for the pointer after each sleep, as the popup loop does when nothing is
// shown. Prints each one's CPU time per pass, from /proc/self/schedstat.
//   idle_floor SECONDS
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

unsigned long long cpu_ns() {
  std::ifstream in("/proc/self/schedstat");
  unsigned long long ns = 0;
  in >> ns;
  return ns;
}

double per_pass_us(Display* display, int passes) {
  const unsigned long long before = cpu_ns();
  for (int i = 0; i < passes; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (display) {
      Window root, child;
      int rx, ry, wx, wy;
      unsigned mask;
      XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    }
  }
  return double(cpu_ns() - before) / 1000.0 / passes;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "idle_floor: no display\n");
    return 2;
  }
  const double sleep_only = per_pass_us(nullptr, seconds * 10);
  const double with_pointer = per_pass_us(display, seconds * 10);
  std::printf("floor: %.0f us a pass sleeping only (%.3f%% of one core at 10 passes/s), %.0f us with a pointer query (%.3f%%)\n",
              sleep_only, sleep_only / 1000.0, with_pointer, with_pointer / 1000.0);
  XCloseDisplay(display);
  return 0;
}
