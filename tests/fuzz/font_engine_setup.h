// Shared by the fuzz targets that drive the font engine: prepares it once per
// process on the simulated platform. The mixing tables are prepared with no
// canvas open, so they stay zero instead of being built (seconds of work) the
// first time a 1-byte canvas opens.
#pragma once

#include "font/mixing_tables.h"
#include "platform/sim.h"

// True on the one call that did the preparing.
inline bool fuzz_font_engine_prepare() {
  static bool ready = false;
  if (ready) return false;
  platform_sim_install();
  mixing_tables_prepare();
  ready = true;
  return true;
}
