#include "playback/Volume.h"

#include <algorithm>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "platform/SystemVolume.h"
#include "playback/AudioController.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackModes.h"
#include "playback/PlayerControl.h"
#include "playback/SoundEffects.h"
#include "settings/Settings.h"

bool volumeMuted = false;

namespace {

bool systemVolumeFailureLogged = false;

QString levelText(double level) { return QString::number(level); }

QCoro::Task<> buttonSound()
{
    auto sound = playSound(currentMessageName);
    co_await sound;
}

void applyToPlayers(double level)
{
    if (AudioController *audio = playbackDevices.audio) {
        audio->setVolume(level / 100.0);
    }
    if (PlayerControl *player = playbackDevices.trackPlayer) {
        player->setVolume(level);
    }
}

} // namespace

QCoro::Task<bool> writeSystemVolume(double level)
{
    SystemVolume *system = playbackDevices.systemVolume;
    const double share = std::clamp(level / 100.0, 0.0, 1.0);
    QString error = QStringLiteral("no system volume control");
    if (system) {
        // The sound server may take a moment to answer: never on the event loop.
        auto future = QtConcurrent::run([system, share] { return system->setVolume(share); });
        error = co_await future;
    }
    if (error.isEmpty()) {
        co_return true;
    }
    if (!systemVolumeFailureLogged) {
        systemVolumeFailureLogged = true;
        logAtLevel(QStringLiteral("[VOLUME]: 🔈 The system volume cannot be set (") + error
                + QStringLiteral("). The jukebox sets its own volume instead."),
            1);
    }
    co_return false;
}

QCoro::Task<> applyVolume(double level)
{
    if (setSystemVolume) {
        auto write = writeSystemVolume(level);
        if (co_await write) {
            if (AudioController *audio = playbackDevices.audio) {
                audio->setVolume(1.0);
            }
            co_return;
        }
    }
    applyToPlayers(level);
}

namespace {

// The master volume a volume button set, heard. A press while the soft mute is on ends it,
// and the MUTE lamp goes off with the sound coming back (display 1 says so, as for the
// mute button); under the hard mute a muted jukebox stays silent.
QCoro::Task<> applyButtonVolume()
{
    if (volumeMuted && hardMute) {
        co_return;
    }
    const bool wasMuted = volumeMuted;
    volumeMuted = false;
    publishPlayModes();
    auto apply = applyVolume(masterVolume);
    co_await apply;
    if (wasMuted) {
        raiseMsgMute();
    }
}

// The up and down buttons: a step of the master volume, then the system volume (hard
// mute) or the players. The two directions log their own texts.
struct VolumeStepTexts
{
    QString level; // "🔊Volume level: " or "🔉Volume level: "
    int hardMuteLevel; // the level of "Volume (Hard Mute) is TRUE."
    QString notMuted; // "Volume not muted." with or without its symbol
};

QCoro::Task<> stepVolume(double step, VolumeStepTexts texts)
{
    auto sound = buttonSound();
    co_await sound;
    masterVolume.set(std::clamp(masterVolume.value() + step, 0.0, 100.0));
    logAtLevel(texts.level + levelText(masterVolume), 2);
    if (hardMute) {
        logAtLevel(QStringLiteral("Volume (Hard Mute) is TRUE."), texts.hardMuteLevel);
        if (!volumeMuted) {
            logAtLevel(texts.notMuted, 2);
            auto write = writeSystemVolume(masterVolume);
            if (!co_await write) {
                applyToPlayers(masterVolume);
            }
        }
        co_return;
    }
    logAtLevel(QStringLiteral("Volume (Soft Muted) - Unmuted: ") + levelText(masterVolume), 2);
    auto apply = applyButtonVolume();
    co_await apply;
}

} // namespace

QCoro::Task<> volumeUp()
{
    auto step = stepVolume(volumeIncrement,
        { QStringLiteral("🔊Volume level: "), 2, QStringLiteral("Volume not muted.") });
    co_await step;
}

QCoro::Task<> volumeDown()
{
    auto step = stepVolume(-volumeIncrement,
        { QStringLiteral("🔉Volume level: "), 1, QStringLiteral("🔈Volume not muted.") });
    co_await step;
}

QCoro::Task<> volumeMin()
{
    auto sound = buttonSound();
    co_await sound;
    masterVolume.set(1.0);
    logAtLevel(
        QStringLiteral("🔉Volume level: ") + levelText(masterVolume) + QStringLiteral(" (minimum)"),
        2);
    auto apply = applyButtonVolume();
    co_await apply;
}

QCoro::Task<> volumeMax()
{
    auto sound = buttonSound();
    co_await sound;
    masterVolume.set(100.0);
    logAtLevel(
        QStringLiteral("🔊Volume level: ") + levelText(masterVolume) + QStringLiteral(" (maximum)"),
        2);
    auto apply = applyButtonVolume();
    co_await apply;
}

QCoro::Task<> toggleMute()
{
    auto sound = buttonSound();
    co_await sound;
    volumeMuted = !volumeMuted;
    publishPlayModes();
    if (volumeMuted) {
        logAtLevel(QStringLiteral("🔇Volume (muted): ") + levelText(masterVolume), 2);
        startDetached(applyVolume(0.0), QStringLiteral("applyVolume"));
    } else {
        logAtLevel(QStringLiteral("🔈Volume (un-muted): ") + levelText(masterVolume), 2);
        auto apply = applyVolume(masterVolume);
        co_await apply;
    }
    raiseMsgMute();
}

namespace {

const StartValues startValues { volumeMuted, systemVolumeFailureLogged };

} // namespace

void resetVolumeForTesting() { startValues.restore(); }
