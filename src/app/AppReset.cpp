/*
 * Delegates to the shutdown's own reset, which covers this floor's state.
 */
#include "app/AppReset.h"

#include "app/Shutdown.h"

void resetAppFloorForTesting() { resetShutdownForTesting(); }
