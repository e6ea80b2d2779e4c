/*
 * Small handlers that play the bound sound, adjust the transparency, or pass a request on to the
 * shutdown, the exit question or the screenshot code. They read currentMessageName, so it must be
 * set before they run.
 */
#include "screen/ButtonHandlers.h"

#include <algorithm>

#include <QPointer>

#include "models/ShutdownRequests.h"
#include "playback/Messages.h"
#include "playback/SelectorState.h"
#include "playback/SoundEffects.h"
#include "playback/TrackPlayer.h"
#include "screen/ExitQuestion.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/Screenshot.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

constexpr double transparencyStep = 10.0;

void stepTransparency(double step)
{
    startDetachedSound(currentMessageName);
    // The clamp makes a step at the edge a short one: 95 plus 10 becomes 100, an opacity of 1.0,
    // and the next step down gives 90.
    visualisationTransparency = std::clamp(visualisationTransparency + step, 0.0, 100.0);
    mediaOpacity = visualisationTransparency / 100.0;
}

} // namespace

void soundOnlyAction() { startDetachedSound(currentMessageName); }

void transparencyUpAction() { stepTransparency(transparencyStep); }

void transparencyDownAction() { stepTransparency(-transparencyStep); }

void topTuneAction()
{
    startDetachedSound(currentMessageName);
    selectionValid = false;
}

QCoro::Task<> exitAction()
{
    requestAppShutdown(ShutdownRequest::exitButton);
    co_return;
}

QCoro::Task<> shutdownButtonAction()
{
    requestAppShutdown(ShutdownRequest::shutdownButton);
    co_return;
}

QCoro::Task<> exitQuestionAction()
{
    startDetachedSound(currentMessageName);
    // Without a main window only the sound is played.
    if (JukeboxApp *window = jukeboxApp()) {
        showExitConfirmation(window);
    }
    co_return;
}

QCoro::Task<> screenshotAction()
{
    // Stays null without a main window, and a QPointer also becomes null if the page is destroyed.
    QPointer<QWidget> page;
    if (JukeboxApp *window = jukeboxApp()) {
        page = window->homePage();
    }
    auto save = saveScreenshot(page, skinNames, currentSkinNumber);
    co_await save;
}
