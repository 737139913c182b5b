// Style names: one short text that names a font and a style, in the form of
// the names variants get (font/variants.h): a family, then items each
// introduced by ":".
//
//   style name = family { ":" item }
//   family     = the text up to the first ":" (all of it when there is none)
//   item       = key [ "=" value ]   the key ends at the item's first "=";
//                                    a value may be empty
//
// Nothing is trimmed. Keys are compared whole, ASCII case ignored; a key not
// listed below is ignored. A value is read as a number n from its leading part
// (as strtod reads it) and its unit is found by searching the value, in this
// order: "px" gives pixels; for "skew" and "angle" only, the degree sign (the
// single byte 0xB0) gives degrees; "%" divides n by 100; otherwise n stands.
// Pixels are converted with the metrics of the style's base font.
//
//   normal          every field but base back to default_style
//   scale, size     px: width = height = n / max_height; else both *= n
//   big, small      width and height *= 1.5 or /= 1.5
//   width, height   px: field = n / max_height; else field *= n
//   boldness        px: boldness += n / max_width; else boldness += n
//   demibold        boldness += 0.03
//   bold, black     boldness += 0.05 / 0.08, width *= 1.1 / 1.2
//   skew, angle     px: skew += n / max_height; degrees: skew = tan(n deg),
//                   replacing the skew so far; else skew += n
//   italic          skew += 0.4
//
// Each result is worked in double from n and stored in single precision.
// A key that takes a number but has no "=" is ignored (there is no value to
// read), and so is a pixel value on a base whose metric is 0.
#pragma once

#include "font/font_store.h"

// The style a name asks for. It starts from the whole style of the first
// listed font named like the family (ASCII case ignored); when no font is, from
// default_style with the base of the current font's style, else of a font
// picked at random from the list, else a blank font built under the whole
// name. A null name reads as "". Variant names hold ":", so only a font whose
// own name has none can match a family.
FontStyle style_parse(const char* name);

// The font that best matches the name: font_variant(style_parse(name)),
// which may build a new variant.
Font* font_for_style_name(const char* name);

// Nothing when the current font is named like the name (ASCII case ignored),
// whatever that name holds; otherwise select_style(style_parse(name)).
void select_style_name(const char* name);

// Renames the font that best matches the style name.
void font_rename_styled(const char* name, const char* new_name);

// Clones the font that best matches the style name under the new name and
// makes the clone a base of its own: its base is itself, width and height
// 1, skew and boldness 0 (glyphs_done and stage as cloned).
void font_clone_styled(const char* name, const char* new_name);

// Releases the font that best matches the style name.
void font_free_styled(const char* name);

// Releases the whole family of the font that best matches the style name:
// its base and every font built from that base.
void font_free_styled_family(const char* name);
