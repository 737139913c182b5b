// The pointer and the keys on Windows (see win32.h), from user32.
#include <windows.h>

#include "platform/windows/win32.h"

void windows_pointer_position(int* x, int* y) {
  // While the pointer cannot be read (a locked workstation, say), the last
  // position read stands.
  static POINT last = {0, 0};
  POINT now;
  if (GetCursorPos(&now)) last = now;
  *x = int(last.x);
  *y = int(last.y);
  // Raw input that came before this look is seen by it: the wait after it
  // counts only what comes later. Read after the position, so that the
  // input of a move the position shows has come.
  windows_input_look(*x, *y);
}

// PlatformKey values are the virtual-key codes: VK_LBUTTON, VK_RBUTTON, 'S'.
int windows_key_down(PlatformKey key) { return (GetAsyncKeyState(int(key)) & 0x8000) ? 1 : 0; }
