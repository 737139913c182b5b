// Native backend for Windows. The screen is the DirectDraw primary surface,
// reached without a window of our own: the DirectDraw object is created once
// with the default display driver and the cooperative level DDSCL_NORMAL,
// and every pass creates the primary surface, describes it, locks only the
// popup's rectangle and releases the surface again. The work area, pointer,
// keys and message box come from user32, the monitor's DPI from shcore where
// Windows has it (else the screen's from gdi32); the clocks and sleep from
// kernel32.
//
// Pixels: the program's manifest (packaging/vantelo.manifest) declares it
// aware of each monitor's DPI, so Windows hands it physical pixels
// everywhere: the work area and the pointer position agree with the primary
// surface, which is always in physical pixels, whatever scale each monitor
// is set to. A process not declared aware would get the work area and the
// pointer shrunk by the scale and draw the box away from the corner; one
// aware of the system DPI only would get them right only on monitors at the
// scale the user had when signing in.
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

// GetDpiForMonitor, from shcore.dll (Windows 8.1 and later), looked up on
// the first call; null where Windows has no such function.
typedef HRESULT(WINAPI* GetDpiForMonitorCall)(HMONITOR monitor, int dpi_type, UINT* dpi_x, UINT* dpi_y);
static GetDpiForMonitorCall get_dpi_for_monitor = nullptr;
static int get_dpi_for_monitor_looked_up = 0;
// The DPI the user's scale setting gives the monitor (MDT_EFFECTIVE_DPI).
static const int EFFECTIVE_DPI = 0;

static void look_up_get_dpi_for_monitor() {
  get_dpi_for_monitor_looked_up = 1;
  // From the system folder only: the program's own folder, where it is
  // started, is searched first by a plain LoadLibrary.
  HMODULE shcore = LoadLibraryExA("shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!shcore) return;
  get_dpi_for_monitor =
      reinterpret_cast<GetDpiForMonitorCall>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
}

// The DPI of the monitor the work area lies on; 0 where it cannot be had.
// The box is placed in SPI_GETWORKAREA's rectangle, the primary monitor's
// work area: MonitorFromRect names the monitor holding most of it, which
// keeps the scale tied to where the box appears (and an empty rectangle
// from a failed query falls to the primary monitor).
static double work_area_monitor_dpi() {
  if (!get_dpi_for_monitor_looked_up) look_up_get_dpi_for_monitor();
  if (!get_dpi_for_monitor) return 0;
  RECT area = {0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  HMONITOR monitor = MonitorFromRect(&area, MONITOR_DEFAULTTOPRIMARY);
  UINT dpi_x = 0, dpi_y = 0;
  if (!monitor || get_dpi_for_monitor(monitor, EFFECTIVE_DPI, &dpi_x, &dpi_y) != S_OK) return 0;
  return double(dpi_y);
}

// The scale the user set for the work area's monitor, as a percent of
// 96 dpi: 200 with that monitor set to 200 %. Being aware of each monitor's
// DPI, the process is told the monitor's own, read afresh, so a change of
// the setting counts while the program runs. Without GetDpiForMonitor, the
// screen's logical DPI from gdi32 (the system DPI, one for all monitors).
// Wine reports its LogPixels registry value either way.
static int windows_desktop_scale_percent() {
  double dpi = work_area_monitor_dpi();
  if (!(dpi > 0.0)) {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    dpi = double(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  return platform_dpi_percent(dpi);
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
