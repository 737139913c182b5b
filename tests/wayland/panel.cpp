// A panel for the tests on compositors without one of their own: a
// layer-shell surface along the screen's bottom edge, HEIGHT logical units
// high, in one colour, keeping that strip to itself (an exclusive zone of
// its height), as a desktop's bottom panel does.
//   panel HEIGHT RRGGBB
// Says "ready" once the first frame is shown and keeps it until stopped.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

// Sets up a bottom panel by binding the compositor, shared memory and layer-shell globals from the
// registry. It then makes a top-layer surface anchored to the bottom, left and right edges and
// commits it without a buffer. It dispatches until the first configure gives a width, then fills a
// shared-memory buffer of that width with the colour and commits it. The registry and configure
// callbacks fill these globals, and main reads them only after the matching roundtrip or dispatch.
static wl_compositor* compositor = nullptr;
static wl_shm* shm = nullptr;
static zwlr_layer_shell_v1* layer_shell = nullptr;
// Zero until layer_configure runs; main reads it once, after the first configure.
static uint32_t configured_width = 0;
static int configured = 0;

static void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
    layer_shell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
}
static void global_remove(void*, wl_registry*, uint32_t) {}
static const wl_registry_listener registry_listener = {global, global_remove};

// The configure is acknowledged before its width is kept, so the buffer committed later answers an
// acknowledged configure.
static void layer_configure(void*, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  configured_width = width;
  configured = 1;
}
// The compositor closed the layer surface: the program ends with status 0.
static void layer_closed(void*, zwlr_layer_surface_v1*) { std::exit(0); }
static const zwlr_layer_surface_v1_listener layer_listener = {layer_configure, layer_closed};

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: panel HEIGHT RRGGBB\n");
    return 2;
  }
  const int height = std::atoi(argv[1]);
  // Alpha is forced opaque: "3050A0" gives 0xFF3050A0; text that is not hex parses to 0, which is
  // black.
  const uint32_t colour = 0xFF000000u | uint32_t(std::strtoul(argv[2], nullptr, 16));
  // atoi gives 0 for text that is not a number, so that case also ends with usage status 2.
  if (height <= 0 || height > 1000) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "panel: no Wayland compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  wl_display_roundtrip(display);
  if (!compositor || !shm || !layer_shell) {
    std::fprintf(stderr, "panel: the compositor offers no layer-shell\n");
    return 1;
  }
  wl_surface* surface = wl_compositor_create_surface(compositor);
  zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(layer_shell, surface, nullptr,
                                                                      ZWLR_LAYER_SHELL_V1_LAYER_TOP, "panel");
  zwlr_layer_surface_v1_add_listener(layer, &layer_listener, nullptr);
  zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                              ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // A width of 0 with both side anchors lets the compositor choose the width, normally the
  // output's.
  zwlr_layer_surface_v1_set_size(layer, 0, uint32_t(height));
  zwlr_layer_surface_v1_set_exclusive_zone(layer, height);
  // This first commit, with no buffer attached, is what makes the compositor send the configure.
  wl_surface_commit(surface);
  while (!configured)
    if (wl_display_dispatch(display) < 0) return 1;
  const int width = int(configured_width);
  // The cap keeps the pool size within int32_t: 16384 × 4 × 1000 = 65,536,000 bytes.
  if (width <= 0 || width > 16384) {
    std::fprintf(stderr, "panel: configured %d wide\n", width);
    return 1;
  }
  const int stride = width * 4;
  const size_t size = size_t(stride) * size_t(height);
  const int fd = memfd_create("panel", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return 1;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return 1;
  uint32_t* pixels = static_cast<uint32_t*>(memory);
  // size / 4 is width × height pixels, one 32-bit word each.
  for (size_t i = 0; i < size / 4; i++) pixels[i] = colour;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  // The roundtrip makes sure the compositor has the frame before "ready" is printed.
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  // This runs until the connection fails; a closed event ends the program from layer_closed
  // instead.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
