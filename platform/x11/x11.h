// The X11 backend's rooms and what they share. The services themselves are
// declared in platform/backend_x11.h; this header is for the files of this
// folder only:
//   connection.cpp   the connection, X errors, the events the server sends,
//                    the screen's description (the surface record)
//   outputs.cpp      the screen's size and refresh rate, the desktop's scale
//   work_area.cpp    the work area: the primary monitor, or the pointer's,
//                    less its panels
//   wait.cpp         the pointer and keys, and waiting for input: the
//                    choice of method and the XInput 2 raw-motion wait
//   wait_server.cpp  the wait the server does on the SYNC idle counters
//   desktop.cpp      reading the desktop under the box; pixels between the
//                    server's layout and packed rows
//   box.cpp          the box window
//   message_box.cpp  the message box
//
// One connection, opened by x11_display_open and kept for the whole run. The
// screen's size, the work area, the refresh rate and the desktop's scale are
// cached and read again only when the server says they changed (root
// resized, a RandR change, or a root property they depend on), so a pass
// with nothing shown, settings check or not, costs one round trip: the
// pointer query.
//
// The connection's state lives in one record, `x11`, owned by
// connection.cpp. A room keeps what no other room reads to itself.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "platform/backend_x11.h"
#include "platform/display.h"
#include "platform/platform.h"

// What the root window is asked to report: size changes and the properties
// the work area depends on; while the box is shown, also its children's
// mapping and stacking, to see a window come above the box.
constexpr long X11_ROOT_EVENTS = StructureNotifyMask | PropertyChangeMask;
constexpr long X11_ROOT_EVENTS_WHILE_SHOWN = X11_ROOT_EVENTS | SubstructureNotifyMask;

// The box window. Created on the first show and kept; its background is a
// pixmap of the box's size that every show fills, so the server paints the
// box itself whenever it maps or exposes the window: no frame of an empty
// window is ever seen.
struct X11BoxWindow {
  Window window;
  Visual* visual;
  int depth;
  int opaque_alpha;    // a 32-bit visual with alpha: the fourth byte is 255
  Pixmap pixmap;       // width x height, the window's background
  GC gc;               // plain copy into the pixmap
  XImage* image;       // width x height in the server's layout, our memory
  int width;
  int height;
  int mapped;
  PlatformRect rect;   // where the window is
  int covered;         // another window came above it since the last show
  uint8_t* shown_rows; // the packed rows of the frame the window shows, width * 3 bytes apart
  int shown_valid;     // shown_rows holds that frame
  unsigned long unsynced_serial;  // the first request of a frame sent without a round trip; 0 none
  uint64_t last_show_ns;
  uint64_t last_hide_ns;
  PlatformRect hidden_rect;  // where it was when last unmapped
};

// The desktop under the box as the latest read found it, in the server's
// pixels and as blue, green, red. It stands in for what the box window
// covers when the box moves, and on a screen whose channels are finer than
// 8 bits it gives each pixel the box leaves as it was every bit it had.
struct X11DesktopMemory {
  PlatformRect rect;
  size_t count;
  uint32_t* pixels;   // as the server holds them (at most 32 bits each)
  uint8_t* bgr;       // packed blue, green, red
};

struct X11Context {
  Display* display;  // null until x11_display_open succeeds
  Window root;
  int screen_width;
  int screen_height;
  int screen_depth;
  int screen_bits;       // bits per pixel of the root's depth in images
  int randr_event_base;  // -1 without RandR
  int randr_monitors;    // the server knows RandR 1.5 monitors
  int shape_input;       // the server takes an input region (SHAPE 1.1)
  // Set when the server says what they depend on changed; outputs.cpp
  // reads them again at the next call.
  int work_area_stale;
  int scale_stale;
  uint64_t refresh_period_ns;
  // Set by the error handler, which Xlib calls from inside the call that
  // read the error: a request failed. Cleared before the requests whose
  // failure a service reports.
  int x_error_seen;
  unsigned long last_error_serial;  // the request the latest error was for
  // When the latest pointer query was answered (monotonic milliseconds).
  uint64_t last_query_ms;
  // The pointer as the wait's own query found it when the wait ended is
  // there for the next x11_pointer_position call: the pass right after the
  // wait.
  int answer_ready;
  X11BoxWindow box;
  X11DesktopMemory desktop;
};
extern X11Context x11;

// connection.cpp
// Takes the events Xlib has read already and marks what they change.
void x11_take_events();
// Says so on standard error and ends the process (X11_EXIT_DISPLAY_LOST).
int x11_display_lost(Display*);
// The atom named the prefix followed by the number in decimal.
Atom x11_atom_numbered(const char* prefix, unsigned number);

// outputs.cpp
void x11_read_screen_size();
void x11_read_refresh_period();

// work_area.cpp
// Learns the names of the properties the work area is read from.
void x11_work_area_open();
// Marks the work area stale when the property changed is one it was read
// from (on the root window, or a panel's strut).
void x11_work_area_note(const XPropertyEvent* event);
// A pointer on a monitor other than the one whose work area was given last
// moved to a place in that work area that is in no hot region (see
// work_area.cpp).
void x11_pointer_keep_to_monitor(int* x, int* y);

// wait.cpp
// Chooses the wait method for the open connection (VANTELO_X11_WAIT).
void x11_wait_choose();
// The pointer for this pass: the answer ready from the wait's own query,
// else a new query's. The answer stays ready for the x11_pointer_position
// call of the same pass, which takes it without asking again.
void x11_pointer_for_pass(int* x, int* y);
// Keeps a pointer query's answer. 1 when the pointer or a button differs
// from the answer before.
int x11_note_pointer(int x, int y, unsigned mask);

// wait_server.cpp
// 1 when the server has the idle counters and the waiter connection opened.
int x11_idle_counters_find();
// 1 when the pointer or a button changed, 0 at the due time.
int x11_idle_counter_wait(uint32_t rest_ms, uint32_t due_in_ms);

// desktop.cpp
unsigned long x11_channel_put(uint8_t value, unsigned long mask);
// Whether the image holds blue, green, red bytes in 32-bit pixels.
bool x11_blue_green_red_32(const XImage* image);
