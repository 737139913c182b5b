// A panel for the X11 monitor tests: a dock window in one colour that
// keeps space along one screen edge, as a taskbar does.
//   x11_test_panel X Y WIDTH HEIGHT EDGE RRGGBB
// EDGE is left, right, top or bottom: the screen edge whose space the panel
// keeps, from that edge to the panel's far side, along the panel's length
// (_NET_WM_STRUT_PARTIAL, and _NET_WM_STRUT for the whole edge). Prints
// "mapped 0xID" once it is on screen, then runs until it is stopped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: x11_test_panel X Y WIDTH HEIGHT left|right|top|bottom RRGGBB\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_test_panel: no display\n");
    return 2;
  }
  const long x = std::atol(argv[1]), y = std::atol(argv[2]), w = std::atol(argv[3]), h = std::atol(argv[4]);
  const char* edge = argv[5];
  const long screen_w = DisplayWidth(d, DefaultScreen(d)), screen_h = DisplayHeight(d, DefaultScreen(d));
  // left, right, top, bottom, then the first and last row or column of each.
  long strut[12] = {};
  if (std::strcmp(edge, "left") == 0) {
    strut[0] = x + w;
    strut[4] = y, strut[5] = y + h - 1;
  } else if (std::strcmp(edge, "right") == 0) {
    strut[1] = screen_w - x;
    strut[6] = y, strut[7] = y + h - 1;
  } else if (std::strcmp(edge, "top") == 0) {
    strut[2] = y + h;
    strut[8] = x, strut[9] = x + w - 1;
  } else if (std::strcmp(edge, "bottom") == 0) {
    strut[3] = screen_h - y;
    strut[10] = x, strut[11] = x + w - 1;
  } else {
    std::fprintf(stderr, "x11_test_panel: EDGE is left, right, top or bottom, not %s\n", edge);
    return 2;
  }
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = std::strtoul(argv[6], nullptr, 16);  // a TrueColor screen is assumed
  attributes.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(d, root, int(x), int(y), unsigned(w), unsigned(h), 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(d, window, "vantelo-test-panel");
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = int(x);
  size.y = int(y);
  size.width = int(w);
  size.height = int(h);
  XSetWMNormalHints(d, window, &size);
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
  XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 4);
  XMapWindow(d, window);
  for (;;) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == MapNotify && event.xmap.window == window) {
      std::printf("mapped 0x%lx\n", window);
      std::fflush(stdout);
    }
  }
}
