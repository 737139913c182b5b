// Sample settings for the prefs tests, fuzz target and benchmark.
#pragma once

// The popup's settings as its settings module writes and finds them; the
// prefs module knows no key of its own, so the tests bring these.
constexpr char PREFS_KEY_TEXT_COLOUR[] = "Text colour (RRGGBB)";
constexpr char PREFS_DEFAULT_TEXT_COLOUR[] = "80FFC0";
constexpr char PREFS_LOOKUP_TEXT_COLOUR[] = "Text colour";
constexpr char PREFS_KEY_BACKGROUND_COLOUR[] = "Background colour (RRGGBB)";
constexpr char PREFS_DEFAULT_BACKGROUND_COLOUR[] = "000000";
constexpr char PREFS_LOOKUP_BACKGROUND_COLOUR[] = "Background colour";
constexpr char PREFS_KEY_BLEND_MODE[] = "Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed)";
constexpr char PREFS_DEFAULT_BLEND_MODE[] = "L";
constexpr char PREFS_LOOKUP_BLEND_MODE[] = "Blend mode";
constexpr char PREFS_KEY_CORNER[] = "Corner number (hint- look at NumPad)";
constexpr char PREFS_DEFAULT_CORNER[] = "3";
constexpr char PREFS_LOOKUP_CORNER[] = "Corner number";
constexpr char PREFS_LOOKUP_TEV_DATE[] = "Tev date";
constexpr char PREFS_LOOKUP_PHT[] = "PHT";
