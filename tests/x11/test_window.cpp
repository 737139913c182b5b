// A client window for the end-to-end tests: a plain, undecorated window
// filled with one colour that reports what it receives.
//   x11_test_window X Y WIDTH HEIGHT RRGGBB
// Prints, one line each, as they happen:
//   mapped 0xID          once it is on screen
//   press BUTTON X Y     a mouse button went down over it
//   focus-in, focus-out  it gained or lost the keyboard focus
//   painted RRGGBB       it now shows that colour (after a command)
// Commands, one a line on standard input:
//   colour RRGGBB        fill with another colour
//   focus                take the keyboard focus
// Ends when standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: x11_test_window X Y WIDTH HEIGHT RRGGBB\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_test_window: no display\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const unsigned w = unsigned(std::atoi(argv[3])), h = unsigned(std::atoi(argv[4]));
  unsigned long colour = std::strtoul(argv[5], nullptr, 16);
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour;  // a 24- or 30-bit TrueColor screen is assumed
  attributes.event_mask = ButtonPressMask | FocusChangeMask | StructureNotifyMask | ExposureMask;
  Window window = XCreateWindow(d, root, x, y, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attributes);
  XStoreName(d, window, "vantelo-test-window");
  XSizeHints size{};
  size.flags = USPosition | USSize | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  size.width = size.min_width = size.max_width = int(w);
  size.height = size.min_height = size.max_height = int(h);
  XSetWMNormalHints(d, window, &size);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(d, window, &hints);
  // No frame: a window manager then keeps the window where it was asked to be.
  long motif[5] = {2, 0, 0, 0, 0};  // flags: decorations given; decorations: none
  const Atom motif_hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, window, motif_hints, motif_hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  XMapRaised(d, window);
  XFlush(d);

  std::string pending;
  bool open = true;
  while (open) {
    while (XPending(d)) {
      XEvent event;
      XNextEvent(d, &event);
      switch (event.type) {
        case MapNotify:
          // Move it where it was asked to be, in case a window manager placed it.
          XMoveWindow(d, window, x, y);
          XSync(d, False);
          std::printf("mapped 0x%lx\n", window);
          break;
        case ButtonPress:
          std::printf("press %u %d %d\n", event.xbutton.button, event.xbutton.x, event.xbutton.y);
          break;
        case FocusIn:
          if (event.xfocus.detail != NotifyPointer) std::printf("focus-in\n");
          break;
        case FocusOut:
          if (event.xfocus.detail != NotifyPointer) std::printf("focus-out\n");
          break;
        default:
          break;
      }
      std::fflush(stdout);
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) continue;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
        break;
      }
      pending.append(buffer, size_t(n));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line.rfind("colour ", 0) == 0) {
          colour = std::strtoul(line.c_str() + 7, nullptr, 16);
          XSetWindowBackground(d, window, colour);
          XClearWindow(d, window);
          XSync(d, False);
          std::printf("painted %06lx\n", colour);
          std::fflush(stdout);
        } else if (line == "focus") {
          XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
          XSync(d, False);
        }
      }
    }
  }
  XDestroyWindow(d, window);
  XCloseDisplay(d);
  return 0;
}
