#pragma once

// Puts every global of this floor back to its start value (tests only): the system
// screen saver's launcher, the song information lines.
void resetSaversFloorForTesting();
