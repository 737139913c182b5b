// The DirectDraw way of showing the box on Windows (see win32.h): the
// fallback where the box window cannot be made, and the way chosen with
// VANTELO_BACKEND=directdraw. The screen is the DirectDraw primary surface,
// reached without a window of our own: the DirectDraw object is created
// once with the default display driver and the cooperative level
// DDSCL_NORMAL. The box is written onto the screen and put back by the
// save-under (platform/save_under.h), each call of which locks only the
// rectangle it touches.
//
// The primary surface is created once and kept: every create is a trip to
// the driver (under Wine, to the Wine server), and a pass that brings the
// box up describes, reads and shows. A display mode change loses the
// surface; it is then let go and created afresh at the next call.
#include <windows.h>
#include <ddraw.h>

#include <cstdio>

#include "platform/save_under.h"
#include "platform/windows/win32.h"

// The DirectDraw object, created at display_open; null until then or when
// it could not be had.
static IDirectDraw* direct_draw = nullptr;

// A surface handed out by this backend is the DirectDraw surface itself.
static IDirectDrawSurface* ddraw_surface(PlatformSurface* surface) {
  return reinterpret_cast<IDirectDrawSurface*>(surface);
}

int windows_direct_draw_open() {
  HRESULT result = DirectDrawCreate(nullptr, &direct_draw, nullptr);
  if (result != DD_OK || !direct_draw) {
    // Reported, not acted on: the program tells the user and ends. The
    // error code goes to the debugger's output for whoever looks there.
    direct_draw = nullptr;
    char text[128];
    std::snprintf(text, sizeof text, "vantelo: DirectDrawCreate failed with error 0x%08lX\n",
                  static_cast<unsigned long>(result));
    OutputDebugStringA(text);
    return 0;
  }
  direct_draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
  return 1;
}

// The primary surface kept between calls; null until made or once lost.
static IDirectDrawSurface* primary = nullptr;

static PlatformSurface* windows_surface_create() {
  if (!direct_draw) return nullptr;
  if (primary && primary->IsLost() == DD_OK) return reinterpret_cast<PlatformSurface*>(primary);
  if (primary) primary->Release();
  primary = nullptr;
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* surface = nullptr;
  if (direct_draw->CreateSurface(&desc, &surface, nullptr) != DD_OK || !surface) return nullptr;
  primary = surface;
  return reinterpret_cast<PlatformSurface*>(surface);
}

static int windows_surface_describe(PlatformSurface* surface, PlatformScreen* out) {
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  if (ddraw_surface(surface)->GetSurfaceDesc(&desc) != DD_OK) return 0;
  out->width = int(desc.dwWidth);
  out->height = int(desc.dwHeight);
  out->bits_per_pixel = int(desc.ddpfPixelFormat.dwRGBBitCount);
  return 1;
}

static int windows_surface_lock(PlatformSurface* surface, PlatformRect rect, PlatformLock* out) {
  RECT area = {rect.left, rect.top, rect.right, rect.bottom};
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  if (ddraw_surface(surface)->Lock(&area, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0;
  out->address = static_cast<uint8_t*>(desc.lpSurface);
  out->pitch = int(desc.lPitch);
  out->bits_per_pixel = int(desc.ddpfPixelFormat.dwRGBBitCount);
  return 1;
}

static void windows_surface_unlock(PlatformSurface* surface, uint8_t* address) {
  ddraw_surface(surface)->Unlock(address);
  // A wait with no objects, no wake mask and no time-out returns at once.
  // Windows shows primary-surface writes at once anyway; Wine hands them to
  // the X server only when the program waits for messages, which this loop
  // never does otherwise, so without it the box would not show (or would
  // freeze) while the pointer rests, and the pixels put back when it goes
  // would stay unshown.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0);
}

// The surface is kept for the next call (see windows_surface_create).
static void windows_surface_release(PlatformSurface*) {}

static const SaveUnderScreen primary_surface = {windows_surface_create, windows_surface_describe,
                                                windows_surface_lock, windows_surface_unlock,
                                                windows_surface_release};

int windows_direct_draw_describe(PlatformScreen* out) {
  PlatformSurface* surface = windows_surface_create();
  return surface && windows_surface_describe(surface, out);
}

int windows_direct_draw_read_desktop(PlatformRect rect, uint8_t* rows) {
  return save_under_read_desktop(&primary_surface, rect, rows);
}

// When the last frame went to the screen; 0 when none is there.
static uint64_t last_show_ns = 0;

PlatformShowResult windows_direct_draw_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  // The box is written again on every pass: once a refresh, not as fast as
  // the CPU goes.
  windows_wait_since(last_show_ns, windows_refresh_period_ns());
  const PlatformShowResult result = save_under_show(&primary_surface, rect, rows, pitch);
  last_show_ns = result == PLATFORM_SHOW_DONE ? windows_monotonic_ns() : 0;
  return result;
}

int windows_direct_draw_hide() {
  last_show_ns = 0;
  return save_under_hide(&primary_surface);
}
