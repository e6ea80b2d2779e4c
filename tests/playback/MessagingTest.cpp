// The messages: icons switched, sounds played and texts shown on display 1.
#include <gtest/gtest.h>

#include "PlaybackFixture.h"
#include "library/MediaList.h"
#include "playback/Credits.h"
#include "playback/PlaybackButtons.h"

namespace {

// Drives the message raisers against skin icons, sounds and display lines that exist only as
// shared global models, then reads the lamp, the opened sounds and the shown text back from them.
// A test first puts an icon or sound under an action name, sets the mode or play state, raises the
// message or presses the button behind it, and lets the event loop settle before it looks. Modes,
// credits and mute are globals too, so the steps within a test build on what the earlier ones
// left. An icon usually starts in the state opposite to the expected one, because a lamp that was
// already right would prove nothing.
class MessagingTest : public PlaybackTest
{
protected:
    // An icon bound to the action, with an on and an off picture that exist.
    SkinIcon &addIcon(const QString &action, bool on = false)
    {
        SkinIcon icon;
        icon.iconNum = int(skinIcons.size()) + 1;
        icon.iconName = QStringLiteral("Icon%1").arg(icon.iconNum);
        icon.action = action;
        icon.filePathOn = path(QStringLiteral("icons/%1-on.png").arg(icon.iconNum));
        icon.filePathOff = path(QStringLiteral("icons/%1-off.png").arg(icon.iconNum));
        writeFileBytes(icon.filePathOn, QByteArray("on"));
        writeFileBytes(icon.filePathOff, QByteArray("off"));
        icon.isOn = on;
        skinIcons.append(icon);
        iconImages[icon.iconNum] = std::make_unique<Observable<QString>>();
        return skinIcons.last();
    }
    // Looks at the first icon bound to the action only. It also returns false when no icon is
    // bound, so an expected false means something only if the test has added that icon.
    bool iconOn(const QString &action) const
    {
        for (const SkinIcon &icon : skinIcons) {
            if (icon.action == action) {
                return icon.isOn;
            }
        }
        return false;
    }
};

// Covers setIconState directly: every icon with the exact action name switches, and each real
// switch writes one log line and publishes the picture's path. The same state again does neither.
TEST_F(MessagingTest, SetIconStateSwitchesEveryBoundIconOnceAndShowsItsPicture)
{
    openLog(5);
    addIcon(QStringLiteral("MSG_RADIO"));
    addIcon(QStringLiteral("MSG_RADIO"));
    addIcon(QStringLiteral("MSG_LOOP"));
    SkinIcon &missing = addIcon(QStringLiteral("MSG_SHUFFLE"));
    // No file is written under this path, unlike the pictures addIcon makes, so switching this
    // icon on has to fall back to the blank picture.
    missing.filePathOn = path(QStringLiteral("icons/none.png"));

    setIconState(QStringLiteral("MSG_RADIO"), true);
    EXPECT_TRUE(skinIcons.at(0).isOn);
    EXPECT_TRUE(skinIcons.at(1).isOn);
    EXPECT_FALSE(skinIcons.at(2).isOn);
    EXPECT_EQ(iconImages.at(1)->value(), skinIcons.at(0).filePathOn);
    EXPECT_EQ(skinIcons.at(1).currentImage, skinIcons.at(1).filePathOn);
    // Two icons are bound to MSG_RADIO, so one call logs two lines. The count is kept to show that
    // the repeated call adds none.
    const int lines = int(logText().count("[SETICONSTATE]"));
    EXPECT_EQ(lines, 2);
    setIconState(QStringLiteral("MSG_RADIO"), true); // same state: untouched, nothing logged
    EXPECT_EQ(logText().count("[SETICONSTATE]"), lines);
    EXPECT_TRUE(logText().contains("[SETICONSTATE]: ⚪ Icon1 OFF→ON | img: \""));

    setIconState(QStringLiteral("MSG_SHUFFLE"), true); // a picture that is not there
    // Key 4 is the MSG_SHUFFLE icon, the fourth one added.
    EXPECT_EQ(iconImages.at(4)->value(), QStringLiteral("assets/images/blank.png"));
    setIconState(QStringLiteral("msg_loop"), true); // names compare exactly
    EXPECT_FALSE(skinIcons.at(2).isOn);
}

// One row of the table below. The name serves as the action of both the icon and the sound, so a
// row with sound false shows that a sound the skin does have stays silent. An empty text demands a
// cleared line, while nullptr skips the check.
struct MessageCase
{
    const char *name;
    std::function<void()> state;
    std::function<void()> raise;
    bool iconOn;
    bool sound;
    const char *text; // display 1 line 5 afterwards; nullptr: not looked at
};

// The rows run in order and only the skin models and the opened sounds are reset between them. The
// modes a row sets stay set for the later rows, and an empty text, as for MSG_SONGPAUSE while
// playing, shows that the text of the row before was removed.
TEST_F(MessagingTest, EachMessageSwitchesItsIconsPlaysItsSoundAndShowsItsText)
{
    const std::vector<MessageCase> cases = {
        { "MSG_SONGPAUSE", [] { playState.set(PlayState::paused); }, raiseMsgSongPause, true, true,
            "Playback Paused." },
        { "MSG_SONGPAUSE", [] { playState.set(PlayState::playing); }, raiseMsgSongPause, false,
            false, "" },
        { "MSG_SHUFFLE", [] { shuffleMode = true; }, raiseMsgShuffle, true, true,
            "Shuffle mode: Activated." },
        { "MSG_SHUFFLE", [] { shuffleMode = false; }, raiseMsgShuffle, false, false,
            "Shuffle mode: Deactivated." },
        { "MSG_RADIO", [] { radioMode = true; }, raiseMsgRadio, true, true,
            "Radio Mode: 📻 Activated" },
        { "MSG_FREEPLAY", [] { freePlay = false; }, raiseMsgFreePlay, false, false,
            "Freeplay: deactivated" },
        { "MSG_MUTE", [] { volumeMuted = true; }, raiseMsgMute, true, false, "Volume muted." },
        { "MSG_MUTE", [] { volumeMuted = false; }, raiseMsgMute, false, false, "Volume un-muted." },
        { "MSG_INVALID", [] { selectionValid = false; }, raiseMsgInvalid, true, true,
            "Invalid selection. Try again." },
        { "MSG_INVALID", [] { selectionValid = true; }, raiseMsgInvalid, false, false, "" },
        { "MSG_NOCREDITS", [] {}, raiseMsgNoCredits, false, true, "No Selections Remaining" },
        { "MSG_QUEUEFULL", [] {}, raiseMsgQueueFull, false, true, "Selection queue is full." },
        { "MSG_DUPSONG", [] {}, raiseMsgDupSong, false, false, nullptr },
        { "MSG_LOOP", [] { loopMode = true; }, raiseMsgLoop, true, true, nullptr },
        { "MSG_CREDITS",
            [] {
                // The credit count is 0 in both MSG_CREDITS rows, so the bonus alone decides: 1
                // lights the lamp and sounds, 0 does neither.
                creditCount.set(0);
                freePlayCreditBonus = 1;
            },
            raiseMsgCredits, true, true, nullptr },
        { "MSG_CREDITS",
            [] {
                creditCount.set(0);
                freePlayCreditBonus = 0;
            },
            raiseMsgCredits, false, false, nullptr },
        { "MSG_SONGSTART", [] { playState.set(PlayState::stopped); }, raiseMsgSongStart, false,
            false, nullptr },
        { "MSG_PRESONG",
            [] {
                selectorActive = true;
                queueExhausted = false;
            },
            raiseMsgPreSong, true, true, nullptr },
        { "MSG_SELECTING", [] { selectorSelecting = true; }, raiseMsgSelecting, true, true,
            nullptr },
        { "MSG_START_SKIN", [] {}, raiseMsgStartSkin, false, true, nullptr },
        { "MSG_ADDEDCREDIT", [] {}, raiseMsgAddedCredit, false, true, nullptr },
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.iconOn ? " on" : " off"));
        resetSkinModelsForTesting();
        // Several names come twice, on and then off. Without clearing, the sound opened by the on
        // row could pass for one of the off row.
        effects.opened.clear();
        // Start each icon in the opposite state, so a switch shows.
        addIcon(QString::fromLatin1(c.name), !c.iconOn);
        const QString sound = addSound(QString::fromLatin1(c.name));
        c.state();
        c.raise();
        // The table's function type drops whatever a raiser returns, so there is no task to wait
        // for; the event loop gets its turn before the results are read.
        settle(0);
        // These four messages only sound or show text. For them iconOn merely picks the starting
        // state: MSG_NOCREDITS has false, so its icon starts lit and must still be lit afterwards.
        const bool switchesIcons = QString::fromLatin1(c.name) != QStringLiteral("MSG_NOCREDITS")
            && QString::fromLatin1(c.name) != QStringLiteral("MSG_QUEUEFULL")
            && QString::fromLatin1(c.name) != QStringLiteral("MSG_START_SKIN")
            && QString::fromLatin1(c.name) != QStringLiteral("MSG_ADDEDCREDIT");
        EXPECT_EQ(iconOn(QString::fromLatin1(c.name)), switchesIcons ? c.iconOn : !c.iconOn);
        EXPECT_EQ(effects.opened.contains(sound), c.sound);
        if (c.text) {
            EXPECT_EQ(line(1, 5), QString::fromUtf8(c.text));
        }
    }
}

// idleTextShown works as a latch. The first raise with an exhausted queue writes the text and sets
// it, further raises leave the display alone, and a raise once the queue is no longer exhausted
// releases it and clears display 2.
TEST_F(MessagingTest, IdleTextOnceAQueueRunsOutAndDisplayTwoClearedWhenAnItemPlays)
{
    addIcon(QStringLiteral("MSG_SONGPAUSE"));
    queueExhausted = true;
    raiseMsgIdle();
    EXPECT_TRUE(idleTextShown);
    EXPECT_EQ(line(1, 1), QStringLiteral("Nothing queued to play."));
    EXPECT_EQ(line(1, 3), QStringLiteral("20 items available."));
    EXPECT_TRUE(iconOn(QStringLiteral("MSG_SONGPAUSE")));
    // Overwrites the idle text with a marker, so a second write by the next raise would show.
    updateDisplayLine(1, 1, QStringLiteral("changed"));
    raiseMsgIdle(); // shown once per exhaustion
    EXPECT_EQ(line(1, 1), QStringLiteral("changed"));

    updateDisplayLine(2, 2, QStringLiteral("queued"));
    queueExhausted = false;
    raiseMsgIdle();
    EXPECT_FALSE(idleTextShown);
    // A cleared line holds one space here, not an empty string.
    EXPECT_EQ(line(2, 2), QStringLiteral(" "));
}

// With two selections and the position at 0, one item still waits: the queue lamp is lit and each
// refresh sounds. At position 1 the last item is current, nothing waits and the lamp goes out.
TEST_F(MessagingTest, QueueMessageSoundsAtEveryRefreshWhileItemsWait)
{
    freePlay = true;
    playState.set(PlayState::playing);
    addIcon(QStringLiteral("MSG_QUEUE"));
    // Starts lit, because showing the queue has to put the popular lamp out.
    addIcon(QStringLiteral("MSG_POPULAR"), true);
    const QString sound = addSound(QStringLiteral("MSG_QUEUE"));
    select(1);
    select(2);
    queuePosition = 0;
    // Drops what was opened while selecting, so the count of two belongs to the two refreshes
    // alone.
    effects.opened.clear();
    updateQueueDisplay();
    updateQueueDisplay();
    EXPECT_EQ(effects.opened.count(sound), 2);
    EXPECT_TRUE(iconOn(QStringLiteral("MSG_QUEUE")));
    EXPECT_FALSE(iconOn(QStringLiteral("MSG_POPULAR")));
    queuePosition = 1;
    updateQueueDisplay();
    EXPECT_FALSE(iconOn(QStringLiteral("MSG_QUEUE")));
}

TEST_F(MessagingTest, PopularModeListsTheMostPlayedOnDisplayTwo)
{
    setDisplayLineCounts(5, 8);
    library(5);
    // The only item with plays, so it must move from index 3 to the first line, its count padded
    // to four digits.
    mediaList[3].trackPlayCount = 12;
    popularMode = true;
    runTask(raiseMsgPopular());
    EXPECT_EQ(line(2, 1), QStringLiteral("0012\tTitle 3"));
    EXPECT_EQ(line(2, 5).left(5), QStringLiteral("0000\t"));
    EXPECT_EQ(line(2, 6), QStringLiteral(" "));
    EXPECT_EQ(line(2, 8), QStringLiteral(" "));
    EXPECT_EQ(line(1, 5), QStringLiteral("Popular media - Top 5 tracks."));

    // An empty library reports the top 0 and leaves display 2 alone.
    library(0);
    // A marker that survives only if the empty library writes nothing to display 2.
    updateDisplayLine(2, 1, QStringLiteral("kept"));
    runTask(raiseMsgPopular());
    EXPECT_EQ(line(1, 5), QStringLiteral("Popular media - Top 0 tracks."));
    EXPECT_EQ(line(2, 1), QStringLiteral("kept"));

    // Popular mode off shows the queue again.
    popularMode = false;
    runTask(raiseMsgPopular());
    EXPECT_EQ(line(2, 1), QString());
}

// initialiseMessaging brings lamps in line with the globals, whatever state the skin gave them.
// The invalid selection is the exception: it is not shown but reset, so selectionValid turns true
// and its lamp goes out.
TEST_F(MessagingTest, AfterASkinLoadTheIconsShowTheCurrentModes)
{
    addIcon(QStringLiteral("MSG_CREDITS"));
    addIcon(QStringLiteral("MSG_RADIO"), true);
    addIcon(QStringLiteral("MSG_INVALID"), true);
    addIcon(QStringLiteral("MSG_SELECTIONREADY"));
    creditCount.set(1);
    radioMode = false;
    selectionValid = false;
    runTask(initialiseMessaging());
    settle(0);
    EXPECT_TRUE(iconOn(QStringLiteral("MSG_CREDITS")));
    EXPECT_FALSE(iconOn(QStringLiteral("MSG_RADIO")));
    EXPECT_FALSE(iconOn(QStringLiteral("MSG_INVALID")));
    EXPECT_TRUE(selectionValid);
    EXPECT_TRUE(iconOn(QStringLiteral("MSG_SELECTIONREADY")));

    creditCount.set(0);
    freePlayCreditBonus = 0;
    runTask(initialiseMessaging());
    EXPECT_FALSE(iconOn(QStringLiteral("MSG_CREDITS")));
}

TEST_F(MessagingTest, AfterASkinLoadTheIdleLampShowsWhetherTheQueueRanOut)
{
    for (const bool exhausted : { true, false }) {
        SCOPED_TRACE(exhausted ? "queue ran out" : "an item plays");
        resetSkinModelsForTesting();
        addIcon(QStringLiteral("MSG_IDLE"), !exhausted); // a fresh skin's first state
        queueExhausted = exhausted;
        runTask(initialiseMessaging());
        settle(0);
        EXPECT_EQ(iconOn(QStringLiteral("MSG_IDLE")), exhausted);
    }
}

// No step raises MSG_CREDITS itself; the lamp has to follow from the change of credits or free
// play. The steps depend on their order: the coin is worth one credit, the selection spends it,
// and free play then lights the lamp without any credit.
TEST_F(MessagingTest, TheCreditLampFollowsEveryChangeOfTheCredits)
{
    coin1Credit = 1;
    addIcon(QStringLiteral("MSG_CREDITS"));
    const QString sound = addSound(QStringLiteral("MSG_CREDITS"));
    struct Step
    {
        const char *what;
        std::function<void()> change;
        bool lit;
    };
    const std::vector<Step> steps = {
        { "a coin", [] { runTask(insertCoin1()); }, true },
        { "a selection that spends the last credit", [this] { select(0); }, false },
        { "free play on", [] { runTask(freePlayOn()); }, true },
        { "free play off", [] { runTask(freePlayOff()); }, false },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        settle(0);
        EXPECT_EQ(iconOn(QStringLiteral("MSG_CREDITS")), step.lit);
    }
    // The lamp only: the coins and selections keep their own sounds.
    EXPECT_FALSE(effects.opened.contains(sound));
}

// The MUTE lamp agrees with the sound: a volume button that ends the soft mute puts it out
// (and says so, as the mute button does), a press that changes no mute leaves it alone, a
// new skin's lamp shows the mute, and under the hard mute a muted jukebox stays muted.
TEST_F(MessagingTest, TheMuteLampFollowsEveryChangeOfTheMute)
{
    hardMute = false;
    setSystemVolume = false;
    masterVolume.set(50);
    addIcon(QStringLiteral("MSG_MUTE"));
    MessageRecorder recorder;
    // lit is the expected state of both the lamp and volumeMuted, which must agree after each
    // press. raised is compared as a whole list, so an empty one means that the press raised no
    // MSG_MUTE at all.
    struct Step
    {
        const char *what;
        std::function<void()> press;
        bool lit;
        double trackVolume;
        QStringList raised; // the MSG_MUTE messages raised
        const char *text = nullptr; // display 1 line 5 afterwards; nullptr: not looked at
    };
    const QStringList on { QStringLiteral("MSG_MUTE:on") };
    const QStringList off { QStringLiteral("MSG_MUTE:off") };
    const auto mute = [] { runTask(toggleMute()); };
    const std::vector<Step> steps = {
        { "mute", mute, true, 0, on, "Volume muted." },
        { "up while muted", [] { runTask(volumeUp()); }, false, 60, off, "Volume un-muted." },
        { "up", [] { runTask(volumeUp()); }, false, 70, {} },
        { "mute", mute, true, 0, on, "Volume muted." },
        { "down while muted", [] { runTask(volumeDown()); }, false, 60, off, "Volume un-muted." },
        { "mute", mute, true, 0, on },
        { "maximum while muted", [] { runTask(volumeMax()); }, false, 100, off },
        { "mute", mute, true, 0, on },
        { "minimum while muted", [] { runTask(volumeMin()); }, false, 1, off },
        { "mute", mute, true, 0, on },
        { "a new skin while muted",
            [this] {
                // The new icon starts out although the mute is on, so initialiseMessaging must
                // light it. It does so without raising MSG_MUTE, hence the empty list.
                resetSkinModelsForTesting();
                addIcon(QStringLiteral("MSG_MUTE")); // a fresh skin's lamp is out
                runTask(initialiseMessaging());
            },
            true, 0, {} },
        { "up under the hard mute",
            [] {
                // The hard mute stays on for the remaining steps. Volume presses are silent but
                // still remembered: the maximum leaves the track at 0, and the unmute after it
                // gives 100.
                hardMute = true;
                runTask(volumeUp());
            },
            true, 0, {} },
        { "maximum under the hard mute", [] { runTask(volumeMax()); }, true, 0, {} },
        { "mute under the hard mute", mute, false, 100, off, "Volume un-muted." },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Each step is compared with its own messages only.
        recorder.messages.clear();
        step.press();
        settle(0);
        EXPECT_EQ(iconOn(QStringLiteral("MSG_MUTE")), step.lit);
        EXPECT_EQ(volumeMuted, step.lit);
        EXPECT_EQ(track.volume, step.trackVolume);
        EXPECT_EQ(recorder.messages.filter(QStringLiteral("MSG_MUTE")), step.raised);
        if (step.text) {
            EXPECT_EQ(line(1, 5), QString::fromUtf8(step.text));
        }
    }
}

// After a resume the players say that they play again only some time after the resume
// button has raised MSG_SONGPAUSE, which then still finds the pause: the lamp and the
// text must follow the players' report.
TEST_F(MessagingTest, ThePauseLampAndTextGoWhenThePlayerReportsTheResume)
{
    // The controller refers to the engine, so the engine is declared first and destroyed last.
    FakeAudioEngine engine;
    AudioController controller(engine);
    connectAudioController(controller);
    runTask(controller.init());
    visualizerReady().complete();
    addIcon(QStringLiteral("MSG_SONGPAUSE"));
    freePlay = true;
    const auto pauseLampOff = [this] { return !iconOn(QStringLiteral("MSG_SONGPAUSE")); };
    // Play and pause reports reach the lamp by two routes. The track player's are sent by hand
    // through the two functions, while the controller makes its own, so its functions are empty.
    struct Case
    {
        const char *player;
        bool visualizer;
        std::function<void()> reportsItPlays;
        std::function<void()> reportsItPauses;
    };
    const std::vector<Case> cases = {
        { "track player", false, [this] { reportPlaying(); },
            [] {
                runTask(handleTrackPlayerEvent(PlayerEvent { PlayerEventType::playing, false }));
            } },
        // The audio controller tells its listeners later, on the event loop.
        { "audio controller", true, [] {}, [] {} },
    };
    int title = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.player);
        // Picks the route: with the visualizer on and a controller set, audio goes through the
        // controller, otherwise through the track player.
        visualizerEnabled = enableVisualisation = c.visualizer;
        playbackDevices.audio = c.visualizer ? &controller : nullptr;
        isAudioMedia.set(true);
        select(title++);
        c.reportsItPlays();
        // The controller reports late, so pausing straight away could come before the item counts
        // as playing.
        ASSERT_TRUE(waitUntil([] { return playState.value() == PlayState::playing; }, 2000));

        runTask(togglePause());
        c.reportsItPauses();
        settle(0);
        EXPECT_TRUE(iconOn(QStringLiteral("MSG_SONGPAUSE")));
        EXPECT_EQ(line(1, 5), QStringLiteral("Playback Paused.")); // the player's report keeps it
        runTask(togglePause());
        c.reportsItPlays();
        // Waits instead of checking at once, because the lamp goes out with the player's report
        // and not with the button.
        EXPECT_TRUE(waitUntil(pauseLampOff, 2000));
        EXPECT_EQ(line(1, 5), QString());

        // Positions raise it only on a change, not four times a second.
        MessageRecorder recorder;
        for (int second = 1; second <= 3; ++second) {
            runTask(handleTrackPlayerEvent(
                PlayerEvent { PlayerEventType::position, PlayerTimeSpan(second * 1'000'000) }));
        }
        EXPECT_EQ(recorder.count(QStringLiteral("MSG_SONGPAUSE:off")), 0);
        runTask(stopPlayback());
    }
    // The device pointer is global and the controller local to this test, so it must not stay set
    // after the test ends.
    playbackDevices.audio = nullptr;
    resetTrackPlayerForTesting(); // lets go of the controller before it goes
}

// The sound is bound in lower case and the message raised in upper case, unlike icon actions,
// which must match exactly. The second half covers the two ways a sound can be absent: no entry in
// the skin, and an entry whose file does not exist. Both are logged and open nothing.
TEST_F(MessagingTest, SoundsMatchWithoutRegardToCase)
{
    const QString sound = addSound(QStringLiteral("msg_radio"));
    radioMode = true;
    raiseMsgRadio();
    settle(0);
    EXPECT_EQ(effects.opened, QStringList { sound });

    openLog(4);
    runTask(playSound(QStringLiteral("BTN_NOTHING")));
    EXPECT_TRUE(
        logText().contains("[PLAYSOUND]:🎶⚠️\t\"BTN_NOTHING\" sound not specified in skin."));
    actionSounds.append(SkinSound { "btn_gone", "gone.wav", path("sounds/gone.wav") });
    runTask(playSound(QStringLiteral("BTN_GONE")));
    EXPECT_TRUE(logText().contains(
        "[PLAYSOUND]:🎶⚠️\tFile not found:\t\"" + path("sounds/gone.wav") + "\""));
    // Still the one sound from the radio message.
    EXPECT_EQ(effects.opened.size(), 1);
}

} // namespace
