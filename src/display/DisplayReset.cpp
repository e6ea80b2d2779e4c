/*
 * Resets the display code for tests, deleting the watcher first, before the globals it reads are
 * reset.
 */
#include "display/DisplayReset.h"

#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"

void resetDisplayFloorForTesting()
{
    resetDisplayWatcherForTesting();
    resetDisplayManagerForTesting();
    resetScreenSetupForTesting();
    resetScreenAreasForTesting();
}
