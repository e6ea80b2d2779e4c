#include "playback/SoundOutput.h"

#include <atomic>

#include "colors/Palette.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "core/StartupSignals.h"
#include "display/ScreenAreas.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"

namespace {

std::atomic<bool> outputWorked = false;
bool reported = false;
bool outputLostShown = false;
int reportRun = 0; // moves on at every reset, so a notice waiting from before shows nothing
// Set while the notice waits for notifications to run (during start-up they are held).
Subscription noticeWaiting;

void showNotice()
{
    showSnackbar(errorNotice(QChar(Glyphs::noSound), QStringLiteral("No sound output works."))
                     .titleLook(Palette::amber, 24)
                     .line2(QStringLiteral("The jukebox plays on without sound."), Qt::white, 18)
                     .within(primaryArea.value())
                     .slides(500, 5000, 1500));
}

void stopWaiting() { noticeWaiting.reset(); }

// The notice goes to the home page, once it is up and lets notifications through: a
// report comes as early as the intro music.
QCoro::Task<> showNoticeWhenNotificationsRun()
{
    const int run = reportRun;
    if (!mainUiReady().isCompleted()) {
        auto ready = mainUiReady().wait();
        co_await ready;
    }
    if (run != reportRun) {
        co_return;
    }
    if (!snackbarsSuppressed.value()) {
        showNotice();
        co_return;
    }
    noticeWaiting = snackbarsSuppressed.subscribe([](const bool &suppressed) {
        if (!suppressed) {
            stopWaiting();
            showNotice();
        }
    });
}

} // namespace

void reportNoSoundOutput(const QString &player, const QString &reason)
{
    if (reported) {
        return;
    }
    reported = true;
    logAtLevel(QStringLiteral("[SOUND]: 🔇 No sound output works for the ") + player
            + QStringLiteral(" (") + reason
            + QStringLiteral("). The jukebox plays on without sound."),
        1);
    startDetached(showNoticeWhenNotificationsRun(), QStringLiteral("The no-sound notice"));
}

bool noSoundOutputReported() { return reported; }

void reportSoundOutputLost(bool lost)
{
    if (lost == outputLostShown) {
        return;
    }
    outputLostShown = lost;
    if (!mainUiReady().isCompleted()) {
        return; // the start-up's own sounds; a title's notice comes later if it lasts
    }
    if (lost) {
        showSnackbar(
            errorNotice(QChar(Glyphs::noSound), QStringLiteral("The sound output was lost."))
                .titleLook(Palette::amber, 24)
                .line2(QStringLiteral("The title waits until the sound is back."), Qt::white, 18)
                .within(primaryArea.value())
                .slides(500, 8000, 1500));
        return;
    }
    showSnackbar(infoNotice(QChar(Glyphs::resumePlayback), QStringLiteral("The sound is back."))
                     .titleLook(Palette::lightGrey, 18)
                     .within(primaryArea.value())
                     .slides(500, 3000, 1500));
}

namespace {

const StartValues startValues { reported, outputLostShown };

} // namespace

void noteSystemOutputWorked() { outputWorked.store(true, std::memory_order_relaxed); }

bool systemOutputWorked() { return outputWorked.load(std::memory_order_relaxed); }

void resetSoundOutputForTesting()
{
    outputWorked.store(false, std::memory_order_relaxed);
    stopWaiting();
    startValues.restore();
    ++reportRun;
}
