// The work area and the monitor's scale on Windows (see win32.h), from
// user32, and shcore where Windows has it (else gdi32).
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

#include "platform/windows/win32.h"

// Whose work area windows_work_area gives.
static PlatformMonitor chosen_monitor = PLATFORM_MONITOR_PRIMARY;

void windows_monitor_choose(PlatformMonitor monitor) { chosen_monitor = monitor; }

// The primary monitor's work area (SPI_GETWORKAREA) or, following the
// pointer, the work area of the monitor the pointer is on (the nearest one
// when it is on none, as between monitors of different sizes); the
// primary's when the pointer or the monitor cannot be had.
static RECT chosen_work_area() {
  RECT area = {0, 0, 0, 0};
  POINT pointer;
  if (chosen_monitor == PLATFORM_MONITOR_POINTER && GetCursorPos(&pointer)) {
    MONITORINFO info;
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoA(monitor, &info)) return info.rcWork;
  }
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

void windows_work_area(PlatformRect* out) {
  const RECT area = chosen_work_area();
  *out = PlatformRect{int(area.left), int(area.top), int(area.right), int(area.bottom)};
}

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
// The box is placed in the chosen work area: MonitorFromRect names the
// monitor holding most of it, which keeps the scale tied to where the box
// appears (and an empty rectangle from a failed query falls to the primary
// monitor).
static double work_area_monitor_dpi() {
  if (!get_dpi_for_monitor_looked_up) look_up_get_dpi_for_monitor();
  if (!get_dpi_for_monitor) return 0;
  RECT area = chosen_work_area();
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
int windows_desktop_scale_percent() {
  double dpi = work_area_monitor_dpi();
  if (!(dpi > 0.0)) {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    dpi = double(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
  }
  return platform_dpi_percent(dpi);
}
