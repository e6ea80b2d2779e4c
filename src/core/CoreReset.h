#pragma once

// Puts every global of this floor back to its start value (tests only): the log closed,
// the start-up signals not yet completed.
void resetCoreFloorForTesting();
