/*
 * Finds the skin's sound for an action name and hands it to the effects player, at a volume that
 * depends on whether the player is idle. startDetachedSound is the way in for callers that do not
 * wait; it runs playSound, which checks the skin's entry and its file before it awaits
 * playSoundEffect.
 */
#include "playback/SoundEffects.h"

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlayerControl.h"
#include "playback/QueueRunner.h"
#include "settings/Settings.h"
#include "skins/SkinModels.h"

double soundEffectLevel()
{
    const double effects
        = isPlayerIdle() ? soundEffectsVolume : double(soundEffectsVolumeWhenPlaying);
    // The master volume is a percentage: at 50 the effects volume is halved.
    return masterVolume.value() / 100.0 * effects;
}

QCoro::Task<> playSound(QString name)
{
    const QString wanted = name.toLower();
    const SkinSound *sound = nullptr;
    for (const SkinSound &entry : actionSounds) {
        if (entry.action.toLower() == wanted) {
            sound = &entry;
            break;
        }
    }
    if (!sound) {
        logAtLevel(4, [&] {
            return QStringLiteral("[PLAYSOUND]:🎶⚠️\t\"") + name
                + QStringLiteral("\" sound not specified in skin.");
        });
        co_return;
    }
    // An action the skin lists without a file stays silent, with no log line, unlike an action it
    // does not list.
    if (sound->file.isEmpty() || !sound->path || sound->path->isEmpty()) {
        co_return;
    }
    const QString path = *sound->path;
    if (!fileExists(path)) {
        logAtLevel(4, [&] {
            return QStringLiteral("[PLAYSOUND]:🎶⚠️\tFile not found:\t\"") + path + u'"';
        });
        co_return;
    }
    logAtLevel(4, [&] {
        return QStringLiteral("[PLAYSOUND]:🎶\tQueueing sound for ") + name + QStringLiteral(" (")
            + path + u')';
    });
    auto play = playSoundEffect(path, soundEffectLevel());
    co_await play;
}

void startDetachedSound(const QString &name)
{
    startDetached(playSound(name), QStringLiteral("playSound"));
}

QCoro::Task<> playSoundEffect(QString path, double level)
{
    // A level of exactly 0 is replaced by the idle effects volume scaled by the master volume, so
    // the player gets 0 only when that product is 0 as well.
    if (level == 0.0) {
        level = masterVolume.value() / 100.0 * soundEffectsVolume;
    }
    logAtLevel(5, [&] {
        return u'\n' + logSeparator() + QStringLiteral("\n<Play Sound Effect>\n\"") + path
            + QStringLiteral("\"\n(Volume level:\t") + QString::number(level)
            + QStringLiteral(")\n") + logSeparator();
    });
    if (PlayerControl *effects = playbackDevices.effectsPlayer) {
        // The volume is set before the file is opened, so the sound starts at this level.
        effects->setVolume(level);
        effects->open(path);
    }
    co_return;
}
