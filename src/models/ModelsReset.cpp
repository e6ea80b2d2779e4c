/*
 * Calls the models' separate reset functions in turn, so that one call gives a test its start
 * values.
 */
#include "models/ModelsReset.h"

#include "models/CardDeckPlacement.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "models/IconDeckPlacement.h"
#include "models/MediaDisplayState.h"
#include "models/ScreenGlobals.h"
#include "models/ShutdownRequests.h"
#include "models/Snackbar.h"
#include "models/TitlePages.h"

void resetModelsFloorForTesting()
{
    resetDisplayLinesForTesting();
    resetDisplayLooksForTesting();
    resetMediaDisplayStateForTesting();
    resetTitlePagesForTesting();
    resetCardDeckPlacementForTesting();
    resetIconDeckPlacementForTesting();
    // Restores only screenSaverIdleSeconds; songCardIndex is a reference to firstTitleIndex and is
    // not in its list.
    resetScreenGlobalsForTesting();
    resetShutdownStartedForTesting();
    resetSnackbarsForTesting();
}
