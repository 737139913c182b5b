// Lines, spans, triangles and circles on the canvas draw plane.
//
// Lines take float endpoints, are clipped to the clip rectangle and set each
// covered pixel to the colour, without antialiasing. Float coordinates become
// pixels by truncation toward zero. Whatever the arguments, nothing is
// drawn outside the clip rectangle: NaN or infinite coordinates draw
// nothing, and so does a line whose clipping overflows float arithmetic.
//
// draw_span covers columns min(x0, x1) up to but excluding max(x0, x1);
// fill_triangle leaves out its bottom row and each span's right end;
// fill_circle never fills the canvas's last column (its exclusive right end
// is clamped to width - 1). Display lines write only the colour's low byte.
#pragma once

void draw_line(float x0, float y0, float x1, float y1, int colour);
void draw_display_line(float x0, float y0, float x1, float y1, int colour);
void draw_span(int x0, int x1, int y, int colour);
void draw_span_inclusive(int x0, int x1, int y, int colour);
void fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int colour);
void draw_circle(float cx, float cy, float r, int colour);
void fill_circle(float cx, float cy, float r, int colour);
