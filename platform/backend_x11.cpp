// The display services on an X server (see backend_x11.h).
//
// One connection, opened by x11_display_open and kept for the whole run. The
// screen's size, the work area and the refresh rate are cached and read again
// only when the server says they changed (root resized, a RandR change, or a
// root property the work area depends on), so a pass with nothing shown costs
// one round trip: the pointer query.
//
// X errors go to our own handler, which only notes them: a request that fails
// (reading a rectangle that left the screen, say) makes the service report
// failure instead of ending the process.
#include "platform/backend_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The record the popup loop holds between create and release. There is only
// ever one, kept here.
struct PlatformSurface {
  int open;
  int locked;
  PlatformRect rect;  // the locked rectangle
  XImage* image;      // the pixels read at the lock, in the server's layout
  uint8_t* handed;    // what the lock handed over: image data or the converted copy
  uint8_t* as_read;   // the converted pixels as they were read (converted locks only)
  int converted;      // 1 when the visual is not blue, green, red in memory
  int write_back;     // 0 for screens of fewer than 24 bits: nothing is written
};

static Display* display = nullptr;
static Window root = 0;
static int screen_width = 0;
static int screen_height = 0;
static int screen_depth = 0;
static int screen_bits = 0;  // bits per pixel of the root's depth in images
static GC over_windows_gc = nullptr;
static int randr_event_base = -1;
static int randr_monitors = 0;  // the server knows RandR 1.5 monitors
static Atom atom_workarea = None;
static Atom atom_current_desktop = None;
static PlatformRect cached_work_area = {0, 0, 0, 0};
static int work_area_stale = 1;
static uint64_t refresh_period_ns = 1000000000u / 60u;
static uint64_t last_unlock_ns = 0;
static volatile int x_error_seen = 0;
static PlatformSurface the_surface;

// A screen whose channels are finer than 8 bits holds more than the caller
// sees. The pixels of a rectangle as read while nothing of ours was drawn
// there are kept whole, so that when the caller writes back what it was
// given (the saved desktop, when the box goes) every bit comes back.
struct DeepMemory {
  PlatformRect rect;
  size_t count;
  unsigned long* pixels;  // as the server holds them
  uint8_t* bgr;           // as handed over: blue, green, red
  int ours_on_screen;     // the last unlock left pixels that differ from these
};
static DeepMemory deep = {};

static int note_x_error(Display*, XErrorEvent*) {
  x_error_seen = 1;
  return 0;
}

static int display_lost(Display*) {
  std::fprintf(stderr, "vantelo: lost the connection to the display\n");
  std::fflush(nullptr);
  std::_Exit(X11_EXIT_DISPLAY_LOST);
  return 0;
}

static uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

static void sleep_ns(uint64_t ns) {
  timespec wait{};
  wait.tv_sec = time_t(ns / 1000000000u);
  wait.tv_nsec = long(ns % 1000000000u);
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// --- screen facts, cached --------------------------------------------------------

static void read_screen_size() {
  Window unused_root;
  int x, y;
  unsigned width, height, border, depth;
  if (XGetGeometry(display, root, &unused_root, &x, &y, &width, &height, &border, &depth)) {
    screen_width = int(width);
    screen_height = int(height);
  }
}

// The refresh rate of the current configuration; 60 Hz when the server
// gives none.
static void read_refresh_period() {
  int rate = 0;
  if (randr_event_base >= 0) {
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    if (config) {
      rate = XRRConfigCurrentRate(config);
      XRRFreeScreenConfigInfo(config);
    }
  }
  if (rate <= 0 || rate > 1000) rate = 60;
  refresh_period_ns = 1000000000u / uint64_t(rate);
}

// Reads a CARDINAL array property of the root window: up to `max` values.
static int root_cardinals(Atom property, long* values, int max) {
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x_error_seen = 0;
  const int status = XGetWindowProperty(display, root, property, 0, max, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  int got = 0;
  if (status == Success && !x_error_seen && data && type == XA_CARDINAL && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    for (; got < int(count) && got < max; got++) values[got] = items[got];
  }
  if (data) XFree(data);
  return got;
}

static PlatformRect intersect(PlatformRect a, PlatformRect b) {
  PlatformRect r;
  r.left = a.left > b.left ? a.left : b.left;
  r.top = a.top > b.top ? a.top : b.top;
  r.right = a.right < b.right ? a.right : b.right;
  r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return r;
}

// The primary monitor (the first one when none is marked primary, the whole
// screen without RandR monitors), cut down to the window manager's work area
// for the current desktop when it publishes one that overlaps it.
static PlatformRect read_work_area() {
  PlatformRect area = {0, 0, screen_width, screen_height};
  if (randr_monitors) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors && count > 0) {
      int chosen = 0;
      for (int i = 0; i < count; i++)
        if (monitors[i].primary) {
          chosen = i;
          break;
        }
      const XRRMonitorInfo& m = monitors[chosen];
      if (m.width > 0 && m.height > 0)
        area = intersect(area, PlatformRect{m.x, m.y, m.x + m.width, m.y + m.height});
    }
    if (monitors) XRRFreeMonitors(monitors);
  }
  long desktop = 0;
  if (root_cardinals(atom_current_desktop, &desktop, 1) != 1 || desktop < 0 || desktop > 1023) desktop = 0;
  long workarea[4 * 1024];
  const int got = root_cardinals(atom_workarea, workarea, 4 * 1024);
  const long* wa = nullptr;
  if (got >= 4 * (desktop + 1)) wa = workarea + 4 * desktop;
  else if (got >= 4) wa = workarea;
  if (wa && wa[2] > 0 && wa[3] > 0 && wa[0] >= 0 && wa[1] >= 0 && wa[0] < 65536 && wa[1] < 65536 &&
      wa[2] < 65536 && wa[3] < 65536) {
    const PlatformRect published = {int(wa[0]), int(wa[1]), int(wa[0] + wa[2]), int(wa[1] + wa[3])};
    const PlatformRect both = intersect(area, published);
    if (both.left < both.right && both.top < both.bottom) area = both;
  }
  return area;
}

// Takes what the server sent since the last look: a resized root, RandR
// changes, changed root properties. Only marks the cached facts for reading.
// Only events Xlib has read already are taken, without asking the socket:
// every pass reads a reply (the pointer query), which brings in what came
// before it, so a change is seen one pass later at most, and a hidden pass
// makes no extra system calls.
static void take_events() {
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == root) {
      screen_width = event.xconfigure.width;
      screen_height = event.xconfigure.height;
      work_area_stale = 1;
    } else if (event.type == PropertyNotify) {
      if (event.xproperty.atom == atom_workarea || event.xproperty.atom == atom_current_desktop)
        work_area_stale = 1;
    } else if (randr_event_base >= 0 && event.type >= randr_event_base &&
               event.type <= randr_event_base + RRNotify) {
      XRRUpdateConfiguration(&event);
      read_screen_size();
      read_refresh_period();
      work_area_stale = 1;
    }
  }
}

// --- waiting for the pointer ------------------------------------------------------------

// XInput 2 raw motion, selected on the root window, reaches this client for
// every movement of a real device (mouse, touchpad, XTest) wherever the
// pointer is; plain motion events would come only while the pointer is over
// the root window itself. A warp (XWarpPointer) makes no raw event. -1: the
// server has no XInput 2, and waits only sleep.
static int xi_opcode = -1;

static void select_raw_motion() {
  int event_base = 0, error_base = 0;
  if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &event_base, &error_base)) {
    xi_opcode = -1;
    return;
  }
  int major = 2, minor = 0;
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2) {
    xi_opcode = -1;
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = int(sizeof bits);
  mask.mask = bits;
  XISelectEvents(display, root, &mask, 1);
}

// Takes every raw input event the server has sent, without waiting; 1 when
// there was any. Other events stay queued for take_events.
static int take_input_events() {
  int any = 0;
  XEvent event;
  while (XCheckTypedEvent(display, GenericEvent, &event))
    if (event.xcookie.extension == xi_opcode) any = 1;
  return any;
}

int x11_wait_sees_input() { return display && xi_opcode >= 0; }

int x11_wait_until_due(uint32_t due_in_ms) {
  if (!x11_wait_sees_input()) {
    sleep_ns(uint64_t(due_in_ms) * 1000000u);
    return 0;
  }
  XFlush(display);
  const uint64_t deadline = monotonic_ns() + uint64_t(due_in_ms) * 1000000u;
  pollfd watch{};
  watch.fd = ConnectionNumber(display);
  watch.events = POLLIN;
  for (;;) {
    if (take_input_events()) return 1;
    const uint64_t now = monotonic_ns();
    if (now >= deadline) return 0;
    const uint64_t left_ms = (deadline - now + 999999u) / 1000000u;
    const int ready = poll(&watch, 1, int(left_ms > 60000u ? 60000u : left_ms));
    if (ready < 0 && errno != EINTR) {
      sleep_ns(deadline - now);
      return 0;
    }
    // Readable: what came is read by the next take_input_events (other
    // events go to the queue), and the wait goes on when it was not input.
  }
}

// --- the services --------------------------------------------------------------------

int x11_display_open() {
  if (display) return 1;
  XSetErrorHandler(note_x_error);
  XSetIOErrorHandler(display_lost);
  display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "vantelo: cannot open the X display \"%s\": vantelo draws on an X11 desktop; "
                 "run it inside an X session or set DISPLAY\n",
                 name ? name : "");
    std::fflush(stderr);
    return 0;
  }
  const int screen = DefaultScreen(display);
  root = RootWindow(display, screen);
  screen_depth = DefaultDepth(display, screen);
  screen_bits = screen_depth;
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
  for (int i = 0; list && i < formats; i++)
    if (list[i].depth == screen_depth) screen_bits = list[i].bits_per_pixel;
  if (list) XFree(list);

  XGCValues values;
  values.subwindow_mode = IncludeInferiors;
  values.graphics_exposures = False;
  over_windows_gc = XCreateGC(display, root, GCSubwindowMode | GCGraphicsExposures, &values);

  int error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &randr_event_base, &error_base) && XRRQueryVersion(display, &major, &minor)) {
    randr_monitors = major > 1 || (major == 1 && minor >= 5);
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randr_event_base = -1;
  }
  atom_workarea = XInternAtom(display, "_NET_WORKAREA", False);
  atom_current_desktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
  XSelectInput(display, root, StructureNotifyMask | PropertyChangeMask);
  select_raw_motion();
  read_screen_size();
  read_refresh_period();
  work_area_stale = 1;
  return 1;
}

PlatformSurface* x11_surface_create() {
  if (!display || the_surface.open) return nullptr;
  take_events();
  std::memset(&the_surface, 0, sizeof the_surface);
  the_surface.open = 1;
  return &the_surface;
}

int x11_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out) {
  if (!display || surface != &the_surface || !surface->open) return 0;
  out->width = screen_width;
  out->height = screen_height;
  out->bits_per_pixel = screen_bits;
  return 1;
}

static int channel_shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

static int channel_bits(unsigned long mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += int(mask & 1u);
  return bits;
}

// The 8-bit value of a channel: its top 8 bits (or its bits widened).
static uint8_t channel_get(unsigned long pixel, unsigned long mask) {
  const int bits = channel_bits(mask);
  if (bits == 0) return 0;
  const unsigned long value = (pixel & mask) >> channel_shift(mask);
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  return uint8_t((value * 255u) / ((1ul << bits) - 1u));
}

static unsigned long channel_put(uint8_t value, unsigned long mask) {
  const int bits = channel_bits(mask);
  if (bits == 0) return 0;
  unsigned long wide;
  if (bits >= 8) {
    // Repeat the 8 bits into the low ones so that white stays white.
    wide = (unsigned long)value << (bits - 8);
    if (bits > 8) wide |= (unsigned long)value >> (16 - bits > 0 ? 16 - bits : 0);
  } else {
    wide = (unsigned long)value * ((1ul << bits) - 1u) / 255u;
  }
  return (wide << channel_shift(mask)) & mask;
}

static void drop_image(PlatformSurface* surface) {
  if (surface->converted) {
    std::free(surface->handed);
    std::free(surface->as_read);
  }
  if (surface->image) XDestroyImage(surface->image);
  surface->image = nullptr;
  surface->handed = nullptr;
  surface->as_read = nullptr;
  surface->converted = 0;
  surface->locked = 0;
}

static bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Takes the rectangle's pixels as the desktop's, unless what is there now is
// our own drawing over the desktop already remembered.
static void remember_desktop(XImage* image, PlatformRect rect, const uint8_t* handed) {
  if (deep.pixels && deep.ours_on_screen && same_rect(deep.rect, rect)) return;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const size_t count = size_t(width) * size_t(height);
  if (count != deep.count) {
    std::free(deep.pixels);
    std::free(deep.bgr);
    deep.pixels = static_cast<unsigned long*>(std::malloc(count * sizeof(unsigned long)));
    deep.bgr = static_cast<uint8_t*>(std::malloc(count * 3));
    deep.count = count;
    if (!deep.pixels || !deep.bgr) {
      std::free(deep.pixels);
      std::free(deep.bgr);
      deep = DeepMemory{};
      return;
    }
  }
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      deep.pixels[i] = XGetPixel(image, x, y);
      std::memcpy(deep.bgr + i * 3, handed + i * 4, 3);
    }
  deep.rect = rect;
  deep.ours_on_screen = 0;
}

int x11_surface_lock(PlatformSurface* surface, PlatformRect rect, PlatformLock* out) {
  if (!display || surface != &the_surface || !surface->open || surface->locked) return 0;
  if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
      rect.right > screen_width || rect.bottom > screen_height)
    return 0;
  // The wait: one refresh period after the previous unlock, so that a box on
  // screen is redrawn at the display's rate and not as fast as the CPU goes.
  if (last_unlock_ns) {
    const uint64_t since = monotonic_ns() - last_unlock_ns;
    if (since < refresh_period_ns) sleep_ns(refresh_period_ns - since);
  }
  const unsigned width = unsigned(rect.right - rect.left);
  const unsigned height = unsigned(rect.bottom - rect.top);
  x_error_seen = 0;
  XImage* image = XGetImage(display, root, rect.left, rect.top, width, height, AllPlanes, ZPixmap);
  if (!image || x_error_seen) {
    if (image) XDestroyImage(image);
    return 0;
  }
  surface->image = image;
  surface->rect = rect;
  surface->converted = 0;
  surface->write_back = 1;
  const int bits = image->bits_per_pixel;
  const bool blue_green_red = image->red_mask == 0xFF0000u && image->green_mask == 0xFF00u &&
                              image->blue_mask == 0xFFu && image->byte_order == LSBFirst;
  if (bits < 24 || image->depth < 24) {
    // Too shallow for the popup: the caller sees the depth and stops.
    surface->handed = reinterpret_cast<uint8_t*>(image->data);
    surface->write_back = 0;
    out->address = surface->handed;
    out->pitch = image->bytes_per_line;
    out->bits_per_pixel = bits;
  } else if (blue_green_red && (bits == 24 || bits == 32)) {
    surface->handed = reinterpret_cast<uint8_t*>(image->data);
    out->address = surface->handed;
    out->pitch = image->bytes_per_line;
    out->bits_per_pixel = bits;
  } else {
    // Another order: hand over blue, green, red, 0 per pixel and keep a copy
    // to see at the unlock which pixels the caller changed.
    const size_t bytes = size_t(width) * height * 4;
    surface->handed = static_cast<uint8_t*>(std::malloc(bytes));
    surface->as_read = static_cast<uint8_t*>(std::malloc(bytes));
    if (!surface->handed || !surface->as_read) {
      surface->converted = 1;
      drop_image(surface);
      return 0;
    }
    surface->converted = 1;
    for (unsigned y = 0; y < height; y++)
      for (unsigned x = 0; x < width; x++) {
        const unsigned long pixel = XGetPixel(image, int(x), int(y));
        uint8_t* p = surface->handed + (size_t(y) * width + x) * 4;
        p[0] = channel_get(pixel, image->blue_mask);
        p[1] = channel_get(pixel, image->green_mask);
        p[2] = channel_get(pixel, image->red_mask);
        p[3] = 0;
      }
    std::memcpy(surface->as_read, surface->handed, bytes);
    remember_desktop(image, rect, surface->handed);
    out->address = surface->handed;
    out->pitch = int(width) * 4;
    out->bits_per_pixel = 32;
  }
  surface->locked = 1;
  return 1;
}

void x11_surface_unlock(PlatformSurface* surface, uint8_t* address) {
  if (!display || surface != &the_surface || !surface->locked || address != surface->handed) return;
  const unsigned width = unsigned(surface->rect.right - surface->rect.left);
  const unsigned height = unsigned(surface->rect.bottom - surface->rect.top);
  if (surface->write_back) {
    XImage* image = surface->image;
    if (surface->converted) {
      // Only pixels the caller changed are rebuilt; the rest keep every bit
      // they had, including those finer than 8 bits a channel. A pixel set
      // back to the remembered desktop's value gets the desktop's pixel whole.
      const unsigned long colour_bits = image->red_mask | image->green_mask | image->blue_mask;
      const bool remembered = deep.pixels && same_rect(deep.rect, surface->rect);
      int ours = 0;
      for (unsigned y = 0; y < height; y++)
        for (unsigned x = 0; x < width; x++) {
          const size_t i = size_t(y) * width + x;
          const size_t at = i * 4;
          const uint8_t* p = surface->handed + at;
          const bool desktop = remembered && std::memcmp(p, deep.bgr + i * 3, 3) == 0;
          if (!desktop) ours = 1;
          if (std::memcmp(p, surface->as_read + at, 3) == 0) continue;
          if (desktop) {
            XPutPixel(image, int(x), int(y), deep.pixels[i]);
            continue;
          }
          const unsigned long old = XGetPixel(image, int(x), int(y));
          const unsigned long pixel = (old & ~colour_bits) | channel_put(p[2], image->red_mask) |
                                      channel_put(p[1], image->green_mask) | channel_put(p[0], image->blue_mask);
          XPutPixel(image, int(x), int(y), pixel);
        }
      if (remembered) deep.ours_on_screen = ours;
    }
    x_error_seen = 0;
    XPutImage(display, root, over_windows_gc, image, 0, 0, surface->rect.left, surface->rect.top, width, height);
    // Waits until the server has drawn it: the box is on screen when the
    // pass ends, and a slow server holds the loop back instead of a queue.
    XSync(display, False);
  }
  drop_image(surface);
  last_unlock_ns = monotonic_ns();
}

void x11_surface_release(PlatformSurface* surface) {
  if (surface != &the_surface || !surface->open) return;
  if (surface->locked) drop_image(surface);
  surface->open = 0;
}

void x11_work_area(PlatformRect* out) {
  if (!display) {
    *out = PlatformRect{0, 0, 0, 0};
    return;
  }
  if (work_area_stale) {
    cached_work_area = read_work_area();
    work_area_stale = 0;
  }
  *out = cached_work_area;
}

static unsigned pointer_mask = 0;

void x11_pointer_position(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (!display) return;
  Window root_back, child;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned mask = 0;
  // Input that came before this query is answered by it; a wait counts
  // only what comes after.
  if (xi_opcode >= 0) take_input_events();
  XQueryPointer(display, root, &root_back, &child, &root_x, &root_y, &win_x, &win_y, &mask);
  *x = root_x;
  *y = root_y;
  pointer_mask = mask;
}

int x11_key_down(PlatformKey key) {
  if (!display) return 0;
  if (key == PLATFORM_KEY_LEFT_BUTTON || key == PLATFORM_KEY_RIGHT_BUTTON) {
    Window root_back, child;
    int root_x, root_y, win_x, win_y;
    unsigned mask = 0;
    if (!XQueryPointer(display, root, &root_back, &child, &root_x, &root_y, &win_x, &win_y, &mask)) mask = pointer_mask;
    return (mask & (key == PLATFORM_KEY_LEFT_BUTTON ? Button1Mask : Button3Mask)) != 0;
  }
  if (key == PLATFORM_KEY_S) {
    const KeyCode code = XKeysymToKeycode(display, XK_s);
    if (code == 0) return 0;
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
  }
  return 0;
}

// --- the message box -------------------------------------------------------------------

void x11_message_box(const char* title, const char* text) {
  if (!title) title = "";
  if (!text) text = "";
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
  if (!display) return;

  const int screen = DefaultScreen(display);
  XFontStruct* font = XLoadQueryFont(display, "fixed");
  const int ascent = font ? font->ascent : 10;
  const int line_height = font ? font->ascent + font->descent : 13;
  auto text_width = [&](const char* s, int n) { return font ? XTextWidth(font, s, n) : n * 6; };

  // The text's lines, at line feeds.
  int lines = 1, widest = 0;
  for (const char* s = text;;) {
    const char* end = std::strchr(s, '\n');
    const int n = end ? int(end - s) : int(std::strlen(s));
    const int w = text_width(s, n);
    if (w > widest) widest = w;
    if (!end) break;
    lines++;
    s = end + 1;
  }
  const int pad = 16, button_w = 80, button_h = line_height + 10;
  int win_w = widest + 2 * pad;
  if (win_w < button_w + 2 * pad) win_w = button_w + 2 * pad;
  const int win_h = pad + lines * line_height + pad + button_h + pad;
  const int win_x = (screen_width - win_w) / 2 > 0 ? (screen_width - win_w) / 2 : 0;
  const int win_y = (screen_height - win_h) / 2 > 0 ? (screen_height - win_h) / 2 : 0;
  const unsigned long black = BlackPixel(display, screen), white = WhitePixel(display, screen);

  Window window = XCreateSimpleWindow(display, root, win_x, win_y, unsigned(win_w), unsigned(win_h), 1, black, white);
  XStoreName(display, window, title);
  XClassHint class_hint;
  char res_name[] = "vantelo", res_class[] = "Vantelo";
  class_hint.res_name = res_name;
  class_hint.res_class = res_class;
  XSetClassHint(display, window, &class_hint);
  Atom wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &wm_delete, 1);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
  XSizeHints size{};
  size.flags = PPosition | PMinSize | PMaxSize;
  size.x = win_x;
  size.y = win_y;
  size.min_width = size.max_width = win_w;
  size.min_height = size.max_height = win_h;
  XSetWMNormalHints(display, window, &size);
  XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  GC gc = XCreateGC(display, window, 0, nullptr);
  if (font) XSetFont(display, gc, font->fid);
  XMapRaised(display, window);

  const int bx = (win_w - button_w) / 2, by = win_h - pad - button_h;
  bool pressed_on_button = false, done = false;
  while (!done) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.xany.window != window) continue;  // root events: the facts are read again below
    switch (event.type) {
      case MapNotify:
        // Keys go to the box even without a window manager to give it focus.
        x_error_seen = 0;
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        break;
      case Expose: {
        if (event.xexpose.count != 0) break;
        XClearWindow(display, window);
        XSetForeground(display, gc, black);
        int y = pad + ascent;
        for (const char* s = text;; y += line_height) {
          const char* end = std::strchr(s, '\n');
          const int n = end ? int(end - s) : int(std::strlen(s));
          XDrawString(display, window, gc, pad, y, s, n);
          if (!end) break;
          s = end + 1;
        }
        XDrawRectangle(display, window, gc, bx, by, unsigned(button_w), unsigned(button_h));
        const int ok_w = text_width("OK", 2);
        XDrawString(display, window, gc, bx + (button_w - ok_w) / 2, by + (button_h - line_height) / 2 + ascent, "OK", 2);
        break;
      }
      case KeyPress: {
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape) done = true;
        break;
      }
      case ButtonPress:
        pressed_on_button = event.xbutton.button == Button1 && event.xbutton.x >= bx &&
                            event.xbutton.x < bx + button_w && event.xbutton.y >= by && event.xbutton.y < by + button_h;
        break;
      case ButtonRelease:
        if (pressed_on_button && event.xbutton.x >= bx && event.xbutton.x < bx + button_w && event.xbutton.y >= by &&
            event.xbutton.y < by + button_h)
          done = true;
        pressed_on_button = false;
        break;
      case ClientMessage:
        if (Atom(event.xclient.data.l[0]) == wm_delete) done = true;
        break;
      case DestroyNotify:
        done = true;
        break;
      default:
        break;
    }
  }
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  if (font) XFreeFont(display, font);
  XSync(display, False);
  read_screen_size();
  read_refresh_period();
  work_area_stale = 1;
}
