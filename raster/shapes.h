// Lines, spans, triangles and circles on the canvas draw plane.
//
// Lines take float endpoints, are clipped to the clip rectangle and set each
// covered pixel to the colour, without antialiasing. Float coordinates become
// pixels by truncation toward zero.
#pragma once

void draw_line(float x0, float y0, float x1, float y1, int colour);
void draw_display_line(float x0, float y0, float x1, float y1, int colour);
void draw_span(int x0, int x1, int y, int colour);
void draw_span_inclusive(int x0, int x1, int y, int colour);
void fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int colour);
void draw_circle(float cx, float cy, float r, int colour);
void fill_circle(float cx, float cy, float r, int colour);
