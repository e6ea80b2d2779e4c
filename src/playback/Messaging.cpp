/*
 * Turns jukebox state into skin feedback: a raise reads the mode and play-state variables at the
 * moment of the call, so callers change the state first and raise afterwards. Raises pass through
 * begin(), which sets currentMessageName and feeds raisedMessages(); plain toggles then share
 * raiseToggle, while the others are written out where their order, sound or text differs. Lamps
 * can also be switched by setIconState alone, which tells no listener. idleTextShown and
 * songPauseRaisedOn remember what was last shown or raised, so that a repeated call can be told
 * from a real change.
 */
#include "playback/Messaging.h"

#include <optional>

#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/DisplayLines.h"
#include "playback/DisplayWriters.h"
#include "playback/Messages.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackModes.h"
#include "playback/SelectorState.h"
#include "playback/SoundEffects.h"
#include "playback/Volume.h"
#include "settings/Settings.h"
#include "skins/SkinModels.h"

bool idleTextShown = false;

namespace {

// Whether MSG_SONGPAUSE was last raised on; none before its first raise.
std::optional<bool> songPauseRaisedOn;

// Shown by setIconState in place of an icon image whose path is empty or whose file does not
// exist.
const QString blankImage = QStringLiteral("assets/images/blank.png");

// Stores the name as the current message and tells the listeners.
void begin(const QString &name, bool on)
{
    // The name is stored before the broadcast, so a listener that reads currentMessageName while
    // being told finds this message and not the one before.
    currentMessageName = name;
    raisedMessages().add(RaisedMessage { name, on });
}

void logState(const QString &name, bool on, int level = 3)
{
    logAtLevel(name + (on ? QStringLiteral(":\t ON.") : QStringLiteral(":\t OFF.")), level);
}

void sound(const QString &name) { startDetachedSound(name); }

// The common message: icons, log line and sound when on; icons and log line when off.
void raiseToggle(const QString &name, bool on)
{
    begin(name, on);
    setIconState(name, on);
    logState(name, on);
    if (on) {
        sound(name);
    }
}

} // namespace

BroadcastStream<RaisedMessage> &raisedMessages()
{
    // Built at the first call, so code that subscribes during the static initialisation of another
    // source file still gets a finished stream.
    static BroadcastStream<RaisedMessage> stream;
    return stream;
}

// Applies the state to the icons bound to the name, which may be none or several. The current
// message, the sound and the listeners are left alone, which is why raises can use it to switch
// the lamp of a second message.
void setIconState(const QString &name, bool on)
{
    QList<int> matching;
    for (int i = 0; i < skinIcons.size(); ++i) {
        if (skinIcons.at(i).action == name) {
            matching << i;
        }
    }
    // Indexes are carried over rather than references, and are checked against the size again, so
    // a skinIcons that has shrunk since the search is not read past its end.
    for (int i : matching) {
        if (i >= skinIcons.size()) {
            continue;
        }
        SkinIcon &icon = skinIcons[i];
        // An icon already in the wanted state is skipped, image included, so repeated raises do
        // not set the same picture again.
        if (icon.isOn == on) {
            continue;
        }
        const bool was = icon.isOn;
        icon.isOn = on;
        icon.currentImage = on ? icon.filePathOn : icon.filePathOff;
        const auto holder = iconImages.find(icon.iconNum);
        if (holder != iconImages.end() && holder->second) {
            const QString path = icon.currentImage.value_or(QString());
            // The blank picture goes to the holder alone; currentImage keeps the path the skin
            // gave.
            holder->second->set(!path.isEmpty() && fileExists(path) ? path : blankImage);
        }
        logAtLevel(5, [&] {
            return QStringLiteral("[SETICONSTATE]: ⚪ ") + icon.iconName + u' '
                + (was ? QStringLiteral("ON") : QStringLiteral("OFF")) + QStringLiteral("→")
                + (on ? QStringLiteral("ON") : QStringLiteral("OFF")) + QStringLiteral(" | img: \"")
                + icon.currentImage.value_or(QString()) + u'"';
        });
    }
}

void raiseMsgIdle()
{
    const QString name = QStringLiteral("MSG_IDLE");
    const bool on = queueExhausted;
    begin(name, on);
    setIconState(name, on);
    logState(name, on);
    if (on) {
        sound(name);
        // The pause lamp is lit without a raise, so the current message stays MSG_IDLE and no
        // pause sound or text follows.
        setIconState(QStringLiteral("MSG_SONGPAUSE"), true);
        // The idle text is written once per idle spell: further raises while the queue is
        // exhausted play the sound again but leave display 1 as it is. The off branch clears the
        // flag, so the next spell writes it anew.
        if (!idleTextShown) {
            idleTextShown = true;
            const QStringList lines = {
                QStringLiteral("Nothing queued to play."),
                QStringLiteral("Please make a selection."),
                QString::number(trackCount) + QStringLiteral(" items available."),
                QString(),
                QString(),
            };
            updateDisplayLines(1, 1, QList<std::optional<QString>>(lines.cbegin(), lines.cend()));
        }
        return;
    }
    // A list cannot have a negative length, hence the floor of 0 under queueDisplayLineCount.
    updateDisplayLines(2, 1,
        QList<std::optional<QString>>(std::max(queueDisplayLineCount, 0), QStringLiteral(" ")));
    idleTextShown = false;
}

void raiseMsgPreSong()
{
    raiseToggle(QStringLiteral("MSG_PRESONG"), selectorActive && !queueExhausted);
}

void raiseMsgSongStart()
{
    raiseToggle(QStringLiteral("MSG_SONGSTART"), playState.value() == PlayState::playing);
}

void raiseMsgSongPause()
{
    const QString name = QStringLiteral("MSG_SONGPAUSE");
    const bool on = playState.value() == PlayState::paused;
    // Recorded before anything is told or shown, so a followSongPause that runs during this raise
    // finds the state up to date and does not raise a second time.
    songPauseRaisedOn = on;
    begin(name, on);
    logState(name, on, 2);
    setIconState(name, on);
    if (on) {
        sound(name);
        showDisplayMessage(QStringLiteral("Playback Paused."), 1000);
    } else {
        showDisplayMessage(QString(), 1000);
    }
}

void followSongPause()
{
    // An empty optional differs from both true and false, so the first call raises in any case.
    // Later, a message last raised on (true) with the state now playing (false) raises it off; the
    // next position compares false with false and does nothing.
    if (songPauseRaisedOn != (playState.value() == PlayState::paused)) {
        raiseMsgSongPause();
    }
}

void raiseMsgQueue()
{
    const QString name = QStringLiteral("MSG_QUEUE");
    // Counts the entries after the current one: with 5 entries and queuePosition 2, 5 - 2 - 1 = 2
    // still wait. Before the first track queuePosition is -1, so a single entry gives 1 - (-1) - 1
    // = 1 and the lamp is on.
    const bool on = playQueue.size() - queuePosition - 1 > 0;
    begin(name, on);
    logState(name, on);
    if (on) {
        sound(name);
        setIconState(name, true);
        setIconState(QStringLiteral("MSG_POPULAR"), false);
    } else {
        setIconState(name, false);
    }
}

// MSG_POPULAR and MSG_QUEUE share the queue display, so the lamp of one goes off when the other
// comes on. Leaving popular mode redraws the queue and raises MSG_QUEUE, which makes that the
// current message at the end.
QCoro::Task<> raiseMsgPopular()
{
    const QString name = QStringLiteral("MSG_POPULAR");
    begin(name, popularMode);
    setIconState(QStringLiteral("MSG_QUEUE"), false);
    setIconState(name, popularMode);
    if (!popularMode) {
        logState(name, false);
        showDisplayMessage(QString(), 1000);
        updateQueueDisplay();
        raiseMsgQueue();
        co_return;
    }
    logState(name, true);
    sound(name);
    const QList<TrackRecord> popular = sortByPopularity();
    // The shorter of the list and the display decides: 7 popular tracks on 10 lines give 7 titles,
    // and the loop below fills the other 3 lines with blanks so that no old queue text stays. With
    // nothing taken the lines are not touched.
    const int taken = int(qMin<qsizetype>(popular.size(), qMax(0, queueDisplayLineCount)));
    showDisplayMessage(QStringLiteral("Popular media - Top ") + QString::number(taken)
            + QStringLiteral(" tracks."),
        1000);
    if (taken > 0) {
        QList<std::optional<QString>> lines;
        for (int line = 1; line <= queueDisplayLineCount; ++line) {
            if (line <= taken) {
                const TrackRecord &track = popular.at(line - 1);
                // The count is padded to four digits, so 42 becomes 0042; a longer count keeps all
                // its digits, since rightJustified does not truncate by default.
                lines.append(
                    QString::number(track.trackPlayCount.value_or(0)).rightJustified(4, u'0')
                    + u'\t' + track.trackTitle.value_or(QStringLiteral("null")));
            } else {
                lines.append(QStringLiteral(" "));
            }
        }
        updateDisplayLines(2, 1, lines);
    }
}

// Raised as off even when isDuplicateTrack has found a repeat: listeners learn of it, but no lamp
// lights and no sound plays.
void raiseMsgDupSong()
{
    const QString name = QStringLiteral("MSG_DUPSONG");
    begin(name, false);
    setIconState(name, false);
    logState(name, false);
}

QString duplicateSelectionText() { return QStringLiteral("Already queued or just played."); }

void showDuplicateSelectionMessage()
{
    showDisplayMessage(duplicateSelectionText(), refusalMessageMs);
}

void raiseMsgNoCredits()
{
    const QString name = QStringLiteral("MSG_NOCREDITS");
    begin(name, true);
    sound(name);
    showDisplayMessage(insertCoinMsg1, refusalMessageMs);
}

void raiseMsgQueueFull()
{
    const QString name = QStringLiteral("MSG_QUEUEFULL");
    begin(name, true);
    sound(name);
    showDisplayMessage(QStringLiteral("Selection queue is full."), 5000);
}

// Written out instead of using raiseToggle, which would play a sound on muting.
void raiseMsgMute()
{
    const QString name = QStringLiteral("MSG_MUTE");
    const bool on = volumeMuted;
    begin(name, on);
    setIconState(name, on);
    logState(name, on);
    showDisplayMessage(
        on ? QStringLiteral("Volume muted.") : QStringLiteral("Volume un-muted."), 1000);
}

void raiseMsgStartSkin()
{
    const QString name = QStringLiteral("MSG_START_SKIN");
    begin(name, true);
    logAtLevel(QStringLiteral("⌛Skin contains Timers. Starting the Skin Timer check handler."), 5);
    sound(name);
}

void raiseMsgShuffle()
{
    const QString name = QStringLiteral("MSG_SHUFFLE");
    raiseToggle(name, shuffleMode);
    showDisplayMessage(shuffleMode ? QStringLiteral("Shuffle mode: Activated.")
                                   : QStringLiteral("Shuffle mode: Deactivated."),
        1000);
}

namespace {

// The bonus counts like inserted credit: no credits and a bonus of 1 give 1 >= 1, so the lamp is
// lit.
bool creditsLeft() { return creditCount.value() + freePlayCreditBonus >= 1; }

} // namespace

void raiseMsgCredits() { raiseToggle(QStringLiteral("MSG_CREDITS"), creditsLeft()); }

void showCreditLamp() { setIconState(QStringLiteral("MSG_CREDITS"), creditsLeft()); }

void raiseMsgInvalid()
{
    const QString name = QStringLiteral("MSG_INVALID");
    // selectionValid must hold the verdict on the code just entered before this is called.
    const bool on = !selectionValid;
    begin(name, on);
    logState(name, on);
    if (on) {
        sound(name);
        showDisplayMessage(QStringLiteral("Invalid selection. Try again."), refusalMessageMs);
    } else {
        showDisplayMessage(QString(), 1000);
    }
    setIconState(name, on);
}

void raiseMsgLoop() { raiseToggle(QStringLiteral("MSG_LOOP"), loopMode); }

// On means that the selector is no longer active. The off branch also ends the selecting state, so
// one call then raises two messages.
void raiseMsgSelectionReady()
{
    const QString name = QStringLiteral("MSG_SELECTIONREADY");
    const bool on = !selectorActive;
    if (on) {
        raiseToggle(name, true);
        return;
    }
    begin(name, false);
    // Cleared before raiseMsgSelecting, which reads it and so raises MSG_SELECTING off. That
    // nested raise leaves MSG_SELECTING, not this message, as the current name.
    selectorSelecting = false;
    raiseMsgSelecting();
    logState(name, false);
    setIconState(name, false);
}

void raiseMsgSelecting() { raiseToggle(QStringLiteral("MSG_SELECTING"), selectorSelecting); }

void raiseMsgFreePlay()
{
    const QString name = QStringLiteral("MSG_FREEPLAY");
    raiseToggle(name, freePlay);
    showDisplayMessage(
        freePlay ? QStringLiteral("Freeplay: activated") : QStringLiteral("Freeplay: deactivated"),
        1000);
}

void raiseMsgRadio()
{
    const QString name = QStringLiteral("MSG_RADIO");
    raiseToggle(name, radioMode);
    showDisplayMessage(radioMode ? QStringLiteral("Radio Mode: 📻 Activated")
                                 : QStringLiteral("Radio Mode: 📻 Deactivated"),
        1000);
}

void raiseMsgAddingCredits()
{
    begin(QStringLiteral("MSG_ADDINGCREDITS"), true);
    sound(QStringLiteral("MSG_ADDINGCREDITS"));
}

void raiseMsgAddedCredit()
{
    begin(QStringLiteral("MSG_ADDEDCREDIT"), true);
    sound(QStringLiteral("MSG_ADDEDCREDIT"));
}

QCoro::Task<> initialiseMessaging()
{
    // Set before raiseMsgInvalid below, or a wrong code entered under the old skin would sound and
    // show its refusal again at the load of the new one.
    selectionValid = true;
    raiseMsgRadio();
    raiseMsgFreePlay();
    raiseMsgSelecting();
    raiseMsgSelectionReady();
    raiseMsgLoop();
    raiseMsgInvalid();
    raiseMsgDupSong();
    raiseMsgCredits();
    raiseMsgSongPause();
    // Nothing in raiseMsgPopular suspends, and QCoro tasks start running when called, so it has
    // finished, with its own raise of MSG_QUEUE if popular mode is off, before MSG_SHUFFLE is
    // raised.
    startDetached(raiseMsgPopular(), QStringLiteral("raiseMsgPopular"));
    raiseMsgShuffle();
    // A new skin's idle lamp shows whether the queue has run out; only the lamp, since
    // nothing has become idle now.
    setIconState(QStringLiteral("MSG_IDLE"), queueExhausted);
    // And its MUTE lamp whether the sound is muted.
    setIconState(QStringLiteral("MSG_MUTE"), volumeMuted);
    // Nothing is awaited here; this statement is what makes the function a coroutine, as its Task
    // return type needs.
    co_return;
}

namespace {

// Stands below the variables it lists, because objects of one source file are initialised in order
// and these must have their first values by then. A new state variable has to be added here for
// the reset to cover it.
const StartValues startValues { idleTextShown, songPauseRaisedOn };

} // namespace

void resetMessagingForTesting() { startValues.restore(); }
