// The display on Windows. The screen is the DirectDraw primary surface,
// reached without a window of our own: the box is written onto it and put
// back (surface.cpp). The work area, pointer, keys and message box come
// from user32, the monitor's DPI from shcore where Windows has it (else the
// screen's from gdi32).
//
// This file holds the message box and fills the display record from the
// rooms of this folder (see win32.h).
#include <windows.h>

#include "platform/display.h"
#include "platform/windows/win32.h"

// No owner window, plain OK button; returns when the user closes it.
static void windows_message_box(const char* title, const char* text) {
  MessageBoxA(nullptr, text ? text : "", title ? title : "", MB_OK);
}

// The pointer is seen everywhere (watch_place stays null). No input to wait
// on: with nothing shown the loop polls (wait_until_due and wait_sees_input
// stay null).
static constexpr PlatformDisplay windows_display_make() {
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
  d.desktop_scale_percent = windows_desktop_scale_percent;
  return d;
}

static const PlatformDisplay windows_display = windows_display_make();

const PlatformDisplay* platform_native_display() { return &windows_display; }
