// The GNOME backend's bus: the choice of backend, the host's opening (and
// the extension's enabling), the reports it sends, the wait (see
// backend_gnome.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/gnome/gnome.h"

static constexpr GnomeContext gnome_before_open() {
  GnomeContext c = {};
  // Far from every box until the host reports the pointer.
  c.pointer_x = c.pointer_y = -1000000;
  return c;
}
GnomeContext gn = gnome_before_open();

static int chosen = -1;
// The Shell's unique name: reports from anyone else are not believed.
static char shell_name[256];

// A call's reply may wait while the Shell is busy drawing; far longer
// means the Shell is stuck, and the pass is tried again.
constexpr uint64_t CALL_TIMEOUT_US = 5000000;

// --- choice --------------------------------------------------------------------------

static bool lists_gnome(const char* desktops) {
  // A colon-separated list, such as "ubuntu:GNOME".
  for (const char* p = desktops; p && *p;) {
    const char* end = std::strchr(p, ':');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    if (n == 5 && std::strncmp(p, "GNOME", 5) == 0) return true;
    p = end ? end + 1 : nullptr;
  }
  return false;
}

int gnome_chosen() {
  if (chosen >= 0) return chosen;
  const char* forced = std::getenv("VANTELO_BACKEND");
  if (forced && *forced) return chosen = std::strcmp(forced, "gnome") == 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return chosen = wayland && *wayland && lists_gnome(std::getenv("XDG_CURRENT_DESKTOP"));
}

// --- the Shell's going ---------------------------------------------------------------

static void shell_lost() {
  std::fprintf(stderr, "vantelo: GNOME Shell went away (its session bus or its name)\n");
  std::fflush(nullptr);
  std::_Exit(GNOME_EXIT_SHELL_LOST);
}

static int shell_owner_changed(sd_bus_message* m, void*, sd_bus_error*) {
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  if (sdbus.read(m, "sss", &name, &old_owner, &new_owner) >= 0 && name && std::strcmp(name, HOST_SERVICE) == 0 &&
      new_owner && !*new_owner)
    shell_lost();
  return 0;
}

// --- reports ---------------------------------------------------------------------------

static int read_rect(sd_bus_message* m, PlatformRect* r) {
  int32_t left, top, right, bottom;
  if (sdbus.read(m, "(iiii)", &left, &top, &right, &bottom) < 0) return 0;
  *r = PlatformRect{left, top, right, bottom};
  return 1;
}

// The work area, the screen and the scale, as Open answers and Area says.
static int read_area(sd_bus_message* m) {
  PlatformRect area;
  int32_t width, height, scale;
  if (!read_rect(m, &area) || sdbus.read(m, "(ii)", &width, &height) < 0 || sdbus.read(m, "i", &scale) < 0)
    return 0;
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return 0;
  gn.work_area = platform_rect_intersect(area, PlatformRect{0, 0, width, height});
  gn.screen_width = width;
  gn.screen_height = height;
  gn.scale_percent = scale > 0 && scale <= 1600 ? scale : 0;
  return 1;
}

static int host_report(sd_bus_message* m, void*, sd_bus_error*) {
  const char* sender = sdbus.get_sender(m);
  if (!sender || std::strcmp(sender, shell_name) != 0) return 0;
  if (sdbus.is_signal(m, HOST_INTERFACE, "Pointer") > 0) {
    int32_t x, y;
    uint32_t buttons;
    if (sdbus.read(m, "iiu", &x, &y, &buttons) < 0) return 0;
    gn.pointer_x = x;
    gn.pointer_y = y;
    gn.buttons_pressed |= buttons & ~gn.buttons_held;
    gn.buttons_held = buttons;
    gn.news = 1;
  } else if (sdbus.is_signal(m, HOST_INTERFACE, "Area") > 0) {
    if (read_area(m)) gn.news = 1;
  }
  return 0;
}

// --- calls -----------------------------------------------------------------------------

static bool error_is(const sd_bus_error* e, const char* name) { return sdbus.error_has_name(e, name) > 0; }

// The bus itself broke: the Shell's session is over.
static void check_bus(int r) {
  if (r == -ECONNRESET || r == -ENOTCONN || r == -EPIPE || r == -ESHUTDOWN) shell_lost();
}

sd_bus_message* gnome_host_method(const char* member) {
  sd_bus_message* call = nullptr;
  if (sdbus.new_method_call(gn.bus, &call, HOST_SERVICE, HOST_PATH, HOST_INTERFACE, member) < 0) return nullptr;
  return call;
}

int gnome_host_call(sd_bus_message* call, sd_bus_message** reply) {
  if (!call) return 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* answer = nullptr;
  const int r = sdbus.call(gn.bus, call, CALL_TIMEOUT_US, &error, &answer);
  sdbus.message_unref(call);
  check_bus(r);
  if (r < 0 && (error_is(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) || error_is(&error, SD_BUS_ERROR_UNKNOWN_METHOD) ||
                error_is(&error, SD_BUS_ERROR_ACCESS_DENIED) || error_is(&error, SD_BUS_ERROR_SERVICE_UNKNOWN))) {
    // The host is gone or no longer knows us (the extension was disabled
    // and enabled again, as around a locked screen): asked again later.
    gn.opened = 0;
    gn.watch_told = 0;
  }
  sdbus.error_free(&error);
  if (r < 0) return 0;
  if (reply) *reply = answer;
  else sdbus.message_unref(answer);
  return 1;
}

int gnome_host_open(int quiet, const char** refused) {
  static char error_name[128];
  *refused = nullptr;
  sd_bus_message* call = gnome_host_method("Open");
  if (!call) return 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sdbus.call(gn.bus, call, CALL_TIMEOUT_US, &error, &reply);
  sdbus.message_unref(call);
  check_bus(r);
  int ok = 0;
  if (r >= 0) {
    const char* sender = sdbus.get_sender(reply);
    if (sender && std::strlen(sender) < sizeof shell_name) std::strcpy(shell_name, sender);
    ok = sender && read_area(reply);
    if (!ok && !quiet) std::fprintf(stderr, "vantelo: the GNOME Shell extension answered Open strangely\n");
  } else {
    if (error.name) {
      std::snprintf(error_name, sizeof error_name, "%s", error.name);
      *refused = error_name;
    }
    // Not there, and another client, are said by the caller.
    if (!quiet && !error_is(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) && !error_is(&error, SD_BUS_ERROR_UNKNOWN_METHOD) &&
        !error_is(&error, HOST_ERROR_BUSY))
      std::fprintf(stderr, "vantelo: the GNOME Shell extension refused: %s\n",
                   error.message ? error.message : std::strerror(-r));
  }
  sdbus.error_free(&error);
  sdbus.message_unref(reply);
  gn.opened = ok;
  gn.watch_told = 0;
  return ok;
}

// --- opening ---------------------------------------------------------------------------

// What the Shell knows of our extension: -1 when the Shell cannot be asked,
// 0 not installed, 1 installed.
static int extension_installed() {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int r = sdbus.call_method(gn.bus, HOST_SERVICE, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                  "GetExtensionInfo", &error, &reply, "s", GNOME_EXTENSION_UUID);
  sdbus.error_free(&error);
  int known = -1;
  if (r >= 0) {
    // An unknown extension's info is an empty dictionary.
    known = 0;
    if (sdbus.enter_container(reply, 'a', "{sv}") >= 0 && sdbus.enter_container(reply, 'e', "sv") > 0) known = 1;
  }
  sdbus.message_unref(reply);
  return known;
}

static int extension_enable() {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int r = sdbus.call_method(gn.bus, HOST_SERVICE, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                  "EnableExtension", &error, &reply, "s", GNOME_EXTENSION_UUID);
  int done = 0;
  if (r >= 0) sdbus.read(reply, "b", &done);
  sdbus.error_free(&error);
  sdbus.message_unref(reply);
  return r >= 0 && done;
}

// After enabling, the host comes as the Shell loads the extension.
constexpr int ENABLE_WAIT_MS = 3000;

int gnome_display_open() {
  if (!sd_bus_library_load()) {
    std::fprintf(stderr, "vantelo: sd-bus (libsystemd.so.0) could not be loaded for GNOME Shell: %s\n",
                 sd_bus_library_error());
    return 0;
  }
  const int bus_opened = sdbus.open_user(&gn.bus);
  if (bus_opened < 0) {
    gn.bus = nullptr;
    std::fprintf(stderr, "vantelo: no session bus to reach GNOME Shell: %s\n", std::strerror(-bus_opened));
    return 0;
  }
  if (sdbus.add_match(gn.bus, nullptr,
                      "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                      "member='NameOwnerChanged',arg0='org.gnome.Shell'",
                      shell_owner_changed, nullptr) < 0 ||
      sdbus.add_filter(gn.bus, nullptr, host_report, nullptr) < 0) {
    std::fprintf(stderr, "vantelo: could not listen on the session bus\n");
    return 0;
  }
  const char* refused = nullptr;
  if (gnome_host_open(0, &refused)) return 1;
  if (refused && std::strcmp(refused, HOST_ERROR_BUSY) == 0) {
    std::fprintf(stderr, "vantelo: another vantelo already shows its box on this desktop\n");
    std::fflush(nullptr);
    std::_Exit(GNOME_EXIT_ANOTHER_SHOWS);
  }
  if (refused && std::strcmp(refused, SD_BUS_ERROR_SERVICE_UNKNOWN) == 0) {
    std::fprintf(stderr, "vantelo: GNOME Shell is not running on this session bus\n");
    return 0;
  }
  if (!refused || (std::strcmp(refused, SD_BUS_ERROR_UNKNOWN_OBJECT) != 0 &&
                   std::strcmp(refused, SD_BUS_ERROR_UNKNOWN_METHOD) != 0))
    return PLATFORM_DISPLAY_NO_BOX_SURFACE;
  // The host is not there: the extension is not installed, or not enabled.
  const int installed = extension_installed();
  if (installed == 0) {
    std::fprintf(stderr,
                 "vantelo: the GNOME Shell extension %s is not installed. The vantelo package installs it "
                 "in /usr/share/gnome-shell/extensions/; after installing it, log out and in again (see "
                 "vantelo(1))\n",
                 GNOME_EXTENSION_UUID);
    return PLATFORM_DISPLAY_NO_BOX_SURFACE;
  }
  if (installed < 0 || !extension_enable()) {
    std::fprintf(stderr, "vantelo: the GNOME Shell extension %s could not be enabled\n", GNOME_EXTENSION_UUID);
    return PLATFORM_DISPLAY_NO_BOX_SURFACE;
  }
  std::fprintf(stderr, "vantelo: enabled the GNOME Shell extension %s, which shows the box\n",
               GNOME_EXTENSION_UUID);
  const uint64_t end = platform_monotonic_ms() + ENABLE_WAIT_MS;
  do {
    if (gnome_host_open(1, &refused)) return 1;
    platform_sleep_ns(100000000);
  } while (platform_monotonic_ms() < end);
  if (gnome_host_open(0, &refused)) return 1;
  return PLATFORM_DISPLAY_NO_BOX_SURFACE;
}

void gnome_message_box(const char* title, const char* text) { std::fprintf(stderr, "%s: %s\n", title, text); }

// --- waiting ---------------------------------------------------------------------------

void gnome_bus_drain() {
  int r;
  while ((r = sdbus.process(gn.bus, nullptr)) > 0) {
  }
  check_bus(r);
}

// Reads what comes on the bus until the time is up, or (when stop_on_news)
// a report came.
static void read_until(uint64_t end, bool stop_on_news) {
  for (;;) {
    gnome_bus_drain();
    if (stop_on_news && gn.news) return;
    const uint64_t now = platform_monotonic_ms();
    if (now >= end) return;
    const int r = sdbus.wait(gn.bus, (end - now) * 1000);
    if (r < 0 && r != -EINTR) check_bus(r);
  }
}

void gnome_bus_read_until(uint64_t end_ms) { read_until(end_ms, false); }

int gnome_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  const uint64_t start = platform_monotonic_ms();
  // The rest reads what comes and keeps it for the end of the rest.
  read_until(start + rest_ms, false);
  read_until(start + due_in_ms, true);
  // At each due time (the settings check, every 10 seconds while idle) the
  // watch is told again: a host that went meanwhile (the extension disabled
  // while the screen was locked, say) is noticed so, and asked again.
  if (!gn.news) gn.watch_told = 0;
  return gn.news;
}

int gnome_wait_sees_input() { return 1; }

int gnome_desktop_scale_percent() { return gn.scale_percent; }
