#pragma once

#include <qcoro/qcorotask.h>

// The one orderly shutdown that every way of ending the program runs: the audio engine is
// released, the registered screen clean-ups run, the media database is backed up and
// closed, the log is closed, and the process ends with exitCode (0 for an orderly stop).
// A second request while one runs is ignored, so nothing (the backup above all) runs twice.
QCoro::Task<> ShutdownApp(int exitCode = 0);
bool shutdownInProgress();

QCoro::Task<> disposeRegisteredPages();

// Handler of BTN_EXIT: logs, plays the action's sound and starts the shutdown.
void exitProgram();
// Used when jukebox.ini cannot be found or read: starts the shutdown with exitCode.
void requestShutdown(int exitCode = 0);
// Handler of BTN_SHUTDOWN.
QCoro::Task<> shutdownAction(int exitCode = 0);
// The window's close event: the window goes first, then the same shutdown.
QCoro::Task<> onAppWindowClose();

void resetShutdownForTesting();
