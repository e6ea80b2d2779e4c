// The volume buttons, the system volume and the sound-effect levels.
#include <gtest/gtest.h>

#include "PlaybackFixture.h"
#include "playback/AudioController.h"

namespace {

// Runs the volume functions against a controller on a fake engine. Volumes are percentages in
// masterVolume and the track player, but fractions from 0 to 1 in the controller and the system
// volume.
class VolumeTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        runTask(controller.init());
        playbackDevices.audio = &controller;
        hardMute = false;
        setSystemVolume = false;
    }
    void TearDown() override
    {
        // The controller is a member and dies after TearDown, so the shared pointer is cleared
        // here, before it can dangle.
        playbackDevices.audio = nullptr;
        PlaybackTest::TearDown();
    }

    // Declared before the controller, which is built from it and destroyed first.
    FakeAudioEngine engine;
    AudioController controller { engine };
};

TEST_F(VolumeTest, TheButtonsStepWithinTheirBounds)
{
    struct Case
    {
        const char *name;
        double start;
        QCoro::Task<> (*button)();
        double expected;
    };
    // A step is 10, cut off at 0 and 100: 95 + 10 gives 100 and 5 - 10 gives 0. The minimum button
    // stops at 1, so it does not silence the jukebox.
    const std::vector<Case> cases = {
        { "up to the top", 95, volumeUp, 100 },
        { "up", 40, volumeUp, 50 },
        { "down to the floor", 5, volumeDown, 0 },
        { "minimum is 1", 60, volumeMin, 1 },
        { "maximum", 60, volumeMax, 100 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        masterVolume.set(c.start);
        runTask(c.button());
        EXPECT_EQ(masterVolume.value(), c.expected);
        EXPECT_EQ(track.volume, c.expected);
        EXPECT_DOUBLE_EQ(controller.volume(), c.expected / 100.0);
    }
}

TEST_F(VolumeTest, MuteSilencesThePlayersAndTheUpButtonUnmutes)
{
    masterVolume.set(70);
    runTask(toggleMute());
    settle(0);
    EXPECT_TRUE(volumeMuted);
    EXPECT_EQ(track.volume, 0.0);
    EXPECT_EQ(controller.volume(), 0.0);
    // Muting leaves the master volume alone; that is where the second toggle finds the 70 to
    // restore.
    EXPECT_EQ(masterVolume.value(), 70.0);
    EXPECT_EQ(line(1, 5), QStringLiteral("Volume muted."));
    runTask(toggleMute());
    EXPECT_EQ(track.volume, 70.0);
    EXPECT_DOUBLE_EQ(controller.volume(), 0.7);

    runTask(toggleMute());
    settle(0);
    runTask(volumeUp());
    EXPECT_FALSE(volumeMuted);
    EXPECT_EQ(track.volume, 80.0);
}

TEST_F(VolumeTest, TheSystemVolumeCarriesTheMasterVolumeWhenChosen)
{
    setSystemVolume = true;
    runTask(applyVolume(40));
    // The system level takes the 40 % and the controller stays at 1.0, so the reduction is not
    // applied twice.
    ASSERT_EQ(systemVolume.levels(), QList<double> { 0.4 });
    EXPECT_EQ(controller.volume(), 1.0);

    // Hard mute: the up button writes the system volume, unless muted.
    hardMute = true;
    masterVolume.set(40);
    runTask(volumeUp());
    EXPECT_EQ(systemVolume.levels().last(), 0.5);
    volumeMuted = true;
    runTask(volumeUp());
    EXPECT_EQ(masterVolume.value(), 60.0);
    // The master volume still moved from 50 to 60, but no third level was written after 0.4 and
    // 0.5.
    EXPECT_EQ(systemVolume.levels().size(), 2);

    // Without a sound server the jukebox's own volume still works, and it says so once.
    openLog(1);
    hardMute = false;
    systemVolume.error = QStringLiteral("Connection refused");
    runTask(applyVolume(30));
    runTask(applyVolume(20));
    EXPECT_EQ(track.volume, 20.0);
    EXPECT_DOUBLE_EQ(controller.volume(), 0.2);
    EXPECT_EQ(logText().count("The system volume cannot be set (Connection refused)"), 1);
}

TEST_F(VolumeTest, EffectsPlayAtTheirShareOfTheMasterVolume)
{
    const QString sound = addSound(QStringLiteral("BTN_COIN1"));
    masterVolume.set(80);
    playState.set(PlayState::ready);
    runTask(playSound(QStringLiteral("BTN_COIN1")));
    // Idle effects play at half the master volume, 80 * 0.5 = 40; during a track they play at a
    // quarter, 20.
    EXPECT_EQ(effects.volume, 40.0);
    playState.set(PlayState::playing);
    runTask(playSound(QStringLiteral("BTN_COIN1")));
    EXPECT_EQ(effects.volume, 20.0);
    // A level of exactly 0 falls back to the idle level.
    soundEffectsVolumeWhenPlaying = 0;
    runTask(playSound(QStringLiteral("BTN_COIN1")));
    EXPECT_EQ(effects.volume, 40.0);
    EXPECT_EQ(effects.opened, (QStringList { sound, sound, sound }));
}

} // namespace
