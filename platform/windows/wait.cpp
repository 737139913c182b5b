// Waiting for the pointer on Windows (see win32.h).
//
// The hidden loop sleeps in one wait on the thread's message queue and the
// due time (MsgWaitForMultipleObjectsEx). The pointer's input reaches the
// queue as raw input: the mouse is registered with RIDEV_INPUTSINK for a
// message-only window of ours, so Windows posts WM_INPUT to this thread
// whichever window has the focus and wherever the pointer is; with the
// pointer still, nothing comes and the thread sleeps to the due time.
//
// Raw input is trusted to tell of every move only while it does: a look that
// finds the pointer moved with no raw input since the look before (Wine
// sends none for a pointer over windows that are not its own, on the bare X
// root say; a program that warps the pointer sends none on Windows) makes
// the wait say it cannot see input, so that the loop looks at the pointer
// every 100 ms, until raw input comes again.
//
// Raw input rather than a low-level mouse hook: a hook is called, in this
// thread, before the system moves the pointer, so every move on the desktop
// would wait for this thread (in a box's refresh pacing, say) and cost a
// thread switch into it; raw input is only posted, and the wait takes
// whatever came as one wake. Wine delivers raw input to background windows
// too, and calls low-level hooks, but only for the pointer over its own
// windows (a Wine virtual desktop is one): neither would see more there.
#include <windows.h>

#include "platform/windows/win32.h"

namespace {

constexpr char INPUT_CLASS[] = "VanteloInput";
// Raw input's generic desktop page and its mouse.
constexpr USHORT USAGE_PAGE_GENERIC = 0x01;
constexpr USHORT USAGE_MOUSE = 0x02;

HWND input_window = nullptr;
int input_registered = 0;
// Raw pointer input taken from the queue since the latest
// windows_input_look.
int input_seen = 0;
// 0 once a look found the pointer moved with no raw input; 1 again when
// raw input comes.
int input_trusted = 1;
// The pointer at the latest look; `looked` once there was one.
POINT last_look = {0, 0};
int looked = 0;

LRESULT CALLBACK input_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INPUT) input_seen = 1;
  // WM_INPUT goes on to DefWindowProc, which frees the input's data.
  return DefWindowProcA(window, message, w, l);
}

// Every message waiting in the thread's queue, dispatched.
void take_messages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Milliseconds from `now` to `end` (nanoseconds), rounded up: a wait never
// ends short of its time for want of a millisecond.
DWORD ms_until(uint64_t now, uint64_t end) { return DWORD((end - now + 999999u) / 1000000u); }

// One wait on the queue for at most `ms`: new messages of any kind end it.
void wait_for_messages(DWORD ms) {
  MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

void windows_input_open() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = input_procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = INPUT_CLASS;
  if (!RegisterClassA(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  input_window = CreateWindowExA(0, INPUT_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, window_class.hInstance,
                                 nullptr);
  if (!input_window) return;
  RAWINPUTDEVICE mouse = {USAGE_PAGE_GENERIC, USAGE_MOUSE, RIDEV_INPUTSINK, input_window};
  input_registered = RegisterRawInputDevices(&mouse, 1, sizeof mouse) ? 1 : 0;
}

void windows_input_look(int x, int y) {
  take_messages();
  const int moved = looked && (x != last_look.x || y != last_look.y);
  if (input_seen) input_trusted = 1;
  else if (moved) input_trusted = 0;
  input_seen = 0;
  last_look = POINT{x, y};
  looked = 1;
}

uint64_t windows_monotonic_ns() {
  static LARGE_INTEGER frequency = {};
  if (!frequency.QuadPart && !QueryPerformanceFrequency(&frequency)) return 0;
  LARGE_INTEGER count;
  if (!QueryPerformanceCounter(&count)) return 0;
  const uint64_t ticks = uint64_t(count.QuadPart), hertz = uint64_t(frequency.QuadPart);
  return ticks / hertz * 1000000000u + ticks % hertz * 1000000000u / hertz;
}

void windows_sleep_taking_messages(uint32_t ms) {
  const uint64_t end = windows_monotonic_ns() + uint64_t(ms) * 1000000u;
  for (;;) {
    take_messages();
    const uint64_t now = windows_monotonic_ns();
    if (now >= end) return;
    wait_for_messages(ms_until(now, end));
  }
}

void windows_wait_since(uint64_t since_ns, uint64_t period_ns) {
  if (!since_ns) return;
  const uint64_t elapsed = windows_monotonic_ns() - since_ns;
  if (elapsed < period_ns) windows_sleep_taking_messages(uint32_t((period_ns - elapsed + 999999u) / 1000000u));
}

uint64_t windows_refresh_period_ns() {
  static uint64_t period_ns = 0;
  if (!period_ns) {
    HDC screen = GetDC(nullptr);
    const int hertz = screen ? GetDeviceCaps(screen, VREFRESH) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    // 0 and 1 stand for the hardware's default rate.
    period_ns = 1000000000u / uint64_t(hertz > 1 ? hertz : 60);
  }
  return period_ns;
}

int windows_wait_sees_input() { return input_registered && input_trusted; }

int windows_wait_until_due(uint32_t rest_ms, uint32_t due_in_ms) {
  if (rest_ms > due_in_ms) rest_ms = due_in_ms;
  const uint64_t start = windows_monotonic_ns();
  const uint64_t end = start + uint64_t(due_in_ms) * 1000000u;
  // The rest: input during it ends the wait at its end, as one wake.
  if (rest_ms) Sleep(rest_ms);
  for (;;) {
    take_messages();
    if (input_seen) return 1;
    const uint64_t now = windows_monotonic_ns();
    if (now >= end) return 0;
    wait_for_messages(ms_until(now, end));
  }
}
