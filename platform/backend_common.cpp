// Rectangles as the backends compare them (see backend_common.h).
#include "platform/backend_common.h"

bool platform_rect_same(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Takes the larger left and top and the smaller right and bottom: (0,0,10,10) with (5,5,20,20)
// gives (5,5,10,10), and with disjoint (20,0,30,10) gives left 20, right 10.
PlatformRect platform_rect_intersect(PlatformRect a, PlatformRect b) {
  PlatformRect r;
  r.left = a.left > b.left ? a.left : b.left;
  r.top = a.top > b.top ? a.top : b.top;
  r.right = a.right < b.right ? a.right : b.right;
  r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return r;
}

// Rectangles that only share an edge, where one's right equals the other's left, do not overlap.
bool platform_rect_overlap(PlatformRect a, PlatformRect b) {
  const PlatformRect both = platform_rect_intersect(a, b);
  return both.left < both.right && both.top < both.bottom;
}

// Right and bottom are exclusive, so on a 100-wide screen right may be 100.
bool platform_rect_on_screen(PlatformRect r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
}
