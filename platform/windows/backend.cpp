// The display on Windows. The box shows in a layered window of its own
// (box.cpp); where that window cannot be made, or where VANTELO_BACKEND is
// "directdraw", it is written onto the DirectDraw primary surface and put
// back (surface.cpp). The work area, pointer, keys and message box come
// from user32, the monitor's DPI from shcore where Windows has it (else the
// screen's from gdi32); the hidden loop's wait is woken by raw pointer
// input (wait.cpp), whichever way the box shows.
//
// This file holds the message box, chooses the way at display_open and
// fills the display record from the rooms of this folder (see win32.h).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/windows/win32.h"

namespace {

// One way of showing the box: the record's screen and box services.
struct BoxWay {
  int (*screen_describe)(PlatformScreen* out);
  int (*read_desktop)(PlatformRect rect, uint8_t* rows);
  PlatformShowResult (*show)(PlatformRect rect, const uint8_t* rows, int pitch);
  int (*hide)();
  // The box window keeps its pixels until shown again or hidden; the box
  // written onto the screen must be written again to stay.
  int keeps_showing;
};

constexpr BoxWay window_way = {windows_window_screen_describe, windows_window_read_desktop, windows_window_show,
                               windows_window_hide, 1};
constexpr BoxWay direct_draw_way = {windows_direct_draw_describe, windows_direct_draw_read_desktop,
                                    windows_direct_draw_show, windows_direct_draw_hide, 0};

// Before display_open there is no screen to describe and no box to show.
int closed_describe(PlatformScreen*) { return 0; }
int closed_read_desktop(PlatformRect, uint8_t*) { return 0; }
PlatformShowResult closed_show(PlatformRect, const uint8_t*, int) { return PLATFORM_SHOW_OFF; }
int closed_hide() { return 1; }
constexpr BoxWay closed_way = {closed_describe, closed_read_desktop, closed_show, closed_hide, 0};

// Bound once, at display_open.
const BoxWay* way = &closed_way;

bool direct_draw_chosen() {
  const char* chosen = std::getenv("VANTELO_BACKEND");
  return chosen && std::strcmp(chosen, "directdraw") == 0;
}

int windows_display_open() {
  windows_input_open();
  if (!direct_draw_chosen() && windows_box_window_open()) {
    way = &window_way;
    return 1;
  }
  if (!windows_direct_draw_open()) return 0;
  way = &direct_draw_way;
  return 1;
}

int windows_screen_describe(PlatformScreen* out) { return way->screen_describe(out); }
int windows_box_read_desktop(PlatformRect rect, uint8_t* rows) { return way->read_desktop(rect, rows); }
PlatformShowResult windows_box_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  return way->show(rect, rows, pitch);
}
int windows_box_hide() { return way->hide(); }
int windows_box_keeps_showing() { return way->keeps_showing; }

// No owner window, plain OK button; returns when the user closes it.
void windows_message_box(const char* title, const char* text) {
  MessageBoxA(nullptr, text ? text : "", title ? title : "", MB_OK);
}

// The pointer is seen everywhere (watch_place stays null).
constexpr PlatformDisplay windows_display_make() {
  PlatformDisplay d = {};
  d.display_open = windows_display_open;
  d.message_box = windows_message_box;
  d.screen_describe = windows_screen_describe;
  d.monitor_choose = windows_monitor_choose;
  d.work_area = windows_work_area;
  d.pointer_position = windows_pointer_position;
  d.key_down = windows_key_down;
  d.box_read_desktop = windows_box_read_desktop;
  d.box_show = windows_box_show;
  d.box_hide = windows_box_hide;
  d.wait_until_due = windows_wait_until_due;
  d.wait_sees_input = windows_wait_sees_input;
  d.desktop_scale_percent = windows_desktop_scale_percent;
  d.box_keeps_showing = windows_box_keeps_showing;
  return d;
}

const PlatformDisplay windows_display = windows_display_make();

}  // namespace

const PlatformDisplay* platform_native_display() { return &windows_display; }
