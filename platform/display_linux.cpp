// The display on Linux: GNOME Shell through its extension (platform/gnome/,
// chosen by gnome_chosen), else an X server (platform/x11/) or a Wayland
// compositor (platform/wayland/), chosen once by wayland_chosen. The screen
// is never written: the box has a window (on Wayland a surface, on GNOME an
// actor of the Shell's) of its own.
#include "platform/backend_gnome.h"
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

// Under GNOME Shell the extension reports the pointer only in the watched
// place (hence watch_place), and waits end when it reports.
static constexpr PlatformDisplay gnome_display_make() {
  PlatformDisplay d = {};
  d.display_open = gnome_display_open;
  d.message_box = gnome_message_box;
  d.screen_describe = gnome_screen_describe;
  d.work_area = gnome_work_area;
  d.pointer_position = gnome_pointer_position;
  d.key_down = gnome_key_down;
  d.box_read_desktop = gnome_box_read_desktop;
  d.box_show = gnome_box_show;
  d.box_hide = gnome_box_hide;
  d.watch_place = gnome_watch_place;
  d.wait_until_due = gnome_wait_until_due;
  d.wait_sees_input = gnome_wait_sees_input;
  d.desktop_scale_percent = gnome_desktop_scale_percent;
  d.box_keeps_showing = gnome_box_keeps_showing;
  return d;
}

static const PlatformDisplay x11_display = x11_display_make();
static const PlatformDisplay wayland_display = wayland_display_make();
static const PlatformDisplay gnome_display = gnome_display_make();

const PlatformDisplay* platform_native_display() {
  if (gnome_chosen()) return &gnome_display;
  return wayland_chosen() ? &wayland_display : &x11_display;
}
