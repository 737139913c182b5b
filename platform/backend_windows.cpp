// Native backend for Windows. The screen is the DirectDraw primary surface,
// reached without a window of our own: the DirectDraw object is created once
// with the default display driver and the cooperative level DDSCL_NORMAL,
// and every pass creates the primary surface, describes it, locks only the
// popup's rectangle and releases the surface again. The work area, pointer,
// keys and message box come from user32, the screen's DPI from gdi32; the clocks and sleep from kernel32.
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

// The DirectDraw object, created at display_open; null until then or when
// it could not be had.
static IDirectDraw* direct_draw = nullptr;

// A surface handed out by this backend is the DirectDraw surface itself.
static IDirectDrawSurface* ddraw_surface(PlatformSurface* surface) {
  return reinterpret_cast<IDirectDrawSurface*>(surface);
}

static uint32_t windows_tick_count() { return uint32_t(GetTickCount()); }

static int windows_counter_frequency(PlatformCount* out) {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return 0;
  *out = platform_count_split(uint64_t(frequency.QuadPart));
  return 1;
}

static int windows_counter(PlatformCount* out) {
  LARGE_INTEGER count;
  if (!QueryPerformanceCounter(&count)) return 0;
  *out = platform_count_split(uint64_t(count.QuadPart));
  return 1;
}

static void windows_sleep(uint32_t ms) { Sleep(DWORD(ms)); }

static double windows_wall_seconds() { return double(std::time(nullptr)); }

// No owner window, plain OK button; returns when the user closes it.
static void windows_message_box(const char* title, const char* text) {
  MessageBoxA(nullptr, text ? text : "", title ? title : "", MB_OK);
}

static void windows_exit_process(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

static int windows_display_open() {
  // The pointer position and the work area must be in the same pixels as
  // the primary surface. A process that does not declare itself DPI-aware
  // gets both scaled on a display set above 100 %, while the surface keeps
  // the physical pixels, and the box would be drawn away from the corner.
  SetProcessDPIAware();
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

static PlatformSurface* windows_surface_create() {
  if (!direct_draw) return nullptr;
  DDSURFACEDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* surface = nullptr;
  if (direct_draw->CreateSurface(&desc, &surface, nullptr) != DD_OK || !surface) return nullptr;
  return reinterpret_cast<PlatformSurface*>(surface);
}

static int windows_surface_describe(PlatformSurface* surface, PlatformSurfaceDesc* out) {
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

static void windows_surface_release(PlatformSurface* surface) { ddraw_surface(surface)->Release(); }

static void windows_work_area(PlatformRect* out) {
  RECT area = {0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  *out = PlatformRect{int(area.left), int(area.top), int(area.right), int(area.bottom)};
}

static void windows_pointer_position(int* x, int* y) {
  // While the pointer cannot be read (a locked workstation, say), the last
  // position read stands.
  static POINT last = {0, 0};
  POINT now;
  if (GetCursorPos(&now)) last = now;
  *x = int(last.x);
  *y = int(last.y);
}

// PlatformKey values are the virtual-key codes: VK_LBUTTON, VK_RBUTTON, 'S'.
static int windows_key_down(PlatformKey key) { return (GetAsyncKeyState(int(key)) & 0x8000) ? 1 : 0; }

// The screen's logical dots per inch as a percent of 96: 200 with the
// display set to 200 %. The process is DPI-aware from display_open on, so
// Windows reports the real setting (of the primary monitor, where the work
// area is) rather than 96; Wine reports its LogPixels registry value.
static int windows_desktop_scale_percent() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? (dpi * 100 + 48) / 96 : 0;
}

static const PlatformServices windows_services = {
    windows_tick_count,       windows_counter_frequency, windows_counter,        windows_sleep,
    windows_wall_seconds,     windows_message_box,       windows_display_open,   windows_surface_create,
    windows_surface_describe, windows_surface_lock,      windows_surface_unlock, windows_surface_release,
    windows_work_area,        windows_pointer_position,  windows_key_down,       windows_exit_process,
    // No box window: the box is written on the DirectDraw primary surface,
    // and the pointer is seen everywhere.
    nullptr,                  nullptr,                   nullptr,                nullptr,
    // No input to wait on: with nothing shown the loop polls.
    nullptr,                  nullptr,
    windows_desktop_scale_percent,
};

const PlatformServices* platform_native_services() { return &windows_services; }
