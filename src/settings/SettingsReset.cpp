/*
 * Runs the four module resets one after another, so a test needs a single call for all settings
 * state.
 */
#include "settings/SettingsReset.h"

#include "settings/JukeboxIni.h"
#include "settings/KeyBindings.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"

void resetSettingsFloorForTesting()
{
    resetSettingsForTesting();
    resetSaverSettingsForTesting();
    resetKeyBindingsForTesting();
    resetJukeboxIniForTesting();
}
