#include "popup/plan.h"

#include <cmath>

#include "popup/readings.h"

PlatformRect popup_place_box(uint32_t corner, PlatformRect work_area, int width, int height) {
  const uint32_t column = (corner - 1u) % 3u;
  const uint32_t row = (9u - corner) / 3u;
  const uint32_t span_x = uint32_t(work_area.right) - uint32_t(work_area.left) - uint32_t(width);
  const uint32_t span_y = uint32_t(work_area.bottom) - uint32_t(work_area.top) - uint32_t(height);
  // The screen position is the 32-bit result read as a signed number.
  const int64_t x0 = int32_t(uint32_t(work_area.left) + column * span_x / 2u);
  const int64_t y0 = int32_t(uint32_t(work_area.top) + row * span_y / 2u);
  if (x0 + width > INT32_MAX || y0 + height > INT32_MAX) return PlatformRect{0, 0, 0, 0};
  return PlatformRect{int(x0), int(y0), int(x0 + width), int(y0 + height)};
}

bool popup_in_hot_region(uint32_t corner, PlatformRect box, int px, int py) {
  // A side of the box on the work area's border is not tested, so the region
  // runs on past it to the screen's edge.
  if (corner % 3u != 1u && px < box.left) return false;
  if (corner % 3u != 0u && px >= box.right) return false;
  if ((corner - 1u) / 3u != 2u && py < box.top) return false;
  if ((corner - 1u) / 3u != 0u && py >= box.bottom) return false;
  return true;
}

int popup_display_mode(uint32_t corner, PlatformRect box, int px, bool tev_date_enabled, bool pht_enabled) {
  const int64_t bands = 4 + (tev_date_enabled ? 1 : 0) + (pht_enabled ? 1 : 0);
  const int64_t width = int64_t(box.right) - box.left;
  if (width <= 0) return -1;
  const int64_t d = corner % 3u == 1u ? int64_t(px) - box.left : int64_t(box.right) - 1 - px;
  // C++ division truncates toward zero, as the bands are defined. |d| is
  // below 2^33, so the quotient fits an int. Beyond the box's edges (the
  // hot region runs on past its outer edge to the screen's, over a panel)
  // the nearest band's reading is taken.
  int64_t mode = d < 0 ? 0 : d * bands / width;
  if (mode >= bands) mode = bands - 1;
  if (pht_enabled && !tev_date_enabled && mode >= DISPLAY_TEV_DATE) mode++;
  return int(mode);
}

double popup_hot_region_distance(uint32_t corner, PlatformRect box, int px, int py) {
  // The sides popup_in_hot_region tests; the others run on to the screen's
  // edge, so nothing lies beyond them.
  double dx = 0.0, dy = 0.0;
  if (corner % 3u != 1u && px < box.left) dx = double(box.left) - px;
  if (corner % 3u != 0u && px >= box.right) dx = double(px) - (double(box.right) - 1.0);
  if ((corner - 1u) / 3u != 2u && py < box.top) dy = double(box.top) - py;
  if ((corner - 1u) / 3u != 0u && py >= box.bottom) dy = double(py) - (double(box.bottom) - 1.0);
  return std::sqrt(dx * dx + dy * dy);
}

uint32_t popup_rest_ms(uint32_t corner, PlatformRect box, int px, int py, double speed, double now,
                       double suppressed_until) {
  if (!(speed > 0.0) || box.left >= box.right || suppressed_until > now) return POINTER_REST_MS;
  const double reach_ms = std::ceil(popup_hot_region_distance(corner, box, px, py) / speed);
  const double rest_ms = reach_ms + double(ARRIVAL_ALLOWANCE_MS);
  return rest_ms < double(POINTER_REST_MS) ? uint32_t(rest_ms) : POINTER_REST_MS;
}

bool popup_over_close_strip(PlatformRect box, int px, int py, int strip_width) {
  return px >= box.right - strip_width && px < box.right && py >= box.top && py < box.bottom;
}

PopupPlan popup_plan(const PopupPlanInput* input) {
  const PopupSettings& settings = *input->settings;
  const int px = input->pointer_x;
  const int py = input->pointer_y;
  PopupPlan plan;
  plan.box = popup_place_box(settings.corner, input->work_area, input->box_width, input->box_height);
  // A box that could not be placed (empty) is never shown.
  plan.shown = plan.box.left < plan.box.right && popup_in_hot_region(settings.corner, plan.box, px, py) &&
               !(input->suppressed_until > input->now);
  plan.display_mode =
      popup_display_mode(settings.corner, plan.box, px, settings.tev_date_enabled, settings.pht_enabled);
  plan.over_close_strip = popup_over_close_strip(plan.box, px, py, input->close_strip_width);
  // The keys act on the box the user sees on this pass, shown or just going.
  const bool seen = plan.shown || input->box_on_screen;
  plan.keys_wanted = 0;
  if (seen && plan.over_close_strip) plan.keys_wanted |= POPUP_KEY_BUTTONS;
  if (seen && plan.display_mode == DISPLAY_PHT) plan.keys_wanted |= POPUP_KEY_S;
  const int down = input->keys_down & plan.keys_wanted;
  // A press keeps the popup away from the next pass on.
  plan.suppressed_until =
      (down & POPUP_KEY_BUTTONS) ? input->now + CLOSE_SUPPRESS_SECONDS : input->suppressed_until;
  plan.export_pht = (down & POPUP_KEY_S) != 0;
  plan.rest_ms = popup_rest_ms(settings.corner, plan.box, px, py, input->pointer_speed, input->now,
                               plan.suppressed_until);
  return plan;
}
