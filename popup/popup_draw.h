// Drawing the popup box onto the canvas: the reading in the chosen blend
// style, and the close box. The canvas draw plane already holds the desktop
// image under the box when these run; the paint modes blend against it.
// Coordinates are the box's own, from its top-left corner (inside a viewport
// when the box sits elsewhere on the canvas, as in the font preview sheet).
#pragma once

#include <cstdint>

#include "popup/scale.h"
#include "popup/settings.h"

// Draws the text at (o, o), o the metrics' text offset (3 at 100 %), as the
// settings' blend style says; t below is the metrics' stroke (1 at 100 %):
//   Plain     the text in the chosen paint mode, in the text colour;
//   Bordered  the text darkened in the background colour at every offset
//             of at most t steps across and down together from (o, o) (at
//             100 %: its four neighbours and itself), then lightened on top
//             in the text colour;
//   Boxed     the box filled with the background colour and framed, t pixels
//             thick, in the background colour screened with grey, then the
//             text solid.
void popup_draw_reading(const PopupSettings* settings, const char* text, int width, int height,
                        const PopupMetrics* metrics);

// The close box at the canvas's top right, a square of the metrics' close
// size (9 x 9 at 100 %): black, a grey outline t pixels thick, a white cross
// of strokes t pixels wide.
void popup_draw_close_box(int width, const PopupMetrics* metrics);

// Fixed-cell text for the PHT reading, so that its changing digits keep
// their places.
void popup_set_monospace(bool on);

// The whole box on the canvas (width x height, its size): the desktop under
// it (packed rows of width x 3 bytes) copied into the draw plane, the
// reading drawn over it (fixed-cell when monospace), and the close box when
// asked for. Returns the draw plane, rows canvas.draw_pitch bytes apart.
// Touches nothing but the canvas and the text-drawing state.
const uint8_t* popup_draw_box(const PopupSettings* settings, const PopupMetrics* metrics, const char* text,
                              bool monospace, bool close_box, const uint8_t* desktop, int width, int height);
