/*
 * Turns a scale percent into box sizes, chooses the percent and its font file, and checks the box
 * against a work area, keeping no state. scale_wanted_percent gives the wanted percent,
 * scale_nearest meets it with a font percent, scale_font_path names that font, then popup_metrics
 * and scale_box_fits size and test the box.
 */
#include "popup/scale.h"

#include <cstdio>
#include <cstring>

// Adding 50 before the division rounds half up: 150 at 125 % is (18750 + 50) / 100 = 188.
static int scaled(int size, int percent) { return (size * percent + 50) / 100; }

PopupMetrics popup_metrics(int percent) {
  if (percent < 1) percent = 100;
  PopupMetrics metrics;
  metrics.percent = percent;
  metrics.width = scaled(150, percent);
  metrics.text_offset = scaled(3, percent);
  metrics.height_margin = 2 * metrics.text_offset;
  // Below 50 % the rounded stroke is 0 (at 40 %: 90 / 100), so it is held at 1.
  metrics.stroke = scaled(1, percent) < 1 ? 1 : scaled(1, percent);
  metrics.close_size = scaled(9, percent);
  metrics.cross_inset = scaled(2, percent);
  return metrics;
}

int scale_wanted_percent(int setting_percent, int desktop_percent) {
  if (setting_percent >= SCALE_MIN_PERCENT && setting_percent <= SCALE_MAX_PERCENT) return setting_percent;
  if (desktop_percent > 0) return desktop_percent;
  return 100;
}

int scale_nearest(int wanted, const int* available, int count) {
  int best = 100;
  long best_distance = -1;
  for (int i = 0; i < count; i++) {
    const long distance = available[i] > wanted ? long(available[i]) - wanted : long(wanted) - available[i];
    // A best_distance of -1 means nothing is picked yet. On a tie the smaller percent wins in any
    // order: wanted 225 picks 200 over 250.
    if (best_distance < 0 || distance < best_distance || (distance == best_distance && available[i] < best)) {
      best = available[i];
      best_distance = distance;
    }
  }
  return best;
}

int scale_font_path(const char* base_path, int percent, char* out, int size) {
  if (percent == 100) return std::snprintf(out, size_t(size), "%s", base_path) < size;
  // The folder part ends after the last separator; none: the working folder.
  const char* slash = std::strrchr(base_path, '/');
  const char* backslash = std::strrchr(base_path, '\\');
  if (backslash && (!slash || backslash > slash)) slash = backslash;
  const int folder_length = slash ? int(slash - base_path) + 1 : 0;
  return std::snprintf(out, size_t(size), "%.*sfont-%d.dat", folder_length, base_path, percent) < size;
}

bool scale_box_fits(const PopupMetrics* metrics, int height, PlatformRect work_area) {
  // The differences are taken in 64 bits so extreme edges cannot overflow.
  return int64_t(metrics->width) <= int64_t(work_area.right) - work_area.left &&
         int64_t(height) <= int64_t(work_area.bottom) - work_area.top;
}
