/*
 * Empties the named-colour registry so that one test's colours cannot reach the next.
 */
#include "colors/ColorsReset.h"

#include "colors/NamedColors.h"

void resetColorsFloorForTesting() { resetColorRegistryForTesting(); }
