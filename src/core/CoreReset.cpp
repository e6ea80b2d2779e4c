/*
 * Delegates to each module's own reset, the log before the start-up signals.
 */
#include "core/CoreReset.h"

#include "core/Log.h"
#include "core/StartupSignals.h"

void resetCoreFloorForTesting()
{
    resetLogForTesting();
    resetStartupSignalsForTesting();
}
