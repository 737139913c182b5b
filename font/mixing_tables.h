// Filling the 8-bit colour mixing tables (storage: raster/mix_tables.h).
//
// For palette indices a, b in 0-254 the tables give the palette index
// nearest to a blend of their colours: multiply_table (a * b), screen_table
// (1 - (1 - a)(1 - b)), both symmetric, and complement_table (1 - a).
// Colours are the canvas palette read through palette_to_floats (byte / 256).
//
// mixing_tables_prepare runs once per run (mixing_tables_ready), whatever its
// outcome:
//   - the cache file crarray.cgf, when complete, fills the two large tables
//     at any canvas depth;
//   - otherwise, at canvas depth 1, both tables are built (drawing a progress
//     line on the canvas about every 200 ms when it has a draw plane) and the
//     cache is written, but only when the canvas palette is the standard one
//     (palette_is_standard): the cache does not record its palette, and
//     tables of another palette would mislead every later run;
//   - at depth 1 the complement table is built too; at other depths tables not
//     read from the cache stay zero-filled.
// A cache file shorter than MIXING_CACHE_SIZE bytes counts as missing: none of
// its bytes are used, the tables are built at depth 1 (and the file replaced)
// and stay zero otherwise. Bytes beyond MIXING_CACHE_SIZE are ignored. The
// cache does not record the palette it was made for. Only a regular file is
// read or written: a FIFO or a device in its place counts as missing and is
// not written to.
//
// Cache layout: 256 rows of 255 bytes, byte (r, c) at 255 * r + c. Where
// r <= c it holds multiply (r, c); where r > c it holds screen (r - 1, c).
#pragma once

#include <cstdint>

#include "raster/mix_tables.h"

constexpr int MIXING_CACHE_ROWS = 256;
constexpr int MIXING_CACHE_SIZE = MIXING_CACHE_ROWS * MIX_TABLE_ROW;  // 65,280
constexpr char MIXING_CACHE_PATH[] = "crarray.cgf";

// Set once mixing_tables_prepare has run.
extern int mixing_tables_ready;

void mixing_tables_prepare();

// The palette index nearest to a colour (components in [0, 1]) among the
// sixteen base colours, the grey ramp (0-39) and the one cube entry nearest
// to the colour; ties go to the lower candidate. Components outside [0, 1]
// (or not numbers) pick the cube entry of the nearest edge.
int palette_nearest(float red, float green, float blue);

// For tests and tools: clears mixing_tables_ready and zero-fills the three
// tables, as at the start of a run.
void mixing_tables_reset();
