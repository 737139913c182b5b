// The box window on an X server (see x11.h).
//
// The box is shown in a window of its own: an override-redirect window, so
// no window manager frames, lists or focuses it, with an empty input region,
// so the pointer's clicks, wheel and drags reach whatever lies beneath. The
// root window is only ever read. When the box goes the window is unmapped
// and the server (or the compositor) paints what is beneath as it is now;
// when the process dies the server destroys the window with the connection,
// so nothing of the box can stay behind.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/backend_common.h"
#include "platform/x11/x11.h"

// Waits until one refresh period has passed since `since_ns`.
static void wait_refresh_since(uint64_t since_ns) {
  if (!since_ns) return;
  const uint64_t elapsed = platform_monotonic_ns() - since_ns;
  if (elapsed < x11.refresh_period_ns) platform_sleep_ns(x11.refresh_period_ns - elapsed);
}

static void box_free_pixels() {
  if (x11.box.image) XDestroyImage(x11.box.image);  // frees the data too
  if (x11.box.pixmap) XFreePixmap(x11.display, x11.box.pixmap);
  std::free(x11.box.shown_rows);
  x11.box.shown_rows = nullptr;
  x11.box.shown_valid = 0;
  x11.box.image = nullptr;
  x11.box.pixmap = 0;
  x11.box.width = x11.box.height = 0;
}

// Names the window for tools and compositors, in the words of the window
// properties they read. It is an override-redirect window, so no window
// manager lists it (not in _NET_CLIENT_LIST, taskbars, pagers or window
// switchers) or gives it the focus; the hints say the same to anyone asking.
static void box_describe_window() {
  XClassHint class_hint;
  char res_name[] = "vantelo", res_class[] = "Vantelo";
  class_hint.res_name = res_name;
  class_hint.res_class = res_class;
  XSetClassHint(x11.display, x11.box.window, &class_hint);
  XStoreName(x11.display, x11.box.window, "Vantelo");
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(x11.display, x11.box.window, &hints);
  const Atom type = XInternAtom(x11.display, "_NET_WM_WINDOW_TYPE", False);
  Atom tooltip = XInternAtom(x11.display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  XChangeProperty(x11.display, x11.box.window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&tooltip), 1);
}

// Whether a compositing manager runs on the screen: it owns the selection
// _NET_WM_CM_Sn.
static bool compositor_running() {
  const Atom selection = x11_atom_numbered("_NET_WM_CM_S", unsigned(DefaultScreen(x11.display)));
  return XGetSelectionOwner(x11.display, selection) != None;
}

// The visual of the box window. The root's own, so that the window's pixels
// are the desktop's (every bit of a 30-bit screen's); but under a
// compositor a 32-bit visual with alpha, all opaque, where there is one:
// compositors draw shadows around opaque override-redirect windows and
// leave windows with alpha as they are, and a shadow would change pixels
// outside the box.
static void box_choose_visual(Visual** visual, int* depth, Colormap* colormap) {
  const int screen = DefaultScreen(x11.display);
  *visual = DefaultVisual(x11.display, screen);
  *depth = x11.screen_depth;
  *colormap = CopyFromParent;
  XVisualInfo info;
  if (!compositor_running() || !XMatchVisualInfo(x11.display, screen, 32, TrueColor, &info)) return;
  // Only the usual layout: alpha above red, green, blue of 8 bits each.
  if (info.red_mask != 0xFF0000u || info.green_mask != 0xFF00u || info.blue_mask != 0xFFu) return;
  *visual = info.visual;
  *depth = 32;
  *colormap = XCreateColormap(x11.display, x11.root, info.visual, AllocNone);
}

// The window, its background pixmap and image, for a box of width x height.
static int box_prepare(int width, int height) {
  if (!x11.box.window) {
    Visual* visual = nullptr;
    Colormap colormap = CopyFromParent;
    box_choose_visual(&visual, &x11.box.depth, &colormap);
    x11.box.visual = visual;
    x11.box.opaque_alpha = x11.box.depth == 32 && x11.screen_depth != 32;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.save_under = False;
    attributes.event_mask = 0;
    attributes.colormap = colormap;
    unsigned long mask = CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWSaveUnder | CWEventMask;
    if (colormap != CopyFromParent) mask |= CWColormap;
    x11.x_error_seen = 0;
    x11.box.window = XCreateWindow(x11.display, x11.root, 0, 0, unsigned(width), unsigned(height), 0, x11.box.depth,
                                   InputOutput, visual, mask, &attributes);
    if (!x11.box.window) return 0;
    // No input region at all: the pointer sees through the box.
    if (x11.shape_input)
      XShapeCombineRectangles(x11.display, x11.box.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    box_describe_window();
    x11.box.gc = XCreateGC(x11.display, x11.box.window, 0, nullptr);
  }
  if (x11.box.width == width && x11.box.height == height && x11.box.image) return 1;
  box_free_pixels();
  XImage* image = XCreateImage(x11.display, x11.box.visual, unsigned(x11.box.depth), ZPixmap, 0, nullptr,
                               unsigned(width), unsigned(height), 32, 0);
  if (!image) return 0;
  image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(height), 1));
  if (!image->data) {
    XDestroyImage(image);
    return 0;
  }
  x11.box.image = image;
  x11.box.shown_rows = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 3));
  x11.box.shown_valid = 0;
  x11.box.pixmap =
      XCreatePixmap(x11.display, x11.box.window, unsigned(width), unsigned(height), unsigned(x11.box.depth));
  XSetWindowBackgroundPixmap(x11.display, x11.box.window, x11.box.pixmap);
  x11.box.width = width;
  x11.box.height = height;
  return 1;
}

// --- packed rows into the server's pixels ----------------------------------------------

// A row of packed blue, green, red into 32-bit pixels of the same bytes,
// the fourth byte `alpha`. Each pixel but the last is one unaligned 4-byte
// read (its fourth byte belongs to the next pixel and is replaced).
static void row_to_bgrx_plain(const uint8_t* from, uint8_t* to, int width, uint32_t alpha) {
  int x = 0;
  for (; x + 1 < width; x++) {
    uint32_t pixel;
    std::memcpy(&pixel, from + 3 * x, 4);
    pixel = (pixel & 0xFFFFFFu) | alpha;
    std::memcpy(to + 4 * x, &pixel, 4);
  }
  if (x < width) {
    const uint32_t pixel = uint32_t(from[3 * x]) | uint32_t(from[3 * x + 1]) << 8 | uint32_t(from[3 * x + 2]) << 16 | alpha;
    std::memcpy(to + 4 * x, &pixel, 4);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a shuffle: 16 bytes read (12 used), 16 written. The read
// stays in the row while two more pixels follow the four.
__attribute__((target("ssse3"))) static void row_to_bgrx_ssse3(const uint8_t* from, uint8_t* to, int width,
                                                               uint32_t alpha) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i fourth = _mm_set1_epi32(int(alpha));
  int x = 0;
  for (; x + 6 <= width; x += 4) {
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_or_si128(_mm_shuffle_epi8(packed, spread), fourth));
  }
  row_to_bgrx_plain(from + 3 * x, to + 4 * x, width - x, alpha);
}
#endif

// Chosen once, for the processor: the shuffle where it has SSSE3.
static void (*row_to_bgrx)(const uint8_t*, uint8_t*, int, uint32_t) = nullptr;

static void choose_row_to_bgrx() {
  row_to_bgrx = row_to_bgrx_plain;
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) row_to_bgrx = row_to_bgrx_ssse3;
#endif
}

// Fills the image from packed rows. A pixel the box leaves as the desktop
// was gets the desktop's own pixel, every bit of it; the others are built
// from their 8-bit channels (repeated into the low bits of wider ones).
static void box_fill_image(PlatformRect rect, const uint8_t* rows, int pitch) {
  XImage* image = x11.box.image;
  const int width = x11.box.width, height = x11.box.height;
  if (x11_blue_green_red_32(image)) {
    if (!row_to_bgrx) choose_row_to_bgrx();
    const uint32_t alpha = x11.box.opaque_alpha ? 0xFF000000u : 0;
    for (int y = 0; y < height; y++)
      row_to_bgrx(rows + size_t(y) * size_t(pitch),
                  reinterpret_cast<uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line), width, alpha);
    return;
  }
  // The desktop's own pixels fit only a window of the root's visual.
  const unsigned long alpha = x11.box.opaque_alpha ? 0xFF000000u : 0;
  const bool remembered = x11.box.visual == DefaultVisual(x11.display, DefaultScreen(x11.display)) &&
                          x11.desktop.pixels && platform_rect_same(x11.desktop.rect, rect);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t* p = rows + size_t(y) * size_t(pitch) + size_t(x) * 3;
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      if (remembered && std::memcmp(p, x11.desktop.bgr + i * 3, 3) == 0) {
        XPutPixel(image, x, y, x11.desktop.pixels[i]);
        continue;
      }
      XPutPixel(image, x, y,
                alpha | x11_channel_put(p[2], image->red_mask) | x11_channel_put(p[1], image->green_mask) |
                    x11_channel_put(p[0], image->blue_mask));
    }
}

// Whether the packed rows are the frame the window shows; if not, they are
// kept as that frame (the caller sends them).
static bool box_same_frame(const uint8_t* rows, int pitch) {
  const size_t row_bytes = size_t(x11.box.width) * 3;
  bool same = x11.box.shown_valid != 0;
  for (int y = 0; same && y < x11.box.height; y++)
    same = std::memcmp(rows + size_t(y) * size_t(pitch), x11.box.shown_rows + y * row_bytes, row_bytes) == 0;
  if (same || !x11.box.shown_rows) return same;
  for (int y = 0; y < x11.box.height; y++)
    std::memcpy(x11.box.shown_rows + y * row_bytes, rows + size_t(y) * size_t(pitch), row_bytes);
  x11.box.shown_valid = 1;
  return false;
}

PlatformShowResult x11_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  // A box that cannot be shown is hidden: the result is then always that
  // nothing of it is on the screen.
  if (!x11.display) return PLATFORM_SHOW_OFF;
  if (!platform_rect_on_screen(rect, x11.screen_width, x11.screen_height) || x11.screen_bits < 24) {
    x11_box_hide();
    return PLATFORM_SHOW_OFF;
  }
  // A box on screen is drawn again once a refresh, not as fast as the CPU
  // goes.
  wait_refresh_since(x11.box.last_show_ns);
  x11_take_events();
  // A frame sent without a round trip is checked now: an error the server
  // reported for its requests since (read with a later reply) means the box
  // may not show as sent.
  if (x11.box.unsynced_serial && long(x11.last_error_serial - x11.box.unsynced_serial) >= 0) {
    x11.box.unsynced_serial = 0;
    x11_box_hide();
    return PLATFORM_SHOW_OFF;
  }
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (!box_prepare(width, height)) {
    x11_box_hide();
    return PLATFORM_SHOW_OFF;
  }
  // The box in place: a frame with the same pixels sends nothing. The
  // window keeps it, and the server paints it from the background pixmap
  // whenever it is exposed.
  const bool in_place = x11.box.mapped && platform_rect_same(rect, x11.box.rect);
  if (!in_place) x11.box.shown_valid = 0;
  const bool same = box_same_frame(rows, pitch);
  if (same && !x11.box.covered) {
    x11.box.last_show_ns = platform_monotonic_ns();
    return PLATFORM_SHOW_DONE;
  }
  const unsigned long first = NextRequest(x11.display);
  if (!same) {
    box_fill_image(rect, rows, pitch);
    XPutImage(x11.display, x11.box.pixmap, x11.box.gc, x11.box.image, 0, 0, 0, 0, unsigned(width), unsigned(height));
  }
  if (!in_place)
    XMoveResizeWindow(x11.display, x11.box.window, rect.left, rect.top, unsigned(width), unsigned(height));
  if (!x11.box.mapped) {
    XSelectInput(x11.display, x11.root, X11_ROOT_EVENTS_WHILE_SHOWN);
    // Mapping paints the background, which is the box already.
    XMapRaised(x11.display, x11.box.window);
  } else {
    if (!same) XClearWindow(x11.display, x11.box.window);
    if (x11.box.covered) XRaiseWindow(x11.display, x11.box.window);
  }
  x11.box.mapped = 1;
  x11.box.covered = 0;
  x11.box.rect = rect;
  if (in_place) {
    // A new frame in place needs no round trip of its own: the next reply
    // (the pass's pointer query) comes after the server has done it, and an
    // error for it is found by the next show.
    XFlush(x11.display);
    x11.box.unsynced_serial = first;
  } else {
    // Where the box comes up or moves, the pass waits until the server has
    // done it: the box is on screen when the pass ends, and a failure is
    // known at once.
    XSync(x11.display, False);
    x11.box.unsynced_serial = 0;
    if (x11.last_error_serial && long(x11.last_error_serial - first) >= 0) {
      x11_box_hide();
      return PLATFORM_SHOW_OFF;
    }
  }
  x11.box.last_show_ns = platform_monotonic_ns();
  return PLATFORM_SHOW_DONE;
}

int x11_box_keeps_showing() { return 1; }

int x11_box_hide() {
  if (!x11.display || !x11.box.mapped) return 1;
  XUnmapWindow(x11.display, x11.box.window);
  XSelectInput(x11.display, x11.root, X11_ROOT_EVENTS);
  XSync(x11.display, False);
  x11.box.mapped = 0;
  x11.box.covered = 0;
  x11.box.hidden_rect = x11.box.rect;
  x11.box.last_hide_ns = platform_monotonic_ns();
  return 1;
}
