// The effects of a pass: what it writes to files. They are carried out at
// the pass's end, once the box is shown or hidden, so that a slow disk
// never holds the box back.
#pragma once

#include "prefs/prefs.h"

struct PopupEffects {
  bool write_settings;        // prefs.txt was read and is to be written back
  PrefsTable settings_table;  // what to write; owned while write_settings is set
};

// Carries out and clears the effects: writes PFX-PHT32.txt (from the wall
// clock of this moment) when the plan asks for the export, and prefs.txt
// as gathered.
void popup_effects_run(PopupEffects* effects, bool export_pht, double boot_epoch);

// Drops effects not carried out (frees the settings table).
void popup_effects_drop(PopupEffects* effects);
