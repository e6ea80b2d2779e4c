/*
 * Runs the screen modules' own test resets one after another and empties the visualizer factory,
 * so that globals changed by one test do not reach the next.
 */
#include "screen/ScreenReset.h"

#include "screen/AudioVisualizer.h"
#include "screen/Browsing.h"
#include "screen/Gamepads.h"
#include "screen/IconDeckController.h"
#include "screen/MediaVideoView.h"
#include "screen/RecentKeys.h"
#include "screen/Screenshot.h"
#include "screen/SkinChange.h"
#include "screen/TitlePageRefresh.h"

void resetScreenFloorForTesting()
{
    resetGamepadsForTesting();
    resetRecentKeysForTesting();
    resetBrowsingForTesting();
    resetIconDeckForTesting();
    resetSkinChangeForTesting();
    resetScreenshotForTesting();
    disconnectTitlePageRefreshForTesting();
    resetVisualizerTogglesForTesting();
    // The factory is emptied directly through its accessor rather than by a reset function.
    MediaVideoView::visualizerFactory() = nullptr; // a test's factory may hold the test
}
