// The message box on an X server (see x11.h): a plain window of its own
// with the text and an OK button, drawn with the core font "fixed". The
// text always goes to standard error too, and only there without a
// connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

#include "platform/x11/x11.h"

// Prints the title and text to standard error and, when a connection is open, shows them in a
// fixed-size dialog window centred on the screen, sized from the text's widest line and its line
// count, with an OK button below. It then runs its own event loop on the main connection until the
// dialog is dismissed. It redraws on Expose and ends on Return, keypad Enter or Escape, on a left
// click pressed and released inside the button, on the window manager's close request, or when the
// window is destroyed. Events for other windows are taken off the queue and dropped, so afterwards
// the screen size and refresh period are read again and the work area is marked stale.
void x11_message_box(const char* title, const char* text) {
  if (!title) title = "";
  if (!text) text = "";
  std::fprintf(stderr, "%s: %s\n", title, text);
  std::fflush(stderr);
  if (!x11.display) return;

  const int screen = DefaultScreen(x11.display);
  XFontStruct* font = XLoadQueryFont(x11.display, "fixed");
  // Without the "fixed" font, set metrics stand in: ascent 10, line height 13 and 6 pixels per
  // character.
  const int ascent = font ? font->ascent : 10;
  const int line_height = font ? font->ascent + font->descent : 13;
  auto text_width = [&](const char* s, int n) { return font ? XTextWidth(font, s, n) : n * 6; };

  // The text's lines, at line feeds.
  int lines = 1, widest = 0;
  // Lines are one more than the line feeds, so a trailing line feed adds an empty last line:
  // "ab\n" gives 2 lines.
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
  // The window is never narrower than the button plus padding: empty text with the set metrics
  // gives 80 + 2 * 16 = 112.
  if (win_w < button_w + 2 * pad) win_w = button_w + 2 * pad;
  // With one line and the set metrics: 16 + 13 + 16 + 23 + 16 = 84 pixels high.
  const int win_h = pad + lines * line_height + pad + button_h + pad;
  // A dialog larger than the screen is placed at 0 rather than at a negative offset.
  const int win_x = (x11.screen_width - win_w) / 2 > 0 ? (x11.screen_width - win_w) / 2 : 0;
  const int win_y = (x11.screen_height - win_h) / 2 > 0 ? (x11.screen_height - win_h) / 2 : 0;
  const unsigned long black = BlackPixel(x11.display, screen), white = WhitePixel(x11.display, screen);

  Window window =
      XCreateSimpleWindow(x11.display, x11.root, win_x, win_y, unsigned(win_w), unsigned(win_h), 1, black, white);
  XStoreName(x11.display, window, title);
  XClassHint class_hint;
  char res_name[] = "vantelo", res_class[] = "Vantelo";
  class_hint.res_name = res_name;
  class_hint.res_class = res_class;
  XSetClassHint(x11.display, window, &class_hint);
  Atom wm_delete = XInternAtom(x11.display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(x11.display, window, &wm_delete, 1);
  const Atom type = XInternAtom(x11.display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = XInternAtom(x11.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(x11.display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog),
                  1);
  XSizeHints size{};
  // Equal minimum and maximum sizes ask the window manager not to resize the dialog, whose layout
  // is computed only once.
  size.flags = PPosition | PMinSize | PMaxSize;
  size.x = win_x;
  size.y = win_y;
  size.min_width = size.max_width = win_w;
  size.min_height = size.max_height = win_h;
  XSetWMNormalHints(x11.display, window, &size);
  XSelectInput(x11.display, window,
               ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  GC gc = XCreateGC(x11.display, window, 0, nullptr);
  if (font) XSetFont(x11.display, gc, font->fid);
  XMapRaised(x11.display, window);

  const int bx = (win_w - button_w) / 2, by = win_h - pad - button_h;
  bool pressed_on_button = false, done = false;
  while (!done) {
    XEvent event;
    XNextEvent(x11.display, &event);
    if (event.xany.window != window) continue;  // root events: the facts are read again below
    switch (event.type) {
      case MapNotify:
        // Keys go to the box even without a window manager to give it focus.
        x11.x_error_seen = 0;
        XSetInputFocus(x11.display, window, RevertToPointerRoot, CurrentTime);
        break;
      case Expose: {
        // Only the last Expose of a series redraws, and it clears and repaints the whole window.
        if (event.xexpose.count != 0) break;
        XClearWindow(x11.display, window);
        XSetForeground(x11.display, gc, black);
        int y = pad + ascent;
        // Walks the lines the same way the measuring loop did, one line height apart.
        for (const char* s = text;; y += line_height) {
          const char* end = std::strchr(s, '\n');
          const int n = end ? int(end - s) : int(std::strlen(s));
          XDrawString(x11.display, window, gc, pad, y, s, n);
          if (!end) break;
          s = end + 1;
        }
        XDrawRectangle(x11.display, window, gc, bx, by, unsigned(button_w), unsigned(button_h));
        const int ok_w = text_width("OK", 2);
        XDrawString(x11.display, window, gc, bx + (button_w - ok_w) / 2, by + (button_h - line_height) / 2 + ascent,
                    "OK", 2);
        break;
      }
      case KeyPress: {
        // Index 0 reads the unshifted keysym, so modifiers do not change which key matches.
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape) done = true;
        break;
      }
      case ButtonPress:
        // Only a left-button press inside the button arms it; any release disarms it, and ends the
        // dialog only if it is also inside the button.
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
  XFreeGC(x11.display, gc);
  XDestroyWindow(x11.display, window);
  if (font) XFreeFont(x11.display, font);
  // Waits until the server has handled the destroy, so the reads below see the current state.
  XSync(x11.display, False);
  x11_read_screen_size();
  x11_read_refresh_period();
  x11.work_area_stale = 1;
}
