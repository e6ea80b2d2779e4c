#include "playback/MediaPlayer.h"

#include <clocale>
#include <stdexcept>

#include <QMetaObject>
#include <QPointer>

#include <mpv/client.h>

#include "core/Log.h"
#include "playback/VideoFrameSource.h"

MediaPlayer *trackPlayer = nullptr;
MediaPlayer *effectsPlayer = nullptr;
MediaPlayer *wallpaperPlayer = nullptr;

void MediaPlayer::HandleDeleter::operator()(mpv_handle *handle) const
{
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    mpv_terminate_destroy(handle);
}

MediaPlayer::MediaPlayer(QString name, QObject *parent, VideoOutput video)
    : QObject(parent), m_name(std::move(name))
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv_create();
    if (!handle) {
        throw std::runtime_error("the media player library (libmpv) could not be created");
    }
    m_handle.reset(handle);
    const QByteArray audioOutput = qEnvironmentVariableIsSet("JUKEBOX_AUDIO_OUTPUT")
        ? qgetenv("JUKEBOX_AUDIO_OUTPUT")
        : QByteArray("auto");
    mpv_set_option_string(handle, "ao", audioOutput.constData());
    mpv_set_option_string(handle, "vo", video == VideoOutput::software ? "libmpv" : "null");
    mpv_set_option_string(handle, "idle", "yes");
    mpv_set_option_string(handle, "terminal", "no");
    mpv_set_option_string(handle, "input-default-bindings", "no");
    mpv_set_option_string(handle, "osc", "no");
    mpv_set_option_string(handle, "audio-display", "no");
    const int status = mpv_initialize(handle);
    if (status < 0) {
        m_handle.reset();
        throw std::runtime_error(std::string("the media player library (libmpv) could not start: ")
                                 + mpv_error_string(status));
    }
    if (video == VideoOutput::software) {
        m_videoFrames = std::make_unique<VideoFrameSource>(handle);
    }
    mpv_observe_property(handle, 0, "pause", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(
        handle,
        [](void *context) {
            // Called on a libmpv thread: only post to the event loop.
            QMetaObject::invokeMethod(static_cast<MediaPlayer *>(context), &MediaPlayer::drainEvents,
                                      Qt::QueuedConnection);
        },
        this);
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::command(std::initializer_list<const char *> args)
{
    if (!m_handle) {
        return;
    }
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    const int status = mpv_command_async(m_handle.get(), 0, argv.data());
    if (status < 0) {
        logAtLevel(QStringLiteral("[PLAYER]: ❌ ") + m_name + QStringLiteral(": command failed: ")
                       + QString::fromUtf8(mpv_error_string(status)),
                   1);
    }
}

void MediaPlayer::setProperty(const char *name, const char *value)
{
    if (m_handle) {
        mpv_set_property_string(m_handle.get(), name, value);
    }
}

void MediaPlayer::open(const QString &path)
{
    const QByteArray file = path.toUtf8();
    setProperty("pause", "no");
    command({ "loadfile", file.constData(), "replace" });
}

void MediaPlayer::play()
{
    setProperty("pause", "no");
}

void MediaPlayer::pause()
{
    setProperty("pause", "yes");
}

void MediaPlayer::stop()
{
    command({ "stop" });
    if (m_playing) {
        m_playing = false;
        Q_EMIT playingChanged(false);
    }
}

void MediaPlayer::setVolume(double percent)
{
    m_volume = qBound(0.0, percent, 100.0);
    setProperty("volume", QByteArray::number(m_volume).constData());
}

void MediaPlayer::setRate(double rate)
{
    if (rate > 0) {
        setProperty("speed", QByteArray::number(rate).constData());
    }
}

void MediaPlayer::setPlaylistMode(PlaylistMode mode)
{
    m_playlistMode = mode;
    setProperty("loop-file", mode == PlaylistMode::single ? "inf" : "no");
    setProperty("loop-playlist", mode == PlaylistMode::loop ? "inf" : "no");
}

void MediaPlayer::drainEvents()
{
    while (m_handle) {
        mpv_event *event = mpv_wait_event(m_handle.get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE) {
            break;
        }
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED:
            if (!m_playing) {
                m_playing = true;
                Q_EMIT playingChanged(true);
            }
            Q_EMIT started();
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            if (m_playing) {
                m_playing = false;
                Q_EMIT playingChanged(false);
            }
            if (end && end->reason == MPV_END_FILE_REASON_EOF) {
                Q_EMIT completed();
            } else if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
                Q_EMIT errorOccurred(QString::fromUtf8(mpv_error_string(end->error)));
            }
            break;
        }
        default:
            break;
        }
    }
}

void initMediaPlayers()
{
    if (trackPlayer) {
        return;
    }
    auto track = std::make_unique<MediaPlayer>(QStringLiteral("track"));
    auto effects = std::make_unique<MediaPlayer>(QStringLiteral("effects"));
    auto wallpaper = std::make_unique<MediaPlayer>(QStringLiteral("wallpaper"), nullptr,
                                                   MediaPlayer::VideoOutput::software);
    trackPlayer = track.release();
    effectsPlayer = effects.release();
    wallpaperPlayer = wallpaper.release();
}

void disposeMediaPlayers()
{
    delete trackPlayer;
    delete effectsPlayer;
    delete wallpaperPlayer;
    trackPlayer = effectsPlayer = wallpaperPlayer = nullptr;
}

void playSoundEffect(const QString &path, double volume)
{
    if (!effectsPlayer) {
        return;
    }
    effectsPlayer->setVolume(volume);
    effectsPlayer->open(path);
}
