/*
 * Fills the hooks that the screen code calls with functions from the application layer, and
 * empties them again. Once connected, a shutdown request is routed to the matching entry point of
 * the orderly shutdown, notices become snackbars, and sounds go through whichever AppServices is
 * current when the hook fires. Connecting and disconnecting must stay in step: a hook set in one
 * needs its counterpart in the other, or it would outlive the services.
 */
#include "app/ScreenHooks.h"

#include "app/AppServices.h"
#include "app/Shutdown.h"
#include "colors/Palette.h"
#include "core/Async.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "models/ShutdownRequests.h"
#include "playback/AudioController.h"
#include "savers/HomeScreenSaver.h"
#include "screen/AudioVisualizer.h"
#include "screen/Browsing.h"
#include "screen/Gamepads.h"
#include "screen/HomePage.h"
#include "screen/MediaVideoView.h"
#include "screen/Screenshot.h"
#include "screen/SkinChange.h"
#include "settings/KeyBindings.h"

namespace {

// All four requests end in ShutdownApp and differ only in what comes first. The exit button and
// the shutdown button log and play a sound, the confirmed exit goes there directly, and a window
// close hides the window first. The coroutines are started detached because this handler is an
// ordinary function and cannot await them.
void onShutdownRequest(ShutdownRequest request)
{
    switch (request) {
    case ShutdownRequest::exitButton:
        exitProgram();
        break;
    case ShutdownRequest::shutdownButton:
        startDetached(shutdownAction(), QStringLiteral("shutdownAction"));
        break;
    case ShutdownRequest::confirmedExit:
        startDetached(ShutdownApp(0), QStringLiteral("ShutdownApp"));
        break;
    case ShutdownRequest::windowClose:
        startDetached(onAppWindowClose(), QStringLiteral("onAppWindowClose"));
        break;
    }
}

void showScreenshotNotice(const ScreenshotNotice &notice)
{
    // Both builders take the same arguments, so the outcome only selects which one makes the
    // notice.
    const auto build = notice.saved ? infoNotice : errorNotice;
    showSnackbar(build(QChar(notice.icon), notice.title)
                     .titleLook(Palette::amber, 24)
                     .slides(notice.slideInMs, notice.holdMs, notice.slideOutMs)
                     .within(notice.bounds));
}

// The key-bindings file is read at the start, before anything can show: the notice waits
// until notifications may show.
void showControlsRefusal(const QString &reason)
{
    // The notice slides in for 500 ms, stays for 8 seconds to leave time to read the reason, and
    // slides out in 1.5 seconds.
    showSnackbarWhenAllowed(
        errorNotice(QChar(Glyphs::keyboard), QStringLiteral("Key bindings file not used"))
            .titleLook(Palette::amber, 24)
            .line2(reason, Palette::greenAccent, 16)
            .line3(
                QStringLiteral("The shipped key bindings work instead."), Palette::greenAccent, 16)
            .slides(500, 8000, 1500));
}

// The page buttons' feedback: a short vibration of the first pad's motors.
void rumblePage(int durationMs, bool leftMotor, bool rightMotor)
{
    if (!leftMotor && !rightMotor) {
        return;
    }
    // The two flags become one motor number: left alone gives 0, right alone gives 1, both give 2.
    // The case of neither has already returned, so 0 cannot mean "no motor" here.
    const int motor = leftMotor && rightMotor ? 2 : (rightMotor ? 1 : 0);
    startDetached(rumble(durationMs, motor, 65535), QStringLiteral("GAMEPAD: rumble"));
}

} // namespace

void connectScreenHooks()
{
    homeHooks().startGamepadPolling = startGamepadPolling;
    homeHooks().stopGamepadPolling = stopGamepadPolling;
    pageRumble = rumblePage;
    // The media display shows the visualizer of the one audio controller.
    MediaVideoView::visualizerFactory() = [](QWidget *parent) -> QWidget * {
        // The controller is looked up each time the factory runs, not when the hook is connected,
        // so a view gets the controller that exists at that moment.
        return new AudioVisualizer(audioController(), parent);
    };
    installHomeScreenSaver();
    setShutdownRequestHandler(onShutdownRequest);
    controlsFileRefused = showControlsRefusal;
    screenshotNotifier = showScreenshotNotice;
    screenshotSoundPlayer = [] {
        // The services are fetched at each call and may be null, in which case the screenshot
        // stays silent.
        if (AppServices *services = appServices()) {
            services->playSound(services->currentMessageName());
        }
    };
    // The skin buttons wait for their sound; the sound effects start it without waiting.
    skinSoundPlayer = [](QString name) -> QCoro::Task<> {
        if (AppServices *services = appServices()) {
            services->playSound(name);
        }
        // Without an await in the body, this co_return is what makes the lambda a coroutine; its
        // task is finished as soon as the sound has been started.
        co_return;
    };
}

// Runs when setAppServices receives null. Every hook set by connectScreenHooks is emptied here, so
// no later event is led into services that have gone.
void disconnectScreenHooks()
{
    homeHooks().startGamepadPolling = {};
    homeHooks().stopGamepadPolling = {};
    pageRumble = {};
    setShutdownRequestHandler({});
    uninstallHomeScreenSaver();
    controlsFileRefused = {};
    screenshotNotifier = {};
    screenshotSoundPlayer = {};
    skinSoundPlayer = {};
    MediaVideoView::visualizerFactory() = nullptr;
}
