#pragma once

#include <functional>

// How the screen asks for the program to end. The screen stands below the code that
// owns the orderly shutdown, so it only names what happened; the application installs
// the handler at start-up and decides what runs.
enum class ShutdownRequest {
    exitButton, // BTN_EXIT
    shutdownButton, // BTN_SHUTDOWN
    confirmedExit, // "Exit" in the exit question
    windowClose, // the window system asked the main window to close
};

using ShutdownRequestHandler = std::function<void(ShutdownRequest)>;

// An empty handler removes the installed one.
void setShutdownRequestHandler(ShutdownRequestHandler handler);
// Runs the installed handler; without one the request is logged and nothing stops.
void requestAppShutdown(ShutdownRequest request);

// Set when the orderly shutdown begins. Long work (the library scan and its tag reads)
// checks it between steps and stops, so the program ends without waiting for it. Safe to
// read from any thread.
bool shutdownStarted();
void markShutdownStarted();
void resetShutdownStartedForTesting();
