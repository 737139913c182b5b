// Drawing the popup box onto the canvas: the reading in the chosen blend
// style, and the close box. The canvas draw plane already holds the desktop
// image under the box when these run; the paint modes blend against it.
// Coordinates are the box's own, from its top-left corner (inside a viewport
// when the box sits elsewhere on the canvas, as in the font preview sheet).
#pragma once

#include "popup/settings.h"

// Draws the text at (3, 3) as the settings' blend style says:
//   Plain     the text in the chosen paint mode, in the text colour;
//   Bordered  the text darkened in the background colour at the four
//             neighbours of (3, 3) and at (3, 3), then lightened on top in the
//             text colour;
//   Boxed     the box filled with the background colour and framed in the
//             background colour screened with grey, then the text solid.
void popup_draw_reading(const PopupSettings* settings, const char* text, int width, int height);

// The 9 x 9 close box at the canvas's top right: black, a grey outline, a
// white cross.
void popup_draw_close_box(int width);

// Fixed-cell text for the PHT reading, so that its changing digits keep
// their places.
void popup_set_monospace(bool on);
