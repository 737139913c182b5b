// The tests' pointer on KWin, through its fake-input protocol: binds
// org_kde_kwin_fake_input, authenticates (KWin started with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 grants it), says "ready" and then
// takes one command a line on standard input, answering each with "done"
// once KWin has handled it (a roundtrip):
//   move X Y                  the pointer to X, Y (logical units)
//   press BUTTON, release BUTTON   an evdev button code (272 left, 274 middle)
// The device stays while the program runs, so the seat keeps its pointer
// between commands.
#include <cstdio>
#include <cstring>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static org_kde_kwin_fake_input* fake_input = nullptr;

static void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3)
    fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
}
static void global_remove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener registry_listener = {global, global_remove};

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kwin_pointer: no Wayland compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  wl_display_roundtrip(display);
  if (!fake_input) {
    std::fprintf(stderr, "kwin_pointer: the compositor offers no fake input (version 3)\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake_input, "vantelo tests", "moves the pointer for the tests");
  if (wl_display_roundtrip(display) < 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    double x = 0, y = 0;
    unsigned button = 0;
    if (std::sscanf(line, "move %lf %lf", &x, &y) == 2) {
      org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(x), wl_fixed_from_double(y));
    } else if (std::sscanf(line, "press %u", &button) == 1) {
      org_kde_kwin_fake_input_button(fake_input, button, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (std::sscanf(line, "release %u", &button) == 1) {
      org_kde_kwin_fake_input_button(fake_input, button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      std::printf("unknown command: %s", line);
      std::fflush(stdout);
      continue;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "kwin_pointer: lost the compositor\n");
      return 1;
    }
    std::printf("done\n");
    std::fflush(stdout);
  }
  org_kde_kwin_fake_input_destroy(fake_input);
  wl_display_disconnect(display);
  return 0;
}
