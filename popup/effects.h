// The effects of a pass: what it writes to files. They are gathered while
// the pass runs and carried out once the screen is unlocked and the surface
// released, so that no file is touched while the screen is locked.
#pragma once

#include "prefs/prefs.h"

struct PopupEffects {
  bool export_pht;            // S was held over the PHT reading
  bool write_settings;        // prefs.txt was read and is to be written back
  PrefsTable settings_table;  // what to write; owned while write_settings is set
};

// Carries out and clears the effects: writes PFX-PHT32.txt (from the wall
// clock of this moment) and prefs.txt as asked.
void popup_effects_run(PopupEffects* effects, double boot_epoch);

// Drops effects not carried out (frees the settings table).
void popup_effects_drop(PopupEffects* effects);
