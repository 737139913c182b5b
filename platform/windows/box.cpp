// The box in a window of its own on Windows (see win32.h).
//
// The window is a layered pop-up that Windows keeps above other windows
// (WS_EX_TOPMOST), lists neither in the taskbar nor in Alt+Tab (a tool
// window with no owner), never activates (WS_EX_NOACTIVATE, shown with
// SW_SHOWNOACTIVATE) and lets every click through: a layered window with
// WS_EX_TRANSPARENT is skipped when Windows looks for the window under the
// pointer, so buttons and the wheel reach the window beneath and the focus
// stays where it was. Its pixels are set whole, opaque, through
// UpdateLayeredWindow from a 32-bit bitmap of our own, so Windows (or its
// compositor) keeps them and paints what lies beneath by itself when the
// window goes: nothing is ever written back. When the process ends, however
// it ends, Windows destroys its windows.
//
// The desktop under the box is read from the screen (BitBlt from the
// screen's device context) before the box shows there. Where Windows can
// keep the window out of screen captures (SetWindowDisplayAffinity with
// WDA_EXCLUDEFROMCAPTURE, Windows 10 version 2004 and later) the read never
// sees the box; elsewhere (older Windows, Wine 8) the part of a read that the
// shown box covers comes from the desktop remembered when it came.
//
// The process is aware of each monitor's DPI (its manifest), so the window
// is placed in physical pixels, as the work area and the pointer are given.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend_common.h"
#include "platform/windows/win32.h"

namespace {

constexpr char BOX_CLASS[] = "VanteloBox";
// WDA_EXCLUDEFROMCAPTURE, named here since older headers lack it.
constexpr DWORD EXCLUDE_FROM_CAPTURE = 0x11;

struct BoxWindow {
  HWND window;
  // The box's pixels: a top-down 32-bit bitmap selected into memory_dc.
  HDC memory_dc;
  HBITMAP bitmap;
  HGDIOBJ old_bitmap;
  uint8_t* bits;
  int width;
  int height;
  int shown;
  PlatformRect rect;  // where it shows
  int excluded_from_capture;
  // The desktop under `desktop_rect` as read (packed rows), kept while the
  // box may cover it.
  uint8_t* desktop;
  size_t desktop_size;
  PlatformRect desktop_rect;
  uint64_t last_show_ns;
  uint64_t last_hide_ns;
  PlatformRect hidden_rect;
};

BoxWindow box = {};

LRESULT CALLBACK box_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return DefWindowProcA(window, message, w, l);
  }
}

// SetWindowDisplayAffinity, from user32 where Windows has it (Windows 7
// and later; WDA_EXCLUDEFROMCAPTURE from Windows 10 version 2004).
typedef BOOL(WINAPI* SetDisplayAffinityCall)(HWND window, DWORD affinity);

int exclude_from_capture(HWND window) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return 0;
  const SetDisplayAffinityCall set_affinity = reinterpret_cast<SetDisplayAffinityCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetWindowDisplayAffinity")));
  if (!set_affinity || !set_affinity(window, EXCLUDE_FROM_CAPTURE)) return 0;
  // Trusted only when Windows says it kept it (Wine 8 refuses the call).
  typedef BOOL(WINAPI * GetDisplayAffinityCall)(HWND window, DWORD * affinity);
  const GetDisplayAffinityCall get_affinity = reinterpret_cast<GetDisplayAffinityCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDisplayAffinity")));
  DWORD kept = 0;
  return get_affinity && get_affinity(window, &kept) && kept == EXCLUDE_FROM_CAPTURE;
}

void free_pixels() {
  if (box.memory_dc) {
    if (box.old_bitmap) SelectObject(box.memory_dc, box.old_bitmap);
    DeleteDC(box.memory_dc);
  }
  if (box.bitmap) DeleteObject(box.bitmap);
  box.memory_dc = nullptr;
  box.bitmap = nullptr;
  box.old_bitmap = nullptr;
  box.bits = nullptr;
  box.width = box.height = 0;
}

// The bitmap for a box of width x height.
int prepare_pixels(int width, int height) {
  if (box.bits && box.width == width && box.height == height) return 1;
  free_pixels();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  box.memory_dc = CreateCompatibleDC(nullptr);
  if (!box.memory_dc) return 0;
  box.bitmap = CreateDIBSection(box.memory_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!box.bitmap || !bits) {
    free_pixels();
    return 0;
  }
  box.old_bitmap = SelectObject(box.memory_dc, box.bitmap);
  box.bits = static_cast<uint8_t*>(bits);
  box.width = width;
  box.height = height;
  return 1;
}

int rect_width(PlatformRect r) { return r.right - r.left; }
int rect_height(PlatformRect r) { return r.bottom - r.top; }

// Packed rows into the 32-bit bitmap, every pixel opaque.
void fill_bitmap(const uint8_t* rows, int pitch) {
  for (int y = 0; y < box.height; y++) {
    const uint8_t* from = rows + size_t(y) * size_t(pitch);
    uint8_t* to = box.bits + size_t(y) * size_t(box.width) * 4;
    for (int x = 0; x < box.width; x++, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0xFF;
    }
  }
}

// The screen's rectangle through a 32-bit bitmap into packed rows. The
// bitmap is the box's own when the sizes agree (it is filled again before
// the box shows), else one made for the read.
int read_screen(PlatformRect rect, uint8_t* rows) {
  const int width = rect_width(rect), height = rect_height(rect);
  if (!prepare_pixels(width, height)) return 0;
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const BOOL copied = BitBlt(box.memory_dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  if (!copied) return 0;
  GdiFlush();
  for (int y = 0; y < height; y++) {
    const uint8_t* from = box.bits + size_t(y) * size_t(width) * 4;
    uint8_t* to = rows + size_t(y) * size_t(width) * 3;
    for (int x = 0; x < width; x++, from += 4, to += 3) std::memcpy(to, from, 3);
  }
  return 1;
}

// Where the shown box covers the rectangle just read, the desktop
// remembered when it came.
void patch_from_remembered(PlatformRect rect, uint8_t* rows) {
  if (!box.shown || !box.desktop || !platform_rect_same(box.desktop_rect, box.rect)) return;
  const PlatformRect both = platform_rect_intersect(rect, box.rect);
  if (both.left >= both.right || both.top >= both.bottom) return;
  const int old_width = rect_width(box.rect), width = rect_width(rect);
  for (int y = both.top; y < both.bottom; y++)
    std::memcpy(rows + (size_t(y - rect.top) * size_t(width) + size_t(both.left - rect.left)) * 3,
                box.desktop + (size_t(y - box.rect.top) * size_t(old_width) + size_t(both.left - box.rect.left)) * 3,
                size_t(both.right - both.left) * 3);
}

void remember_desktop(PlatformRect rect, const uint8_t* rows) {
  const size_t size = size_t(rect_width(rect)) * size_t(rect_height(rect)) * 3;
  if (size > box.desktop_size) {
    std::free(box.desktop);
    box.desktop = static_cast<uint8_t*>(std::malloc(size));
    box.desktop_size = box.desktop ? size : 0;
  }
  if (!box.desktop) return;
  std::memcpy(box.desktop, rows, size);
  box.desktop_rect = rect;
}

}  // namespace

int windows_box_window_open() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = box_procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = BOX_CLASS;
  window_class.hCursor = nullptr;
  if (!RegisterClassA(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
  box.window = CreateWindowExA(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                               BOX_CLASS, "Vantelo", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               window_class.hInstance, nullptr);
  if (!box.window) return 0;
  box.excluded_from_capture = exclude_from_capture(box.window);
  return 1;
}

int windows_box_window_excluded_from_capture() { return box.excluded_from_capture; }

int windows_window_screen_describe(PlatformScreen* out) {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  out->bits_per_pixel = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  // The primary monitor, in physical pixels: the work area lies on it.
  out->width = GetSystemMetrics(SM_CXSCREEN);
  out->height = GetSystemMetrics(SM_CYSCREEN);
  return out->width > 0 && out->height > 0;
}

int windows_window_read_desktop(PlatformRect rect, uint8_t* rows) {
  if (rect_width(rect) <= 0 || rect_height(rect) <= 0) return 0;
  // Just after the box went, the windows it covered may not have painted
  // that place yet (each repaints on its own thread's next message): give
  // them two refresh periods before reading there.
  if (!box.shown && box.last_hide_ns && platform_rect_overlap(rect, box.hidden_rect))
    windows_wait_since(box.last_hide_ns, 2 * windows_refresh_period_ns());
  if (!read_screen(rect, rows)) return 0;
  if (!box.excluded_from_capture) patch_from_remembered(rect, rows);
  remember_desktop(rect, rows);
  return 1;
}

PlatformShowResult windows_window_show(PlatformRect rect, const uint8_t* rows, int pitch) {
  const int width = rect_width(rect), height = rect_height(rect);
  if (width <= 0 || height <= 0 || !prepare_pixels(width, height)) {
    windows_window_hide();
    return PLATFORM_SHOW_OFF;
  }
  // A box on screen is drawn again once a refresh, not as fast as the CPU
  // goes.
  if (box.shown) windows_wait_since(box.last_show_ns, windows_refresh_period_ns());
  fill_bitmap(rows, pitch);
  POINT to = {rect.left, rect.top};
  SIZE size = {width, height};
  POINT from = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, 0};
  if (!UpdateLayeredWindow(box.window, nullptr, &to, &size, box.memory_dc, &from, 0, &blend, ULW_OPAQUE)) {
    windows_window_hide();
    return PLATFORM_SHOW_OFF;
  }
  // Raised again when some window came above it since.
  if (!box.shown || GetWindow(box.window, GW_HWNDPREV))
    SetWindowPos(box.window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
  if (!box.shown) ShowWindow(box.window, SW_SHOWNOACTIVATE);
  box.shown = 1;
  box.rect = rect;
  box.last_show_ns = windows_monotonic_ns();
  return PLATFORM_SHOW_DONE;
}

int windows_window_hide() {
  if (!box.shown) return 1;
  ShowWindow(box.window, SW_HIDE);
  box.shown = 0;
  box.hidden_rect = box.rect;
  box.last_hide_ns = windows_monotonic_ns();
  return 1;
}
