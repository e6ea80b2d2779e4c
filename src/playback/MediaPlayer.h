#pragma once

#include <memory>

#include <QObject>
#include <QString>

struct mpv_handle;
class VideoFrameSource;

// One media player over libmpv: the track player, the sound-effect player and the
// wallpaper player are each one of these. Every libmpv call of a player lives here, and
// libmpv's events arrive as Qt signals on the event loop.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    enum class PlaylistMode { none, single, loop };
    // none: libmpv decodes no picture; software: pictures through videoFrames().
    enum class VideoOutput { none, software };

    // Throws std::runtime_error when libmpv cannot be started.
    explicit MediaPlayer(QString name, QObject *parent = nullptr,
                         VideoOutput video = VideoOutput::none);
    ~MediaPlayer() override;

    const QString &name() const { return m_name; }

    void open(const QString &path);
    void play();
    void pause();
    void stop();
    void setVolume(double percent);  // 0 to 100
    void setRate(double rate);
    void setPlaylistMode(PlaylistMode mode);
    PlaylistMode playlistMode() const { return m_playlistMode; }
    bool isPlaying() const { return m_playing; }
    double volume() const { return m_volume; }
    // The pictures of the video output; null without one.
    VideoFrameSource *videoFrames() const { return m_videoFrames.get(); }

Q_SIGNALS:
    void started();
    void completed();
    void errorOccurred(QString message);
    void playingChanged(bool playing);

private:
    void drainEvents();
    void command(std::initializer_list<const char *> args);
    void setProperty(const char *name, const char *value);

    struct HandleDeleter {
        void operator()(mpv_handle *handle) const;
    };
    QString m_name;
    std::unique_ptr<mpv_handle, HandleDeleter> m_handle;
    // After the handle: its render context is freed before the core.
    std::unique_ptr<VideoFrameSource> m_videoFrames;
    PlaylistMode m_playlistMode = PlaylistMode::none;
    bool m_playing = false;
    double m_volume = 100.0;
};

// The three players, created once by initMediaPlayers and kept until shutdown.
extern MediaPlayer *trackPlayer;
extern MediaPlayer *effectsPlayer;
extern MediaPlayer *wallpaperPlayer;

// Starts libmpv once a process and creates the three players; throws on failure.
void initMediaPlayers();
void disposeMediaPlayers();

// Opens and plays a file on the sound-effect player at the given volume (0 to 100).
void playSoundEffect(const QString &path, double volume);
