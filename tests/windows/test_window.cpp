// A plain window for the screen tests under Wine: it lies beneath the box,
// changes its colour when asked, and tells what input and focus it gets.
//   test_window.exe LEFT TOP RIGHT BOTTOM
// A frameless window over the rectangle, filled with the first colour and
// made the foreground window. Every tenth of a second it looks for a file
// named "next-colour" in its working folder; when there is one, it removes
// it, takes the next colour and repaints. On standard output, a line each:
//   ready              shown, and the foreground window
//   colour N           repainted in colour N (0, 1, ...)
//   click X Y FOCUS    a left button went down at X, Y (screen pixels);
//                      FOCUS is 1 while this window is still the foreground
//                      window and has the keyboard focus
//   deactivated        it lost the activation to another window
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Blue-grey, then brick red: neither is the box's text colour nor black.
const COLORREF colours[] = {RGB(0x30, 0x50, 0xA0), RGB(0xA0, 0x50, 0x30)};
int colour = 0;
HWND self = nullptr;

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      HBRUSH brush = CreateSolidBrush(colours[colour]);
      FillRect(dc, &paint.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (DeleteFileA("next-colour")) {
        colour = (colour + 1) % 2;
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        char line[32];
        std::snprintf(line, sizeof line, "colour %d", colour);
        say(line);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      POINT at = {short(LOWORD(l)), short(HIWORD(l))};
      ClientToScreen(window, &at);
      const int focused = GetForegroundWindow() == window && GetFocus() == window;
      char line[64];
      std::snprintf(line, sizeof line, "click %ld %ld %d", at.x, at.y, focused);
      say(line);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) say("deactivated");
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, w, l);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: test_window.exe LEFT TOP RIGHT BOTTOM\n");
    return 2;
  }
  const int left = std::atoi(argv[1]), top = std::atoi(argv[2]);
  const int right = std::atoi(argv[3]), bottom = std::atoi(argv[4]);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = "VanteloTestWindow";
  RegisterClassA(&window_class);
  self = CreateWindowExA(0, window_class.lpszClassName, "test window", WS_POPUP, left, top, right - left,
                         bottom - top, nullptr, nullptr, window_class.hInstance, nullptr);
  if (!self) return 1;
  ShowWindow(self, SW_SHOW);
  UpdateWindow(self);
  SetForegroundWindow(self);
  SetFocus(self);
  SetTimer(self, 1, 100, nullptr);
  say(GetForegroundWindow() == self ? "ready" : "ready, not the foreground window");
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
