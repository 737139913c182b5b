// The 8-bit colour mixing tables read by the 1-byte blend paths.
//
// On a 1-byte canvas a pixel is a palette index, so blends look up the index
// nearest to the blended colour. Indices run 0-254 (255 is the transparent
// glyph pixel and has no row): rows are 255 entries long.
//   multiply_table[a + 255 * b]  nearest to colour a * colour b
//   screen_table[a + 255 * b]    nearest to 1 - (1 - a) * (1 - b)
//   complement_table[a]          nearest to 1 - a
// The storage lives here, with the code that reads it; the font engine fills
// it (font/mixing_tables.h). All three start zero-filled.
//
// Readers may keep rows derived from the tables (1-byte Darken keeps its
// factor row for a colour) until mix_tables_version changes: whoever writes
// the tables calls mix_tables_changed afterwards.
#pragma once

#include <cstdint>

constexpr int MIX_TABLE_ROW = 255;
constexpr int MIX_TABLE_SIZE = 255 * 255;

extern uint8_t multiply_table[MIX_TABLE_SIZE];
extern uint8_t screen_table[MIX_TABLE_SIZE];
extern uint8_t complement_table[MIX_TABLE_ROW];

extern uint32_t mix_tables_version;
void mix_tables_changed();
