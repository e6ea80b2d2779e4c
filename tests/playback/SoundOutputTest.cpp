// A jukebox whose sound reaches no output says so once: one log line at level 1 and one
// notification, shown when notifications run (they are held during start-up).
#include <gtest/gtest.h>

#include "PlaybackFixture.h"
#include "playback/SoundOutput.h"

namespace {

using SoundOutputTest = PlaybackTest;

// Reports missing sound output, first directly and then through an AudioController, and checks
// that it is logged and shown once. The first report writes the log line at once, but its
// notification waits until the home page is ready and notifications are no longer held. Later
// reports, whatever their source, add nothing until resetSoundOutputForTesting() clears that
// memory. The orders below differ in how much of the start-up is still to come when the report
// arrives.
TEST_F(SoundOutputTest, TheFirstReportIsLoggedAndShownOnceTheHomePageLetsNotificationsThrough)
{
    // At start-up the home page comes up, then lets notifications through a moment later.
    struct Order
    {
        const char *what;
        std::vector<std::function<void()>> steps; // until the notice may show
    };
    const std::vector<Order> orders = {
        { "reported during start-up",
            { [] { mainUiReady().complete(); }, [] { snackbarsSuppressed.set(false); } } },
        { "reported while notifications are held", { [] { snackbarsSuppressed.set(false); } } },
    };
    openLog(1);
    for (const Order &order : orders) {
        SCOPED_TRACE(order.what);
        // The log goes on across both orders, so the new line is counted against what was there
        // before.
        const qsizetype logged = logText().count(QStringLiteral("🔇"));
        resetSoundOutputForTesting();
        resetStartupSignalsForTesting();
        // A single step means the home page is already up, so its signal is given before the
        // report.
        if (order.steps.size() == 1) {
            mainUiReady().complete();
        }
        snackbarQueue().clear();
        notifications.shown.clear();
        snackbarsSuppressed.set(true);
        reportNoSoundOutput(QStringLiteral("sound effect player"), QStringLiteral("no device"));
        // A second source reports at once. The log must keep one line, which names the first
        // source.
        reportNoSoundOutput(QStringLiteral("audio engine"), QStringLiteral("no device either"));
        EXPECT_TRUE(noSoundOutputReported());
        EXPECT_EQ(logText().count(QStringLiteral("🔇")), logged + 1);
        EXPECT_TRUE(logText().contains(
            QStringLiteral("[SOUND]: 🔇 No sound output works for the sound effect player (no "
                           "device). The jukebox plays on without sound.")));
        for (const auto &step : order.steps) {
            // Pending work runs before each step, so a notification that came too early would be
            // caught here.
            settle(0);
            EXPECT_TRUE(notifications.shown.empty());
            step();
        }
        settle(0);
        ASSERT_EQ(notifications.shown.size(), 1u);
        EXPECT_EQ(
            notifications.shown.front().first.title, QStringLiteral("No sound output works."));
        EXPECT_EQ(notifications.shown.front().first.line2,
            QStringLiteral("The jukebox plays on without sound."));

        // Notifications held and let through again, another report: nothing more.
        snackbarQueue().clear();
        // Holding and releasing again repeats the event that showed the notice, which must not
        // bring it back.
        snackbarsSuppressed.set(true);
        snackbarsSuppressed.set(false);
        reportNoSoundOutput(QStringLiteral("track player"), QStringLiteral("no device"));
        settle(0);
        EXPECT_EQ(notifications.shown.size(), 1u);
        EXPECT_EQ(logText().count(QStringLiteral("🔇")), logged + 1);
    }
}

TEST_F(SoundOutputTest, TheAudioControllerReportsAVoiceThatPlaysIntoNoOutput)
{
    openLog(1);
    // Declared before the controller, which goes on using it, and so destroyed after it.
    FakeAudioEngine engine;
    AudioController controller(
        engine, AudioControllerInputs { [] { return true; }, [] { return true; } });
    runTask(controller.init());
    // The first file plays with an output, which proves that loading and playing alone report
    // nothing.
    runTask(controller.loadFile(file(0)));
    ASSERT_TRUE(controller.isPlaying());
    EXPECT_FALSE(noSoundOutputReported());
    EXPECT_FALSE(controller.soundOutputMissing());

    // The reason is picked up at the next load and appears in brackets in the log line.
    engine.noOutput = QStringLiteral("Connection refused");
    runTask(controller.loadFile(file(1)));
    ASSERT_TRUE(controller.isPlaying()); // it plays on, in silence
    // This is the controller's own state, apart from the report made once for the whole program.
    EXPECT_TRUE(controller.soundOutputMissing());
    EXPECT_TRUE(logText().contains(
        QStringLiteral("No sound output works for the audio engine (Connection refused).")));
    controller.dispose();
}

} // namespace
