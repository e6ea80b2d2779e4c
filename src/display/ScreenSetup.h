#pragma once

#include <QRectF>

#include <qcoro/qcorotask.h>

#include "core/Observable.h"

class CompletionSignal;

// The [Display] settings the screen set-up reads.
struct ScreenSettings
{
    bool startFullscreen = false; // StartFullscreen
    int primaryDisplayNumber = 0; // PrimaryDisplay; 0 when missing or negative
    bool singleScreenMode = false; // SingleScreenMode
};

// The settings as the set-up left them: singleScreenMode is switched on when only one
// display exists, startFullscreen off in multi-screen mode. The set-up writes the same
// rules into the settings globals singleScreenActive and startFullscreen.
extern ScreenSettings activeScreenSettings;

// The absolute rectangle of the user's primary display as the jukebox screen uses it,
// 56 pixels shorter while the window is windowed on one screen; fixed once at set-up.
extern Observable<QRectF> userPrimaryRect;

// The start-up's screen step. Needs the display platform (setDisplayPlatform) set. Starts
// the display manager and watcher, then sets the window up in the background and
// completes viewportReady once the window can be shown. False when no display was
// found; the start-up then goes on without a window set-up.
QCoro::Task<bool> initScreens(ScreenSettings settings, CompletionSignal *viewportReadySignal);

QCoro::Task<> startDisplayServices();
QCoro::Task<> setupScreens(CompletionSignal *viewportReadySignal);
QCoro::Task<> onViewportReady(CompletionSignal *viewportReadySignal);
// The rectangle the window covers: the user primary display, or in multi-screen mode
// the bounding rectangle of it and the secondary display.
std::optional<QRectF> userViewportRect();
QRectF virtualCanvasRect();
double monitorDiagonalInches(int widthMm, int heightMm);

void resetScreenSetupForTesting();
