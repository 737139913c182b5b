// Reading the desktop under the box through KWin's screenshot service (see
// kwin_screenshot.h).
#include "platform/wayland/kwin_screenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/sd_bus_library.h"

// sd-bus is loaded for each read and let go after it: a program on KDE
// reads the desktop only as the box appears.
static sd_bus* bus = nullptr;
// Set once the service refused or was missing: it is not asked again.
static int given_up = 0;
static int said = 0;  // the one message about the fallback was written

// The call may wait while KWin first looks up who is asking (it reads the
// desktop entries then); the pixels follow at once.
constexpr uint64_t CALL_TIMEOUT_US = 2000000;
constexpr int PIXELS_TIMEOUT_MS = 1000;
// Far beyond any box: a reply describing more is not believed.
constexpr int MAX_SIDE = 16384;
constexpr size_t MAX_BYTES = size_t(64) << 20;

static void say_once(const char* what, const char* why) {
  if (said) return;
  said = 1;
  std::fprintf(stderr,
               "vantelo: %s (%s); the box is drawn see-through over the desktop instead of on a copy of it\n",
               what, why);
}

static bool error_is(const sd_bus_error* e, const char* name) { return sdbus.error_has_name(e, name); }

// Qt's image formats KWin sends: the byte offset of blue and red in a
// 4-byte pixel, -1 for a format not understood. The pixels of an opaque
// desktop are the same premultiplied or not.
static void channel_offsets(uint32_t format, int* blue, int* red) {
  *blue = *red = -1;
  switch (format) {
    case 4:  // RGB32: 0xffRRGGBB, little-endian in memory: B G R A
    case 5:  // ARGB32
    case 6:  // ARGB32, premultiplied
      *blue = 0, *red = 2;
      break;
    case 16:  // RGBX8888: R G B X in memory
    case 17:  // RGBA8888
    case 18:  // RGBA8888, premultiplied
      *blue = 2, *red = 0;
      break;
    default:
      break;
  }
}

// What the reply says of the image.
struct ImageDesc {
  uint32_t width, height, stride, format;
  int raw;
};

static int read_reply(sd_bus_message* reply, ImageDesc* d) {
  *d = ImageDesc{};
  if (sdbus.enter_container(reply, 'a', "{sv}") < 0) return 0;
  while (sdbus.enter_container(reply, 'e', "sv") > 0) {
    const char* key = nullptr;
    const char* contents = nullptr;
    if (sdbus.read(reply, "s", &key) < 0 || sdbus.peek_type(reply, nullptr, &contents) < 0)
      return 0;
    uint32_t* number = std::strcmp(key, "width") == 0    ? &d->width
                       : std::strcmp(key, "height") == 0 ? &d->height
                       : std::strcmp(key, "stride") == 0 ? &d->stride
                       : std::strcmp(key, "format") == 0 ? &d->format
                                                         : nullptr;
    if (number && contents && std::strcmp(contents, "u") == 0) {
      if (sdbus.read(reply, "v", "u", number) < 0) return 0;
    } else if (std::strcmp(key, "type") == 0 && contents && std::strcmp(contents, "s") == 0) {
      const char* type = nullptr;
      if (sdbus.read(reply, "v", "s", &type) < 0) return 0;
      d->raw = type && std::strcmp(type, "raw") == 0;
    } else if (sdbus.skip(reply, "v") < 0) {
      return 0;
    }
    if (sdbus.exit_container(reply) < 0) return 0;
  }
  return sdbus.exit_container(reply) >= 0;
}

static uint64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// Reads size bytes from the pipe, waiting PIXELS_TIMEOUT_MS at most. 1 when
// all came.
static int read_pixels(int fd, uint8_t* to, size_t size) {
  const uint64_t end = monotonic_ms() + PIXELS_TIMEOUT_MS;
  size_t got = 0;
  while (got < size) {
    const uint64_t now = monotonic_ms();
    if (now >= end) return 0;
    pollfd in = {fd, POLLIN, 0};
    if (poll(&in, 1, int(end - now)) <= 0) continue;
    const ssize_t n = read(fd, to + got, size - got);
    if (n == 0) return 0;  // KWin closed it early
    if (n < 0) continue;   // EINTR, EAGAIN
    got += size_t(n);
  }
  return 1;
}

// Sends CaptureArea with the pipe's write end; the reply (or null) in
// *reply. Says why once, and gives up for good, when the service refused or
// is missing.
static int capture_call(const KwinArea& a, int write_end, sd_bus_message** reply) {
  sd_bus_message* call = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int r = sdbus.new_method_call(bus, &call, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                         "org.kde.KWin.ScreenShot2", "CaptureArea");
  // In device pixels on a scaled output: the image is then frame-sized.
  const bool native = a.frame_width != a.width || a.frame_height != a.height;
  if (r >= 0) r = sdbus.append(call, "iiuu", int32_t(a.left), int32_t(a.top), uint32_t(a.width),
                                        uint32_t(a.height));
  if (r >= 0) r = sdbus.open_container(call, 'a', "{sv}");
  if (r >= 0 && native) r = sdbus.append(call, "{sv}", "native-resolution", "b", 1);
  if (r >= 0) r = sdbus.close_container(call);
  // The message holds a copy of the descriptor.
  if (r >= 0) r = sdbus.append(call, "h", write_end);
  if (r >= 0) r = sdbus.call(bus, call, CALL_TIMEOUT_US, &error, reply);
  sdbus.message_unref(call);
  if (r >= 0) return 1;
  if (error_is(&error, "org.kde.KWin.ScreenShot2.Error.NoAuthorized")) {
    say_once("KWin's screenshot service refused to read the desktop under the box: no desktop entry of this "
             "program lists org.kde.KWin.ScreenShot2 in X-KDE-DBUS-Restricted-Interfaces",
             error.name);
    given_up = 1;
  } else if (error_is(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) || error_is(&error, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
             error_is(&error, SD_BUS_ERROR_UNKNOWN_METHOD) || error_is(&error, SD_BUS_ERROR_UNKNOWN_INTERFACE)) {
    say_once("the compositor offers neither wlr-screencopy nor KWin's screenshot service", error.name);
    given_up = 1;
  } else {
    // Busy or slow this time: asked again at the next appearance.
    say_once("KWin's screenshot service did not give the desktop under the box",
             error.name ? error.name : std::strerror(-r));
  }
  sdbus.error_free(&error);
  return 0;
}

int kwin_screenshot_read(const KwinArea& a, int width, int height, uint8_t* out) {
  if (given_up || width <= 0 || height <= 0 || a.width <= 0 || a.height <= 0 || a.skip_x < 0 || a.skip_y < 0 ||
      a.skip_x + width > a.frame_width || a.skip_y + height > a.frame_height)
    return 0;
  if (!sd_bus_library_load()) {
    say_once("sd-bus (libsystemd.so.0) could not be loaded for KWin's screenshot service", sd_bus_library_error());
    given_up = 1;
    return 0;
  }
  const int opened = sdbus.open_user(&bus);
  if (opened < 0) {
    bus = nullptr;
    say_once("no session bus for KWin's screenshot service", std::strerror(-opened));
    given_up = 1;
    sd_bus_library_unload();
    return 0;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    kwin_screenshot_close();
    return 0;
  }
  // Room for the whole image where the system allows it, so that KWin's
  // write never waits for us.
  const size_t expected = size_t(a.frame_width) * size_t(a.frame_height) * 4;
  if (expected <= MAX_BYTES) fcntl(fds[0], F_SETPIPE_SZ, int(expected));
  sd_bus_message* reply = nullptr;
  const int called = capture_call(a, fds[1], &reply);
  // Only KWin's copy of the write end stays open: its end is the pixels' end.
  close(fds[1]);
  int ok = 0;
  ImageDesc d;
  int blue = -1, red = -1;
  if (called && read_reply(reply, &d)) channel_offsets(d.format, &blue, &red);
  if (blue >= 0 && d.raw && d.width == uint32_t(a.frame_width) && d.height == uint32_t(a.frame_height) &&
      d.width <= MAX_SIDE && d.height <= MAX_SIDE && d.stride >= d.width * 4 &&
      size_t(d.stride) * d.height <= MAX_BYTES) {
    const size_t size = size_t(d.stride) * d.height;
    uint8_t* image = static_cast<uint8_t*>(std::malloc(size));
    if (image && read_pixels(fds[0], image, size)) {
      for (int y = 0; y < height; y++) {
        const uint8_t* from = image + size_t(y + a.skip_y) * d.stride + size_t(a.skip_x) * 4;
        uint8_t* to = out + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; x++, from += 4, to += 3) {
          to[0] = from[blue];
          to[1] = from[1];
          to[2] = from[red];
        }
      }
      ok = 1;
    }
    std::free(image);
  } else if (called) {
    say_once("KWin's screenshot service gave an image of another size or kind than asked",
             "CaptureArea");
  }
  sdbus.message_unref(reply);
  close(fds[0]);
  kwin_screenshot_close();
  return ok;
}

void kwin_screenshot_close() {
  if (bus) sdbus.flush_close_unref(bus);
  bus = nullptr;
  sd_bus_library_unload();
}
