#pragma once

// Puts every global of this floor back to its start value (tests only): no shutdown
// running.
void resetAppFloorForTesting();
