#pragma once

// Puts every global of this floor back to its start value (tests only): the display lines
// and looks, the media display's state, the title pages, the deck placements, the
// notification queue (empty, with no presenter, requests suppressed), the shutdown flag.
void resetModelsFloorForTesting();
