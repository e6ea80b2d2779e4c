#pragma once

#include <ostream>

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QStringList>

#include "FakeAudioEngine.h"
#include "RecordingPresenter.h"
#include "TestSupport.h"
#include "core/StartupSignals.h"
#include "library/MediaDatabase.h"
#include "library/MediaKindFlags.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/DisplayLines.h"
#include "models/Snackbar.h"
#include "platform/FakeSystemVolume.h"
#include "playback/AudioController.h"
#include "playback/DisplayWriters.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackModes.h"
#include "playback/PlaybackReset.h"
#include "playback/PlayerControl.h"
#include "playback/QueueRunner.h"
#include "playback/SelectorState.h"
#include "playback/SoundEffects.h"
#include "playback/TrackPlayer.h"
#include "playback/Volume.h"
#include "settings/Settings.h"
#include "skins/SkinModels.h"

inline void PrintTo(TrackSelectionStatus status, std::ostream *os)
{
    *os << trackSelectionStatusName(status).toStdString();
}
inline void PrintTo(PlayState state, std::ostream *os)
{
    *os << playStateName(state).toStdString();
}

// A player that records what the engine asks of it. It reports no events of its own: a
// test feeds them to handleTrackPlayerEvent when it wants the track to move on.
class FakePlayer : public PlayerControl
{
public:
    QStringList opened;
    QStringList calls; // "open", "play", "pause", "stop", in order
    double volume = 100.0;
    double rate = 1.0;
    PlaylistMode mode = PlaylistMode::none;
    bool playing = false;
    bool loaded = false;
    bool outputMissing = false;

    void open(const QString &path) override
    {
        opened << path;
        calls << QStringLiteral("open");
        loaded = playing = true;
    }
    void play() override
    {
        calls << QStringLiteral("play");
        playing = loaded;
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        playing = false;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        loaded = playing = false;
    }
    void setVolume(double percent) override { volume = percent; }
    void setRate(double r) override { rate = r; }
    void setPlaylistMode(PlaylistMode m) override { mode = m; }
    bool isPlaying() const override { return playing; }
    bool hasMedia() const override { return loaded; }
    bool soundOutputMissing() const override { return outputMissing; }
};

// Every message raised, in order, as "MSG_NAME:on" or "MSG_NAME:off".
class MessageRecorder
{
public:
    MessageRecorder()
    {
        m_listening = raisedMessages().subscribe([this](const RaisedMessage &message) {
            messages << message.name
                    + (message.on ? QStringLiteral(":on") : QStringLiteral(":off"));
        });
    }
    QStringList messages;
    int count(const QString &entry) const { return int(messages.count(entry)); }

private:
    Subscription m_listening;
};

// A fresh application folder, a library of titles in mediaList (files that exist, made
// empty: the fake players read nothing), fake players, every engine global at its start
// value, the start-up complete, a skin of five now-playing and three queue lines.
class PlaybackTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        snackbarQueue().setPresenter(&notifications);
        snackbarsSuppressed.set(false);
        mainUiReady().complete();
        startupComplete = true;
        setDisplayLineCounts(5, 3);

        freePlay = false;
        freePlayCreditBonus = 0;
        maxQueueSize = 250;
        maxBackCheck = 10;
        radioMode = false;
        loopMode = false;
        songDelay = 0;
        randomSongPopularityPreference = 0;
        visualizerEnabled = enableVisualisation = false;
        soundEffectsVolume = 50.0;
        soundEffectsVolumeWhenPlaying = 25;
        volumeIncrement = 10;
        masterVolume.reset(100.0);
        insertCoinMsg1 = QStringLiteral("No Selections Remaining");
        insertCoinMsg2 = QStringLiteral("Insert Coin");
        playbackLimits = PlaybackLimits { 20, 5, 100 };

        playbackDevices = PlaybackDevices { &track, &effects, nullptr, &systemVolume };
        trackInfoReader = [](qint64 trackId) -> QCoro::Task<QList<TrackInfo>> {
            TrackInfo info;
            info[QStringLiteral("AlbumName")] = QStringLiteral("Album %1").arg(trackId);
            info[QStringLiteral("AlbumArtistName")] = QStringLiteral("Artist");
            co_return QList<TrackInfo> { info };
        };
        library(20);
    }
    void TearDown() override
    {
        settle(0);
        AppFolderTest::TearDown();
    }

    // The notification layer the queue shows on.
    RecordingPresenter notifications;

    // n titles "Title i" by "Artist i" on "Album i / 4" (four titles an album), i from 0.
    void library(int n)
    {
        mediaList.clear();
        QDir().mkpath(path(QStringLiteral("music")));
        for (int i = 0; i < n; ++i) {
            TrackRecord t;
            t.trackId = i + 1;
            t.trackTitle = QStringLiteral("Title %1").arg(i);
            t.artistName = QStringLiteral("Artist %1").arg(i);
            t.albumName = QStringLiteral("Album %1").arg(i / 4);
            t.filename = file(i);
            t.trackDuration = 1000.0 * (i + 1);
            t.trackPlayCount = 0;
            writeFileBytes(*t.filename, QByteArray());
            mediaList.append(t);
        }
        trackCount = n;
    }
    QString file(int i) const { return path(QStringLiteral("music/t%1.mp3").arg(i)); }

    TrackSelectionStatus select(std::optional<int> index)
    {
        return runTask(ValidateSelection(index));
    }
    // Runs the event loop for a while: queued messages and timers get their turn.
    static void settle(int milliseconds = 30)
    {
        runEventsFor(milliseconds);
        QCoreApplication::processEvents();
    }
    // The track that plays now reaches its end.
    void finishTrack()
    {
        runTask(handleTrackPlayerEvent(PlayerEvent { PlayerEventType::completed, true }));
    }
    // The track player reports that the opened file plays.
    void reportPlaying()
    {
        runTask(handleTrackPlayerEvent(PlayerEvent { PlayerEventType::playing, true }));
    }
    QStringList queuedTitles() const
    {
        QStringList titles;
        for (const QueueItem &item : playQueue) {
            titles << item.title;
        }
        return titles;
    }
    static QString line(int display, int number)
    {
        const QStringList lines = displayLines(display).value();
        return number >= 1 && number <= lines.size() ? lines.at(number - 1)
                                                     : QStringLiteral("<none>");
    }
    // A sound file for the skin's [Sounds] entry of the name.
    QString addSound(const QString &action)
    {
        const QString soundFile
            = path(QStringLiteral("sounds/") + action.toLower() + QStringLiteral(".wav"));
        writeFileBytes(soundFile, QByteArray("RIFF"));
        actionSounds.append(SkinSound { action.toLower(), QStringLiteral("x.wav"), soundFile });
        return soundFile;
    }

    FakePlayer track;
    FakePlayer effects;
    FakeSystemVolume systemVolume;
};
