/*
 * Carries out a pass's file writes, then frees the settings table.
 */
#include "popup/effects.h"

#include "popup/readings.h"
#include "popup/settings.h"

void popup_effects_run(PopupEffects* effects, bool export_pht, double boot_epoch) {
  if (export_pht) pht_export(boot_epoch);
  if (effects->write_settings) settings_write(effects->settings_table);
  popup_effects_drop(effects);
}

void popup_effects_drop(PopupEffects* effects) {
  if (effects->write_settings) prefs_free(effects->settings_table);
  // Cleared, so a later drop or run frees nothing again.
  effects->write_settings = false;
}
