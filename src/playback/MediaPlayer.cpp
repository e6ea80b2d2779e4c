#include "playback/MediaPlayer.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <QMetaObject>

#include <mpv/client.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "playback/SoundOutput.h"
#include "playback/VideoFrameSource.h"

MediaPlayer *trackPlayer = nullptr;
MediaPlayer *effectsPlayer = nullptr;
MediaPlayer *wallpaperPlayer = nullptr;

namespace {

// Reply ids of the observed properties.
enum ObservedProperty : uint64_t {
    pauseProperty = 1,
    timePosProperty,
    durationProperty,
    volumeProperty,
    speedProperty,
    pitchProperty,
    playlistProperty,
    subTextProperty,
    currentOutputProperty,
    videoOutParamsProperty,
    decoderRotationProperty,
};

// libmpv's volume scale is cubic (its gain is (volume / 100)^3: 80 % would sound at 0.51),
// the audio engine's gain is linear (percent / 100). Every player takes the percentage and
// hands libmpv its cube root, so a percentage sounds alike on every player.
double libmpvVolumeOf(double percent) { return 100.0 * std::cbrt(percent / 100.0); }

double percentOfLibmpvVolume(double volume)
{
    const double root = volume / 100.0;
    // libmpv keeps its volume in single precision: rounded to a ten-thousandth of a
    // percent, the cube of the cube root gives back the percentage set.
    return std::round(100.0 * root * root * root * 1e4) / 1e4;
}

// The output the first file that played into a working one opened, named to every player
// from then on. Left to itself libmpv goes through its list of outputs at every file (the
// outputs close while a player is idle), and the ones before the working one print their
// failures to the terminal each time. The name comes with a trailing comma, so that where
// it does not open the rest of the list is tried as before.
QByteArray learnedOutput;
// A player played into an output it was told to use: a file that plays into the null
// output later has lost it, rather than never had one. (Where the players find the
// system's output themselves, the audio engine's success counts too.)
bool chosenOutputWorked = false;

const StartValues startValues { learnedOutput, chosenOutputWorked };

// How often a player that lost its output opens it again.
constexpr int outputRetryMs = 1000;

// The filter that stands a picture upright, for the clockwise turn the file names.
const char *uprightFilter(int64_t degrees)
{
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        return "lavfi=[transpose=clock]";
    case 180:
        return "lavfi=[hflip,vflip]";
    case 270:
        return "lavfi=[transpose=cclock]";
    default:
        return "";
    }
}

PlayerTimeSpan secondsToSpan(double seconds)
{
    return PlayerTimeSpan(std::llround(seconds * 1'000'000.0));
}

QStringList playlistFiles(const mpv_node *node)
{
    QStringList files;
    if (!node || node->format != MPV_FORMAT_NODE_ARRAY || !node->u.list) {
        return files;
    }
    const mpv_node_list *entries = node->u.list;
    for (int i = 0; i < entries->num; ++i) {
        const mpv_node &entry = entries->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP || !entry.u.list) {
            continue;
        }
        for (int k = 0; k < entry.u.list->num; ++k) {
            const mpv_node &field = entry.u.list->values[k];
            if (qstrcmp(entry.u.list->keys[k], "filename") == 0
                && field.format == MPV_FORMAT_STRING) {
                files << QString::fromUtf8(field.u.string);
            }
        }
    }
    return files;
}

// The shape of the pictures libmpv hands its video output, from "video-out-params"
// (unknown while there are none).
VideoShape videoShapeOf(const mpv_node *node)
{
    VideoShape shape;
    if (!node || node->format != MPV_FORMAT_NODE_MAP || !node->u.list) {
        return shape;
    }
    std::int64_t width = 0, height = 0, displayWidth = 0, displayHeight = 0, rotate = 0;
    const mpv_node_list *fields = node->u.list;
    for (int i = 0; i < fields->num; ++i) {
        const char *key = fields->keys[i];
        const mpv_node &field = fields->values[i];
        if (qstrcmp(key, "alpha") == 0) {
            // Present only for pictures that carry an alpha channel.
            shape.alpha = true;
        }
        if (field.format != MPV_FORMAT_INT64) {
            continue;
        }
        for (auto [name, value] : { std::pair { "w", &width }, std::pair { "h", &height },
                 std::pair { "dw", &displayWidth }, std::pair { "dh", &displayHeight },
                 std::pair { "rotate", &rotate } }) {
            if (qstrcmp(key, name) == 0) {
                *value = field.u.int64;
            }
        }
    }
    // A quarter turn swaps the sides, as the output does when it places the picture.
    if (rotate % 180 == 90) {
        std::swap(width, height);
        std::swap(displayWidth, displayHeight);
    }
    shape.displaySize = QSize(int(displayWidth), int(displayHeight));
    shape.pixelSize = QSize(int(width), int(height));
    return shape;
}

} // namespace

QString PlayerEvent::text() const
{
    if (std::holds_alternative<bool>(value)) {
        return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (std::holds_alternative<PlayerTimeSpan>(value)) {
        return formatDuration(std::get<PlayerTimeSpan>(value));
    }
    if (std::holds_alternative<double>(value)) {
        return QString::number(std::get<double>(value));
    }
    if (std::holds_alternative<QStringList>(value)) {
        return u'[' + std::get<QStringList>(value).join(QStringLiteral(", ")) + u']';
    }
    return std::get<QString>(value);
}

void MediaPlayer::HandleDeleter::operator()(mpv_handle *handle) const
{
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    mpv_terminate_destroy(handle);
}

MediaPlayer::MediaPlayer(QString name, QObject *parent, VideoOutput video)
    : QObject(parent)
    , m_name(std::move(name))
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv_create();
    if (!handle) {
        throw std::runtime_error("the media player library (libmpv) could not be created");
    }
    m_handle.reset(handle);
    // Left unset, libmpv takes the first of its outputs that works (PipeWire, PulseAudio,
    // ALSA, ...); once one has, every player names it (see learnedOutput).
    // JUKEBOX_AUDIO_OUTPUT names outputs instead, as the option takes them ("null" for
    // none); the tests use it.
    if (qEnvironmentVariableIsSet("JUKEBOX_AUDIO_OUTPUT")) {
        m_chosenOutput = qgetenv("JUKEBOX_AUDIO_OUTPUT");
        mpv_set_option_string(handle, "ao", m_chosenOutput.constData());
    }
    // Where no output opens, a file plays on into the null output instead of failing: a
    // title runs its length in silence, and the picture of a video still shows.
    mpv_set_option_string(handle, "audio-fallback-to-null", "yes");
    const QByteArray title = m_name.toUtf8();
    mpv_set_option_string(handle, "vo", video == VideoOutput::software ? "libmpv" : "null");
    mpv_set_option_string(handle, "idle", "yes");
    mpv_set_option_string(handle, "title", title.constData());
    mpv_set_option_string(handle, "terminal", "no");
    mpv_set_option_string(handle, "input-default-bindings", "no");
    mpv_set_option_string(handle, "osc", "no");
    mpv_set_option_string(handle, "audio-display", "no");
    if (video == VideoOutput::software) {
        // libmpv's software renderer aborts the process on a picture it must turn itself
        // (a phone's upright video carries a rotation): it gets every picture upright from
        // a filter instead, chosen for each file from the turn its decoder reports.
        mpv_set_option_string(handle, "video-rotate", "no");
    }
    const int status = mpv_initialize(handle);
    if (status < 0) {
        m_handle.reset();
        throw std::runtime_error(std::string("the media player library (libmpv) could not start: ")
            + mpv_error_string(status));
    }
    if (video == VideoOutput::software) {
        m_videoFrames = std::make_unique<VideoFrameSource>(handle);
    }
    mpv_observe_property(handle, pauseProperty, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, timePosProperty, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, durationProperty, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, volumeProperty, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, speedProperty, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, pitchProperty, "pitch", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, playlistProperty, "playlist", MPV_FORMAT_NODE);
    mpv_observe_property(handle, subTextProperty, "sub-text", MPV_FORMAT_STRING);
    mpv_observe_property(handle, currentOutputProperty, "current-ao", MPV_FORMAT_STRING);
    if (m_videoFrames) {
        mpv_observe_property(handle, videoOutParamsProperty, "video-out-params", MPV_FORMAT_NODE);
        mpv_observe_property(handle, decoderRotationProperty, "current-tracks/video/demux-rotation",
            MPV_FORMAT_INT64);
    }
    m_positionTimer.setInterval(positionIntervalMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &MediaPlayer::positionTick);
    m_outputRetry.setInterval(outputRetryMs);
    connect(&m_outputRetry, &QTimer::timeout, this, [this] {
        if (m_fileStarted) {
            command({ "ao-reload" });
        }
    });
    mpv_set_wakeup_callback(
        handle,
        [](void *context) {
            // Called on a libmpv thread: only post to the event loop.
            QMetaObject::invokeMethod(static_cast<MediaPlayer *>(context),
                &MediaPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
}

MediaPlayer::~MediaPlayer() = default;

bool MediaPlayer::command(std::initializer_list<const char *> args)
{
    if (!m_handle) {
        return false;
    }
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    const int status = mpv_command_async(m_handle.get(), 0, argv.data());
    if (status < 0) {
        logAtLevel(QStringLiteral("[PLAYER]: ❌ ") + m_name + QStringLiteral(": command failed: ")
                + QString::fromUtf8(mpv_error_string(status)),
            1);
        return false;
    }
    return true;
}

void MediaPlayer::setProperty(const char *name, const char *value)
{
    if (m_handle) {
        // Asked without waiting: libmpv's core may be busy (opening an output) for a good
        // part of a second, and the caller is the screen's thread. Requests keep their order.
        mpv_set_property_async(m_handle.get(), 0, name, MPV_FORMAT_STRING, &value);
    }
}

void MediaPlayer::useLearnedOutput()
{
    // Only while no output is open: a changed option reopens an open output at once.
    if (!m_chosenOutput.isEmpty() || learnedOutput.isEmpty() || m_namedOutput == learnedOutput
        || m_fileStarted || m_openPending) {
        return;
    }
    m_namedOutput = learnedOutput;
    setProperty("ao", (learnedOutput + ',').constData());
}

void MediaPlayer::open(const QString &path)
{
    useLearnedOutput();
    const QByteArray file = path.toUtf8();
    m_userPaused = false;
    m_lostAt.reset();
    // While the output is lost, a new file waits for it as the one before did.
    setPause(m_heldForOutput);
    m_openPending = true;
    if (!command({ "loadfile", file.constData(), "replace" })) {
        m_openPending = false;
    }
}

void MediaPlayer::setPause(bool paused)
{
    // Asked, not waited for: libmpv's core may be busy opening a stream, and the event
    // loop does not wait for it. Requests keep their order with the commands.
    if (m_handle) {
        int flag = paused ? 1 : 0;
        mpv_set_property_async(m_handle.get(), 0, "pause", MPV_FORMAT_FLAG, &flag);
    }
}

void MediaPlayer::play()
{
    m_userPaused = false;
    setPause(m_heldForOutput);
}

void MediaPlayer::pause()
{
    m_userPaused = true;
    setPause(true);
}

void MediaPlayer::stop()
{
    m_suppressEnd = m_fileStarted || m_openPending;
    m_openPending = false;
    command({ "stop" });
}

void MediaPlayer::seek(double seconds)
{
    const QByteArray target = QByteArray::number(seconds);
    command({ "seek", target.constData(), "absolute" });
}

void MediaPlayer::setVolume(double percent)
{
    m_volume = qBound(0.0, percent, 100.0);
    if (m_handle) {
        double volume = libmpvVolumeOf(m_volume);
        mpv_set_property_async(m_handle.get(), 0, "volume", MPV_FORMAT_DOUBLE, &volume);
    }
}

double MediaPlayer::outputGain() const
{
    double volume = 0.0;
    if (!m_handle || mpv_get_property(m_handle.get(), "volume", MPV_FORMAT_DOUBLE, &volume) < 0) {
        return 0.0;
    }
    return percentOfLibmpvVolume(volume) / 100.0;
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

void MediaPlayer::emitEvent(PlayerEventType type, PlayerEvent::Value value)
{
    Q_EMIT playerEvent(PlayerEvent { type, std::move(value) });
}

void MediaPlayer::updatePlaying()
{
    // Only a loaded file plays or pauses; a stop, an end or an idle player says nothing.
    // A file plays from its first playback start on, once its output is open.
    if (!m_fileReady || !m_playbackStarted || m_heldForOutput) {
        // A file held for its lost output reports nothing: it has neither paused nor
        // gone on, and its first report comes once it is heard.
        m_positionTimer.stop();
        return;
    }
    const bool playing = !m_paused;
    if (playing) {
        if (!m_positionTimer.isActive()) {
            m_positionTimer.start();
        }
    } else {
        m_positionTimer.stop();
    }
    if (playing != m_reportedPlaying) {
        m_reportedPlaying = playing;
        emitEvent(PlayerEventType::playing, playing);
    }
}

void MediaPlayer::checkSoundOutput()
{
    // The null output plays where none was asked for only when no other output opened.
    char *output = mpv_get_property_string(m_handle.get(), "current-ao");
    const QByteArray current = output ? QByteArray(output) : QByteArray();
    mpv_free(output);
    followOutput(current);
    m_soundOutputMissing = current == "null" && m_chosenOutput != "null" && !m_outputLost;
    if (m_soundOutputMissing) {
        reportNoSoundOutput(m_name, QStringLiteral("no audio output of the media player opens"));
    } else if (m_chosenOutput.isEmpty() && learnedOutput.isEmpty() && !current.isEmpty()) {
        learnedOutput = current;
        logAtLevel(3, [&] {
            return QStringLiteral("[PLAYER]: 🔊 ") + m_name + QStringLiteral(" plays into the \"")
                + QString::fromUtf8(current)
                + QStringLiteral("\" output; every player opens that one from now on.");
        });
    }
}

void MediaPlayer::followOutput(const QByteArray &current)
{
    if (current.isEmpty() || m_chosenOutput == "null") {
        return; // no output open (an idle player), or none wanted
    }
    const bool intoNull = current == "null";
    if (!intoNull && m_chosenOutput.isEmpty()) {
        noteSystemOutputWorked();
    } else if (!intoNull) {
        chosenOutputWorked = true;
    }
    const bool worked = m_chosenOutput.isEmpty() ? systemOutputWorked() : chosenOutputWorked;
    const bool lost = intoNull && worked && m_fileStarted;
    if (lost == m_outputLost) {
        return;
    }
    m_outputLost = lost;
    if (lost) {
        // libmpv goes on into the null output, and the rest of the title would pass unheard:
        // it waits, and the output is opened again until the sound server is back.
        logAtLevel(QStringLiteral("[PLAYER]: 🔇 ") + m_name
                + QStringLiteral(": the sound output was lost; the title waits until it is back."),
            1);
        m_heldForOutput = true;
        setPause(true);
        // Every reopening of the output drops what libmpv had buffered for it, a fifth of
        // a second of the title each time: the title goes on from where it was lost.
        double seconds = 0.0;
        if (mpv_get_property(m_handle.get(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
            // Just after the start the decoder's delay can make it a hair below zero, and an
            // absolute seek to a negative time counts from the end: the title would end at once.
            m_lostAt = std::max(0.0, seconds);
        }
        logAtLevel(3, [&] {
            return QStringLiteral("[PLAYER]: ") + m_name + QStringLiteral(": held at ")
                + (m_lostAt ? QString::number(*m_lostAt, 'f', 2) + QStringLiteral(" s")
                            : QStringLiteral("its start"));
        });
        m_outputRetry.start();
    } else {
        logAtLevel(QStringLiteral("[PLAYER]: 🔊 ") + m_name
                + QStringLiteral(": the sound output is back (\"") + QString::fromUtf8(current)
                + QStringLiteral("\"); the title plays on."),
            1);
        m_outputRetry.stop();
        m_heldForOutput = false;
        if (m_lostAt) {
            const QByteArray target = QByteArray::number(*m_lostAt);
            command({ "seek", target.constData(), "absolute+exact" });
            m_lostAt.reset();
        }
        setPause(m_userPaused);
    }
    Q_EMIT outputLostChanged(lost);
}

void MediaPlayer::reportPosition(double seconds)
{
    if (seconds == m_lastPosition && !m_positionDue) {
        return;
    }
    m_lastPosition = seconds;
    emitEvent(PlayerEventType::position, secondsToSpan(seconds));
}

void MediaPlayer::positionTick()
{
    double seconds = 0.0;
    if (m_handle && m_fileReady
        && mpv_get_property(m_handle.get(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
        reportPosition(seconds);
    }
}

void MediaPlayer::drainEvents()
{
    while (m_handle) {
        mpv_event *event = mpv_wait_event(m_handle.get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE) {
            break;
        }
        switch (event->event_id) {
        case MPV_EVENT_START_FILE:
            m_openPending = false;
            m_suppressEnd = false;
            m_fileStarted = true;
            m_fileReady = false;
            m_playbackStarted = false;
            m_reportedPlaying = false;
            m_positionDue = true;
            // The pictures of the file before say nothing of this one's.
            if (m_videoFrames) {
                m_videoFrames->setVideoShape(VideoShape {});
            }
            emitEvent(PlayerEventType::buffer, PlayerTimeSpan(0));
            break;
        case MPV_EVENT_FILE_LOADED:
            m_fileReady = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (m_fileReady && !m_playbackStarted) {
                m_playbackStarted = true;
                checkSoundOutput();
                updatePlaying();
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            m_positionTimer.stop();
            m_fileStarted = false;
            m_fileReady = false;
            m_playbackStarted = false;
            m_reportedPlaying = false;
            // The end of a file that was stopped or replaced meanwhile is old news: it must
            // not end the file that plays now.
            const bool stale = m_openPending || m_suppressEnd;
            m_suppressEnd = false;
            if (stale) {
                break;
            }
            if (end && end->reason == MPV_END_FILE_REASON_EOF) {
                emitEvent(PlayerEventType::completed, true);
            } else if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
                emitEvent(PlayerEventType::error, QString::fromUtf8(mpv_error_string(end->error)));
            }
            break;
        }
        case MPV_EVENT_SEEK:
            m_positionDue = true;
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            const bool isDouble = property->format == MPV_FORMAT_DOUBLE && property->data;
            const double number = isDouble ? *static_cast<double *>(property->data) : 0.0;
            switch (event->reply_userdata) {
            case pauseProperty:
                if (property->format == MPV_FORMAT_FLAG && property->data) {
                    m_paused = *static_cast<int *>(property->data) != 0;
                    updatePlaying();
                }
                break;
            case timePosProperty:
                // The first position of a file and the one after a seek go out at once; the
                // rest come with the position timer.
                if (isDouble && m_playbackStarted && m_positionDue) {
                    m_positionDue = false;
                    reportPosition(number);
                }
                break;
            case durationProperty:
                if (isDouble) {
                    emitEvent(PlayerEventType::duration, secondsToSpan(number));
                }
                break;
            case volumeProperty:
                if (isDouble) {
                    emitEvent(PlayerEventType::volume, percentOfLibmpvVolume(number));
                }
                break;
            case speedProperty:
                if (isDouble) {
                    emitEvent(PlayerEventType::rate, number);
                }
                break;
            case pitchProperty:
                if (isDouble) {
                    emitEvent(PlayerEventType::pitch, number);
                }
                break;
            case playlistProperty:
                if (property->format == MPV_FORMAT_NODE && property->data) {
                    emitEvent(PlayerEventType::playlist,
                        playlistFiles(static_cast<mpv_node *>(property->data)));
                }
                break;
            case videoOutParamsProperty:
                if (m_videoFrames) {
                    m_videoFrames->setVideoShape(videoShapeOf(property->format == MPV_FORMAT_NODE
                            ? static_cast<mpv_node *>(property->data)
                            : nullptr));
                }
                break;
            case decoderRotationProperty: {
                const int64_t degrees = property->format == MPV_FORMAT_INT64 && property->data
                    ? *static_cast<int64_t *>(property->data)
                    : 0;
                const QByteArray filter(uprightFilter(degrees));
                if (filter != m_uprightFilter) {
                    m_uprightFilter = filter;
                    const char *text = m_uprightFilter.constData(); // libmpv copies it
                    mpv_set_property_async(m_handle.get(), 0, "vf", MPV_FORMAT_STRING, &text);
                }
                break;
            }
            case currentOutputProperty:
                if (property->format == MPV_FORMAT_STRING && property->data) {
                    followOutput(QByteArray(*static_cast<char **>(property->data)));
                    updatePlaying();
                }
                break;
            case subTextProperty:
                if (property->format == MPV_FORMAT_STRING && property->data) {
                    const char *text = *static_cast<char **>(property->data);
                    emitEvent(PlayerEventType::subtitle,
                        QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts));
                }
                break;
            default:
                break;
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
    // The track player's pictures are what the media display shows.
    auto track = std::make_unique<MediaPlayer>(
        QStringLiteral("Tessaly Video Player"), nullptr, MediaPlayer::VideoOutput::software);
    logAtLevel(QStringLiteral("VIDEOPLAYER:\tInitialisation complete."), 5);
    auto effects = std::make_unique<MediaPlayer>(QStringLiteral("Tessaly sound effect Player"));
    logAtLevel(QStringLiteral("SOUNDPLAYER:\tInitialisation complete."), 5);
    auto wallpaper = std::make_unique<MediaPlayer>(
        QStringLiteral("Tessaly Video Wallpaper"), nullptr, MediaPlayer::VideoOutput::software);
    trackPlayer = track.release();
    effectsPlayer = effects.release();
    wallpaperPlayer = wallpaper.release();
}

void resetMediaPlayersForTesting() { startValues.restore(); }

void disposeMediaPlayers()
{
    delete trackPlayer;
    delete effectsPlayer;
    delete wallpaperPlayer;
    trackPlayer = effectsPlayer = wallpaperPlayer = nullptr;
}
