#include "core/StartupSignals.h"

bool startupComplete = false;
Observable<bool> readyToLoadSkin(false);

CompletionSignal &viewportReady()
{
    static CompletionSignal signal;
    return signal;
}

CompletionSignal &mainUiReady()
{
    static CompletionSignal signal;
    return signal;
}

CompletionSignal &visualizerReady()
{
    static CompletionSignal signal;
    return signal;
}

void resetStartupSignalsForTesting()
{
    startupComplete = false;
    readyToLoadSkin.reset(false);
    viewportReady().resetForTesting();
    mainUiReady().resetForTesting();
    visualizerReady().resetForTesting();
}
