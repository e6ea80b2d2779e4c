/*
 * Holds the start-up flags and the one-shot signals; each signal is a function-local static built
 * on its first call, so the test reset handles it apart from the two copied globals.
 */
#include "core/StartupSignals.h"

#include "core/StartValues.h"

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

namespace {

const StartValues startValues { startupComplete, readyToLoadSkin };

} // namespace

void resetStartupSignalsForTesting()
{
    startValues.restore();
    viewportReady().resetForTesting();
    mainUiReady().resetForTesting();
    visualizerReady().resetForTesting();
}
