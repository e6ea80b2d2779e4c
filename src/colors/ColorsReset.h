#pragma once

// Puts every global of this floor back to its start value (tests only): the named-colour
// registry empty.
void resetColorsFloorForTesting();
