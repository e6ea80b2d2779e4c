/*
 * Ends the program in a fixed order, whichever way the request came in. The entry points do their
 * own first steps (log, sound, display line or hiding the window) and then run ShutdownApp, which
 * releases audio, screens and database one after the other and exits last. One flag, shared by
 * ShutdownApp, shutdownInProgress and the window-close handler, lets the first request through and
 * turns later ones away. The current AppServices must still be set, since these functions use it
 * without a null check.
 */
#include "app/Shutdown.h"

#include <algorithm>

#include "app/AppServices.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "models/ShutdownRequests.h"
#include "screen/AsyncCleanupState.h"

namespace {
bool shuttingDown = false;

const QString shutdownBlock = QStringLiteral("\n") + QString(18, QChar(0x23FB))
    + QStringLiteral("\n⏻ Shutdown complete. Exiting. ⏻\n") + QString(18, QChar(0x23FB));
} // namespace

bool shutdownInProgress() { return shuttingDown; }

QCoro::Task<> ShutdownApp(int exitCode)
{
    if (shuttingDown) {
        logAtLevel(
            QStringLiteral("[ShutdownApp]:\tShutdown already in progress; request ignored."), 3);
        co_return;
    }
    // Set before the first co_await: a second request that arrives while this coroutine is
    // suspended must already find the flag raised.
    shuttingDown = true;
    markShutdownStarted();
    AppServices *services = appServices();
    services->setCurrentMessageName(QStringLiteral("[ShutdownApp]"));
    const QString tag = services->currentMessageName();
    // Start-up may have stopped before the audio step, for instance without jukebox.ini, so there
    // may be no controller to release.
    if (services->audioControllerInitialised()) {
        services->disposeAudioController();
    }
    // The screen clean-ups are awaited to their end before the database is backed up and closed.
    auto pages = disposeRegisteredPages();
    co_await pages;
    if (services->backupDBOnExit()) {
        logAtLevel(
            4, [&] { return tag + QStringLiteral(":\t[DB]:🗄️💾\tBacking up database."); });
        auto backup = services->backupMediaDatabase();
        co_await backup;
    }
    logAtLevel(4, [&] { return tag + QStringLiteral(":\t[DB]:🗄️\tClosing database."); });
    auto close = services->closeMediaDatabase();
    co_await close;
    // Must precede closeLogFile, or the closing block would miss the log file.
    logAtLevel(shutdownBlock, 2);
    closeLogFile();
    services->exitProcess(exitCode);
}

// Cleans up one registered state at a time, and notes each in visited so that a state that stays
// registered is not picked twice. With A and B registered, the first pass takes A; if B leaves the
// registry during that clean-up, the next pass finds nothing new and the loop ends.
QCoro::Task<> disposeRegisteredPages()
{
    // The registry is read again after every clean-up: a state disposed meanwhile has
    // left it and must not be touched.
    std::vector<AsyncCleanupState *> visited;
    for (;;) {
        AsyncCleanupState *state = nullptr;
        for (AsyncCleanupState *candidate : registeredCleanupStates()) {
            if (std::find(visited.begin(), visited.end(), candidate) == visited.end()) {
                state = candidate;
                break;
            }
        }
        if (!state) {
            break;
        }
        visited.push_back(state);
        // Fetched before the await, because the state may no longer exist when the catch block
        // needs its name.
        const QString type = state->typeName();
        // A clean-up that throws a std::exception is logged and the loop goes on, so one bad page
        // does not keep the others or the database from being closed.
        try {
            auto dispose = disposeRegisteredPage(state);
            co_await dispose;
        } catch (const std::exception &error) {
            logAtLevel(QStringLiteral("Error during async cleanup in ") + type
                    + QStringLiteral(": ") + QString::fromUtf8(error.what()),
                1);
        }
    }
}

void exitProgram()
{
    logAtLevel(
        QStringLiteral(
            "\t*************************\n\t* Program Exit.\t*\n\t*************************"),
        1);
    AppServices *services = appServices();
    services->playSound(services->currentMessageName());
    startDetached(ShutdownApp(0), QStringLiteral("ShutdownApp"));
}

// Completes as soon as the shutdown has been started; awaiting it does not wait for the shutdown
// itself.
QCoro::Task<> shutdownAction(int exitCode)
{
    logAtLevel(QStringLiteral("* Commencing Shutdown. *"), 2);
    AppServices *services = appServices();
    services->playSound(services->currentMessageName());
    startDetached(ShutdownApp(exitCode), QStringLiteral("ShutdownApp"));
    co_return;
}

void requestShutdown(int exitCode)
{
    appServices()->updateDisplayLine(1, 1, QStringLiteral("Shutting down the Jukebox..."));
    startDetached(shutdownAction(exitCode), QStringLiteral("shutdownAction"));
}

QCoro::Task<> onAppWindowClose()
{
    // Keeps a close during a running shutdown from hiding the window again. Two closes can both
    // get past this check while the window is being hidden, as only ShutdownApp raises the flag;
    // its own check then stops the second.
    if (shuttingDown) {
        co_return;
    }
    auto hide = appServices()->hideMainWindow();
    co_await hide;
    auto shutdown = ShutdownApp(0);
    co_await shutdown;
}

namespace {

// Ties the flag to its initial value, which resetShutdownForTesting puts back between tests.
const StartValues startValues { shuttingDown };

} // namespace

void resetShutdownForTesting()
{
    startValues.restore();
    resetShutdownStartedForTesting();
}
