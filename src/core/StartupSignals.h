#pragma once

#include "core/Async.h"
#include "core/Observable.h"

// Signals of the start-up sequence that other parts of the program wait on.
extern bool startupComplete; // set at the end of the start-up sequence
extern Observable<bool> readyToLoadSkin; // set when the skin step begins

// One-shot signals, created unfulfilled at first use and completed at most once.
CompletionSignal &viewportReady(); // the window is ready
CompletionSignal &mainUiReady(); // the home page is up
CompletionSignal &visualizerReady(); // the visualizer view is set up

void resetStartupSignalsForTesting();
