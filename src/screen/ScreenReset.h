#pragma once

// Puts every global of this floor back to its start value (tests only): the game
// controllers (polling stopped), the recent keys, browsing, the icon deck, a skin change,
// screenshots, the title pages' refresh (disconnected), the visualizer's toggles.
void resetScreenFloorForTesting();
