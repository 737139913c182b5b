// A pointer device for a headless compositor, which has none: adds a
// virtual pointer to the default seat, says "ready" on standard output and
// keeps it until stopped. The seat then offers clients a pointer, and the
// tests move it with the compositor's own commands.
#include <cstdio>
#include <cstring>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static zwlr_virtual_pointer_manager_v1* manager = nullptr;

static void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
static void global_remove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener registry_listener = {global, global_remove};

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer_device: no Wayland compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  wl_display_roundtrip(display);
  if (!manager) {
    std::fprintf(stderr, "pointer_device: the compositor makes no virtual pointers\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* device = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  zwlr_virtual_pointer_v1_destroy(device);
  wl_display_disconnect(display);
  return 0;
}
