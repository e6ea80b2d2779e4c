#pragma once

// Puts every global of this floor back to its start value (tests only): the settings,
// the screen-saver settings and flags, the key bindings, the jukebox.ini document.
void resetSettingsFloorForTesting();
