#pragma once

// Puts every global of this floor back to its start value (tests only): the skin globals
// and models, the font registry.
void resetSkinsFloorForTesting();
