// Storage of the 8-bit mixing tables (filled by the font engine).
#include "raster/mix_tables.h"

uint8_t multiply_table[MIX_TABLE_SIZE];
uint8_t screen_table[MIX_TABLE_SIZE];
uint8_t complement_table[MIX_TABLE_ROW];

uint32_t mix_tables_version;

void mix_tables_changed() { ++mix_tables_version; }
