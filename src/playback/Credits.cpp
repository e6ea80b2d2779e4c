/*
 * Adds coin credits up to a limit and switches free play on and off. Each coin command goes
 * through insertCoin to addCredits, which changes creditCount, raises the messages and refreshes
 * the display. The commands take their sound from the shared currentMessageName, so they must read
 * it before anything else changes it.
 */
#include "playback/Credits.h"

#include <algorithm>

#include "core/Log.h"
#include "playback/DisplayWriters.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackModes.h"
#include "playback/QueueRunner.h"
#include "playback/SoundEffects.h"
#include "settings/Settings.h"

namespace {

QCoro::Task<> insertCoin(int credits)
{
    // Must come before addCredits, which overwrites currentMessageName.
    startDetachedSound(currentMessageName);
    addCredits(credits);
    co_return;
}

} // namespace

QCoro::Task<> insertCoin1() { return insertCoin(coin1Credit); }

QCoro::Task<> insertCoin2() { return insertCoin(coin2Credit); }

QCoro::Task<> insertCoin3() { return insertCoin(coin3Credit); }

QCoro::Task<> insertCoin4() { return insertCoin(coin4Credit); }

void addCredits(int n)
{
    currentMessageName = QStringLiteral("(CMD_ADDCREDIT)");
    if (n < 1) {
        logAtLevel(QStringLiteral("Coin Slot disabled. Credits now:\t")
                + QString::number(creditCount.value()),
            3);
        return;
    }
    raiseMsgAddingCredits();
    // A coin may be credited in part: with room for 3, a coin worth 5 adds 3 and the log reports 2
    // as not added.
    const int room = std::max(0, maxCredits - creditCount.value());
    if (n > room) {
        logAtLevel(QStringLiteral("Credits are at the most the jukebox keeps (")
                + QString::number(maxCredits) + QStringLiteral("): ") + QString::number(n - room)
                + QStringLiteral(" of the coin's credits are not added."),
            2);
    }
    creditCount.set(creditCount.value() + std::min(n, room));
    raiseMsgAddedCredit();
    logAtLevel(
        QStringLiteral("Adding credit. Credits now:\t") + QString::number(creditCount.value()), 3);
    updateCreditDisplay();
}

QCoro::Task<> freePlayOn()
{
    auto sound = playSound(currentMessageName);
    // Free play takes effect only after this wait, whereas freePlayOff starts its sound detached
    // and switches at once.
    co_await sound;
    freePlay = true;
    freePlayCreditBonus = 1;
    publishPlayModes();
    logAtLevel(QStringLiteral("Free Play Mode:  Enabled."), 2);
    updateCreditDisplay();
    raiseMsgFreePlay();
    // In radio mode an idle player is started here, once the new mode has been published.
    if (isPlayerIdle() && radioMode) {
        auto start = startPlaybackIfIdle();
        co_await start;
    }
}

QCoro::Task<> freePlayOff()
{
    startDetachedSound(currentMessageName);
    freePlay = false;
    freePlayCreditBonus = 0;
    publishPlayModes();
    logAtLevel(QStringLiteral("Free Play Mode:  Disabled."), 2);
    updateCreditDisplay();
    raiseMsgFreePlay();
    co_return;
}

QCoro::Task<> toggleFreePlay()
{
    if (freePlay) {
        return freePlayOff();
    }
    return freePlayOn();
}
