// The GNOME backend's shared state (see backend_gnome.h): the session bus,
// what the host last said, and the calls every room makes. For the files
// of platform/gnome/ only.
#pragma once

#include <cstdint>

#include "platform/backend_gnome.h"
#include "platform/sd_bus_library.h"

constexpr char HOST_SERVICE[] = "org.gnome.Shell";
constexpr char HOST_PATH[] = "/org/vantelo/Host";
constexpr char HOST_INTERFACE[] = "org.vantelo.Host1";
// The host's answer to Open while another program is its client.
constexpr char HOST_ERROR_BUSY[] = "org.vantelo.Host1.Error.Busy";

// Buttons as the host reports them.
constexpr uint32_t HOST_BUTTON_LEFT = 1;
constexpr uint32_t HOST_BUTTON_RIGHT = 2;
constexpr uint32_t HOST_BUTTON_MIDDLE = 4;

struct GnomeContext {
  sd_bus* bus;
  int opened;            // the host took us as its client (and has not gone since)
  PlatformRect work_area;
  int screen_width, screen_height;
  int scale_percent;     // 0 until the host said
  int pointer_x, pointer_y;
  uint32_t buttons_held;
  uint32_t buttons_pressed;  // pressed since key_down last asked
  int news;              // a report came since the last wait began
  PlatformRect watched;  // what the host was last told to watch
  int watch_told;
};
extern GnomeContext gn;

// Asks the host to take us as its client; 1 when it did (the work area and
// the rest are then known). Failures are said on standard error unless
// quiet. Sets *refused to the D-Bus error's name when the host answered
// with one.
int gnome_host_open(int quiet, const char** refused);
// A method call to the host with the arguments already appended to
// *call; the reply (to be unreferenced) in *reply when not null. 1 on
// success. A host that is gone (the extension disabled, the Shell
// restarting) marks us not opened, so that the next pass asks again.
int gnome_host_call(sd_bus_message* call, sd_bus_message** reply);
// A new method call to the host, or null.
sd_bus_message* gnome_host_method(const char* member);
// Reads what came on the bus without waiting.
void gnome_bus_drain();
// Reads what comes on the bus until the monotonic time end_ms.
void gnome_bus_read_until(uint64_t end_ms);
