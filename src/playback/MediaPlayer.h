#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "playback/PlayerControl.h"

struct mpv_handle;
class VideoFrameSource;

// One media player over libmpv: the track player, the sound-effect player and the
// wallpaper player are each one of these. Every libmpv call of a player lives here, and
// libmpv's events arrive as playerEvent signals on the event loop.
//
// The events are mapped strictly, because the engine trusts them:
// - buffer: once per file start (libmpv starts to open a file);
// - playing(true): when a loaded file plays (once its output is open, or on resume);
//   playing(false): only when a loaded file pauses, never on stop, end or idle;
// - completed(true): only at the end of a file, never on stop or when the next file loads;
// - error(text): when a file cannot be opened or played;
// - position: about four times a second of play, and at once after a seek;
// - duration, volume, rate, pitch, playlist, subtitle: when libmpv reports a change (the
//   volume as the percentage setVolume takes).
class MediaPlayer : public QObject, public PlayerControl
{
    Q_OBJECT
public:
    using PlaylistMode = ::PlaylistMode;
    static constexpr int positionIntervalMs = 250;
    // none: libmpv decodes no picture; software: pictures through videoFrames().
    enum class VideoOutput { none, software };

    // Throws std::runtime_error when libmpv cannot be started.
    explicit MediaPlayer(
        QString name, QObject *parent = nullptr, VideoOutput video = VideoOutput::none);
    ~MediaPlayer() override;

    const QString &name() const { return m_name; }

    void open(const QString &path) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(double seconds);
    // The percentage 0 to 100 of the master volume's scale: the gain is percent / 100, as
    // on the audio engine.
    void setVolume(double percent) override;
    void setRate(double rate) override;
    void setPlaylistMode(PlaylistMode mode) override;
    PlaylistMode playlistMode() const { return m_playlistMode; }
    // A file held for its lost output counts as playing unless it was paused: it plays on
    // once the output is back.
    bool isPlaying() const override
    {
        return m_fileReady && (m_heldForOutput ? !m_userPaused : !m_paused);
    }
    bool soundOutputLost() const override { return m_outputLost; }
    bool hasMedia() const override { return m_openPending || m_fileStarted; }
    bool soundOutputMissing() const override { return m_soundOutputMissing; }
    double volume() const { return m_volume; } // the percentage set
    // The gain libmpv applies to the sound now, read back from it (1 for full level).
    double outputGain() const;
    // The pictures of the video output; null without one.
    VideoFrameSource *videoFrames() const { return m_videoFrames.get(); }

Q_SIGNALS:
    void playerEvent(const PlayerEvent &event);
    // The output that played in this run was lost (the file waits), or is back.
    void outputLostChanged(bool lost);

private:
    void drainEvents();
    void updatePlaying();
    void checkSoundOutput();
    void followOutput(const QByteArray &current);
    void setPause(bool paused);
    void useLearnedOutput();
    void reportPosition(double seconds);
    void positionTick();
    void emitEvent(PlayerEventType type, PlayerEvent::Value value);
    bool command(std::initializer_list<const char *> args);
    void setProperty(const char *name, const char *value);

    struct HandleDeleter
    {
        void operator()(mpv_handle *handle) const;
    };
    QString m_name;
    std::unique_ptr<mpv_handle, HandleDeleter> m_handle;
    // After the handle: its render context is freed before the core.
    std::unique_ptr<VideoFrameSource> m_videoFrames;
    QByteArray m_uprightFilter; // the video filter that stands the current file's picture upright
    PlaylistMode m_playlistMode = PlaylistMode::none;
    double m_volume = 100.0;
    bool m_openPending = false; // open() called, libmpv has not started the file yet
    bool m_fileStarted = false; // between the start and the end of a file
    bool m_fileReady = false; // the file is loaded (decoding can run)
    bool m_playbackStarted = false; // the loaded file has started to play
    bool m_soundOutputMissing = false; // the current file plays into the null output
    QByteArray m_chosenOutput; // the outputs JUKEBOX_AUDIO_OUTPUT names; empty: libmpv's choice
    QByteArray m_namedOutput; // the learned output this player's option names; empty: none
    bool m_suppressEnd = false; // the file was stopped: its end reports nothing
    bool m_paused = false; // libmpv's pause
    bool m_userPaused = false; // the engine asked for the pause
    bool m_outputLost = false;
    bool m_heldForOutput = false; // paused until the lost output is back
    std::optional<double> m_lostAt; // where the held title was when its output was lost
    QTimer m_outputRetry;
    bool m_reportedPlaying = false;
    bool m_positionDue = true; // the next position is reported whatever its distance
    double m_lastPosition = -1.0;
    QTimer m_positionTimer;
};

// The three players, created once by initMediaPlayers and kept until shutdown.
extern MediaPlayer *trackPlayer;
extern MediaPlayer *effectsPlayer;
extern MediaPlayer *wallpaperPlayer;

// Starts libmpv once a process and creates the three players; throws on failure.
void initMediaPlayers();
void disposeMediaPlayers();
// Forgets the output the players learned (a new run of the program).
void resetMediaPlayersForTesting();
