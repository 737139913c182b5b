// The display on Linux: an X server (platform/x11/) or a Wayland compositor
// (platform/wayland/), chosen once by wayland_chosen. The screen is never
// written: the box has a window (on Wayland a surface) of its own.
#include "platform/backend_wayland.h"
#include "platform/backend_x11.h"
#include "platform/display.h"

// On X11 the pointer is seen everywhere, so there is nothing to watch
// (watch_place stays null).
static constexpr PlatformDisplay x11_display_make() {
  PlatformDisplay d = {};
  d.display_open = x11_display_open;
  d.message_box = x11_message_box;
  d.screen_describe = x11_screen_describe;
  d.monitor_choose = x11_monitor_choose;
  d.work_area = x11_work_area;
  d.pointer_position = x11_pointer_position;
  d.key_down = x11_key_down;
  d.box_read_desktop = x11_box_read_desktop;
  d.box_show = x11_box_show;
  d.box_hide = x11_box_hide;
  d.wait_until_due = x11_wait_until_due;
  d.wait_sees_input = x11_wait_sees_input;
  d.desktop_scale_percent = x11_desktop_scale_percent;
  d.box_keeps_showing = x11_box_keeps_showing;
  return d;
}

// On Wayland the pointer is seen only over the program's surfaces (hence
// watch_place), and waits end when the compositor reports something.
static constexpr PlatformDisplay wayland_display_make() {
  PlatformDisplay d = {};
  d.display_open = wayland_display_open;
  d.message_box = wayland_message_box;
  d.screen_describe = wayland_screen_describe;
  d.work_area = wayland_work_area;
  d.pointer_position = wayland_pointer_position;
  d.key_down = wayland_key_down;
  d.box_read_desktop = wayland_box_read_desktop;
  d.box_show = wayland_box_show;
  d.box_hide = wayland_box_hide;
  d.watch_place = wayland_watch_place;
  d.wait_until_due = wayland_wait_until_due;
  d.wait_sees_input = wayland_wait_sees_input;
  d.desktop_scale_percent = wayland_desktop_scale_percent;
  return d;
}

static const PlatformDisplay x11_display = x11_display_make();
static const PlatformDisplay wayland_display = wayland_display_make();

const PlatformDisplay* platform_native_display() { return wayland_chosen() ? &wayland_display : &x11_display; }
