// Shared-memory buffers on Wayland (see wayland.h): each in memory of its
// own (memfd), handed to the compositor through a pool made for it and
// dropped at once; busy from its attach until the compositor releases it.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/wayland/wayland.h"

static void buffer_released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = 0; }
static const wl_buffer_listener buffer_listener = {buffer_released};

void wayland_buffer_free(ShmBuffer* b) {
  if (b->buffer) wl_buffer_destroy(b->buffer);
  if (b->pixels) munmap(b->pixels, b->size);
  *b = ShmBuffer{};
}

int wayland_buffer_make(ShmBuffer* b, int width, int height, int stride, uint32_t format) {
  wayland_buffer_free(b);
  const size_t size = size_t(stride) * size_t(height);
  const int fd = memfd_create("vantelo-buffer", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (ftruncate(fd, off_t(size)) != 0) {
    close(fd);
    return 0;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return 0;
  }
  wl_shm_pool* pool = wl_shm_create_pool(wl.shm, fd, int32_t(size));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
  wl_shm_pool_destroy(pool);
  close(fd);
  b->pixels = static_cast<uint8_t*>(memory);
  b->size = size;
  b->width = width;
  b->height = height;
  b->stride = stride;
  b->busy = 0;
  wl_buffer_add_listener(b->buffer, &buffer_listener, b);
  return 1;
}
