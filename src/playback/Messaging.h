#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/BroadcastStream.h"

// The MSG_ messages: the vocabulary by which a skin binds its icons and sounds to jukebox
// events. Each raise function decides on or off from the jukebox state, switches the icons
// bound to its name, plays its sound and shows its text on display 1.

// Switches the skin icons whose action is the message name to their on or off image.
void setIconState(const QString &name, bool on);
// Brings every mode icon of a newly loaded skin up to date.
QCoro::Task<> initialiseMessaging();

// Set while display 1 shows the idle text of MSG_IDLE; the run-time writer leaves it alone.
extern bool idleTextShown;

// One raised message and whether it was raised on; the screen may follow these.
struct RaisedMessage
{
    QString name;
    bool on = false;
    bool operator==(const RaisedMessage &) const = default;
};
BroadcastStream<RaisedMessage> &raisedMessages();

void raiseMsgIdle();
void raiseMsgPreSong();
void raiseMsgSongStart();
void raiseMsgSongPause();
// Raises MSG_SONGPAUSE when the play state has gone into or out of the pause since it
// was last raised: the play-position display runs this at every position, so a resume,
// which the players report after the resume button has raised the message, puts the
// lamp and the text right at once.
void followSongPause();
void raiseMsgQueue();
QCoro::Task<> raiseMsgPopular();
void raiseMsgDupSong();
// How long a refusal (an invalid code, no credit, a repeat) stays on the message line: long
// enough for the player who heard the error sound to look up and read why.
inline constexpr int refusalMessageMs = 3000;
// A player's selection refused as a repeat: its note on the message line, as the other
// refusals have one (MSG_DUPSONG itself stays off, and radio's refused picks stay quiet).
QString duplicateSelectionText();
void showDuplicateSelectionMessage();
void raiseMsgNoCredits();
void raiseMsgQueueFull();
void raiseMsgMute();
// MSG_START_SKIN: the skin's start sound, after every skin load.
void raiseMsgStartSkin();
void raiseMsgShuffle();
void raiseMsgCredits();
// The MSG_CREDITS icons follow the credits (with the free-play bonus) whenever they
// change, not only at a skin load. Icons only: the coin or the selection that changed
// them plays its own sound.
void showCreditLamp();
void raiseMsgInvalid();
void raiseMsgLoop();
void raiseMsgSelectionReady();
void raiseMsgSelecting();
void raiseMsgFreePlay();
void raiseMsgRadio();
void raiseMsgAddingCredits();
void raiseMsgAddedCredit();

void resetMessagingForTesting();
