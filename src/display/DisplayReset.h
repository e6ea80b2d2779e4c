#pragma once

// Puts every global of this floor back to its start value (tests only): the display
// watcher (deleted), the display manager, the screen set-up and the screen areas.
void resetDisplayFloorForTesting();
