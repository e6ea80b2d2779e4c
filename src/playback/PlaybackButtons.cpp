#include "playback/PlaybackButtons.h"

#include "colors/Palette.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "playback/AudioController.h"
#include "playback/Credits.h"
#include "playback/DisplayWriters.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackModes.h"
#include "playback/QueueRunner.h"
#include "playback/RandomPicks.h"
#include "playback/SoundEffects.h"
#include "playback/TrackPlayer.h"
#include "settings/Settings.h"

namespace {

QCoro::Task<> buttonSound()
{
    auto sound = playSound(currentMessageName);
    co_await sound;
}

void showPauseNotice(int glyph, const QString &title)
{
    showSnackbar(infoNotice(QChar(glyph), title)
                     .titleLook(Palette::amber, 30)
                     .within(primaryArea.value())
                     .slides(250, 500, 250));
}

} // namespace

bool mediaLoaded()
{
    const PlayerControl *player = playbackDevices.trackPlayer;
    const AudioController *audio = playbackDevices.audio;
    return (player && player->hasMedia()) || (audio && audio->handle().has_value());
}

QCoro::Task<> skipTrack()
{
    auto next = skipToNextTrack([] { return buttonSound(); });
    co_await next;
}

QCoro::Task<> skipLast()
{
    auto sound = buttonSound();
    co_await sound;
    auto previous = previousTrack();
    co_await previous;
}

QCoro::Task<> skipBack()
{
    auto sound = buttonSound();
    co_await sound;
    if (freePlay) {
        auto previous = previousTrack();
        co_await previous;
    } else {
        showDisplayMessage(QStringLiteral("Disabled - Freeplay required"), refusalMessageMs);
    }
}

QCoro::Task<> skipAlbum()
{
    auto sound = buttonSound();
    co_await sound;
    const QString album = nowPlaying.value().album;
    if (album.isEmpty() || queueExhausted) {
        co_return;
    }
    if (PlayerControl *player = playbackDevices.trackPlayer) {
        player->stop();
    }
    playState.set(PlayState::stopped);
    // Bounded by what waits now: with loop mode, or a library of one album, the album
    // would never end.
    const int bound = qMax(0, int(playQueue.size()) - queuePosition - 1) + 1;
    for (int advance = 0; advance < bound; ++advance) {
        auto next = NextTrack();
        co_await next;
        if (nowPlaying.value().album != album || queueExhausted) {
            break;
        }
    }
}

QCoro::Task<> toggleShuffle()
{
    auto sound = buttonSound();
    co_await sound;
    shuffleMode = !shuffleMode;
    publishPlayModes();
    raiseMsgShuffle();
}

QCoro::Task<> toggleLoop()
{
    startDetachedSound(currentMessageName);
    loopMode = !loopMode;
    publishPlayModes();
    raiseMsgLoop();
    co_return;
}

QCoro::Task<> togglePopularMode()
{
    startDetachedSound(currentMessageName);
    popularMode = !popularMode;
    publishPlayModes();
    auto popular = raiseMsgPopular();
    co_await popular;
}

QCoro::Task<> queueRandomTrack()
{
    startDetachedSound(currentMessageName);
    const int pick = pickRandomSelection();
    if (pick >= 0) {
        auto select = ValidateSelection(pick);
        co_await select;
    }
}

QCoro::Task<> radioModeOn()
{
    startDetachedSound(currentMessageName);
    radioMode = true;
    publishPlayModes();
    logAtLevel(QStringLiteral("Radio Mode: Enabled."), 2);
    auto start = StartPlayIfIdle();
    co_await start;
    raiseMsgRadio();
}

QCoro::Task<> radioModeOff()
{
    startDetachedSound(currentMessageName);
    radioMode = false;
    publishPlayModes();
    logAtLevel(QStringLiteral("Radio Mode: Disabled."), 2);
    raiseMsgRadio();
    co_return;
}

QCoro::Task<> toggleRadioMode()
{
    if (radioMode) {
        return radioModeOff();
    }
    return radioModeOn();
}

QCoro::Task<> pausePlayback()
{
    auto sound = buttonSound();
    co_await sound;
    logAtLevel(QStringLiteral("Playback paused."), 2);
    if (!mediaLoaded()) {
        if (!titleOnItsWay()) {
            // Nothing loaded: a pause now would hold the next selection back for good.
            logAtLevel(QStringLiteral("Nothing is playing; nothing to pause."), 2);
            co_return;
        }
        // Between two titles (the song delay, the next one loading): the pause holds, and
        // the next title starts paused.
        pauseHeld = true;
        logAtLevel(QStringLiteral("The next title starts paused."), 2);
    }
    auto pause = pausePlayers();
    co_await pause;
    if (PlayerControl *effects = playbackDevices.effectsPlayer) {
        effects->pause();
    }
    raiseMsgSongPause();
    showPauseNotice(Glyphs::pausePlayback, QStringLiteral("Playback paused."));
}

QCoro::Task<> resumePausedPlayback(bool mayAdvance)
{
    auto sound = buttonSound();
    co_await sound;
    logAtLevel(QStringLiteral("Playback enabled."), 2);
    if (playState.value() != PlayState::paused) {
        co_return;
    }
    if (!mediaLoaded()) {
        const bool onItsWay = titleOnItsWay();
        releaseHeldPause();
        playState.set(onItsWay ? PlayState::transitioning : PlayState::stopped);
        raiseMsgSongPause();
        if (onItsWay) {
            // The title on its way plays as it comes.
            logAtLevel(QStringLiteral("Playback resumed."), 2);
            showPauseNotice(Glyphs::resumePlayback, QStringLiteral("Playback resumed."));
        } else if (mayAdvance) {
            auto start = StartPlayIfIdle();
            co_await start;
        }
        co_return;
    }
    auto resume = resumePlayers();
    co_await resume;
    logAtLevel(QStringLiteral("Playback resumed."), 2);
    raiseMsgSongPause();
    showPauseNotice(Glyphs::resumePlayback, QStringLiteral("Playback resumed."));
}

QCoro::Task<> resumePlayback() { return resumePausedPlayback(true); }

QCoro::Task<> togglePause()
{
    if (playState.value() == PlayState::paused) {
        return resumePlayback();
    }
    return pausePlayback();
}
