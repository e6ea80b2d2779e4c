/*
 * Hands the work to two modules' own resets, keeping no state.
 */
#include "savers/SaversReset.h"

#include "savers/SongInfoOverlay.h"
#include "savers/SystemScreenSaver.h"

void resetSaversFloorForTesting()
{
    resetSystemScreenSaverForTesting();
    resetSongInfoForTesting();
}
