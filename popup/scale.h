// The popup's scale: how large the box is drawn on a high-density screen.
//
// The sizes of the box are set for a 96-dpi screen (100 %). At a scale of s
// percent the box is drawn s/100 times as large: its width, the text's
// margin, the box's height margin, the bordered look's border, the boxed
// look's frame, the close strip and box and the close cross's strokes. The
// bands follow the width. At 100 % every size is the one the box always had.
//
// The scale in effect comes from the "Scale" setting, or from the desktop
// when that says auto, and is then met with the nearest font made for it:
// text is never enlarged from a smaller bitmap. The build renders the
// default font at the percents of FONT_SCALES (font.dat at 100, font-NNN.dat
// beside it for the others); the box takes the percent of the font it draws
// with, so the readings always fit it. A box that would not fit the work
// area steps down to the next smaller font, 100 % at the least.
#pragma once

#include "platform/display.h"

// The scale setting's bounds; other values mean auto.
constexpr int SCALE_MIN_PERCENT = 50;
constexpr int SCALE_MAX_PERCENT = 400;

// The percents fonts are made at, smallest first; font.dat is the first.
constexpr int FONT_SCALES[] = {100, 125, 150, 175, 200, 250, 300};
constexpr int FONT_SCALE_COUNT = int(sizeof FONT_SCALES / sizeof FONT_SCALES[0]);

// The box's sizes at one scale.
struct PopupMetrics {
  int percent;
  int width;          // the box's width: 150 at 100 %
  int text_offset;    // where the text starts, across and down: 3
  int height_margin;  // added to the font's height for the box's: 6
  int stroke;         // border, frame and cross thickness: 1
  int close_size;     // the close box's side and the close strip's width: 9
  int cross_inset;    // from the close box's edge to the cross's ends: 2
};

// The sizes at `percent` (any positive percent), each 100 % size times the
// scale, rounded half up; the stroke at least 1.
PopupMetrics popup_metrics(int percent);

// The scale wanted: the setting when it is one (SCALE_MIN..MAX_PERCENT),
// else the desktop's, else 100.
int scale_wanted_percent(int setting_percent, int desktop_percent);

// Of the `count` percents in `available` (any order), the one nearest to
// `wanted`; of two equally near, the smaller. 100 when count is 0.
int scale_nearest(int wanted, const int* available, int count);

// The font file for a percent: the base path itself at 100, else the base's
// folder with "font-NNN.dat" (NNN the percent), written into `out` (size
// bytes). 0 when it does not fit.
int scale_font_path(const char* base_path, int percent, char* out, int size);

// Whether a box of the metrics' width and this height fits in the area.
bool scale_box_fits(const PopupMetrics* metrics, int height, PlatformRect work_area);
