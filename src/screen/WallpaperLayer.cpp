/*
 * Turns the controller's values into a painted background. rebuild() is the hub: it reads those
 * values, chooses nothing, a still image or a video, sets the fade going and hands over to
 * showImage() or showVideo(). An image is decoded and scaled on a worker, and the handler
 * connected in the constructor stores the result; a video delivers frames through the player's
 * frame source. Both ways end in update(), and paintEvent() draws from whatever m_scaled or the
 * frame source holds at that moment. The layers also enter themselves in a shared set, which
 * wallpapersDecoded() polls.
 */
#include "screen/WallpaperLayer.h"

#include <algorithm>
#include <set>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "display/DisplayManager.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoFrameSource.h"
#include "playback/WallpaperController.h"
#include "screen/PaintByRects.h"
#include "skins/SkinGlobals.h"

namespace {

const QString tag = QStringLiteral("[WALLPAPER]: 🖼️ ");

// A folder or a missing path counts as no wallpaper, the same as an empty name.
bool isWallpaperFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The constructor adds a layer and the destructor takes it out, so no pointer in the set outlives
// its layer. The set has no lock: use it only on the thread that owns the widgets.
std::set<const WallpaperLayer *> &liveLayers()
{
    static std::set<const WallpaperLayer *> layers;
    return layers;
}

} // namespace

WallpaperLayer::WallpaperLayer(
    WallpaperController &controller, MediaPlayer *player, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_player(player)
    , m_usesGlobalPlayer(player == nullptr)
    , m_fade(
          fadeMs, [this] { update(); }, controller.opacity.value())
{
    // Qt fills in no background before paintEvent(), which may return without painting; what lies
    // beneath then stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
    liveLayers().insert(this);
    // Connected before the rebuild() below, which may already start a load. A later setFuture()
    // detaches the watcher from the load before it, so the result seen here belongs to the latest
    // request and m_imagePath is its file.
    connect(&m_loading, &QFutureWatcherBase::finished, this, [this] {
        LoadedImage loaded = m_loading.result();
        m_loadPending = false;
        // The layer turned to a video or to nothing while the worker ran; the late result is
        // dropped.
        if (m_shows != Shows::image) {
            return;
        }
        // m_imagePath is kept, so only the colour is painted for now, and the next rebuild or
        // resize with a usable size tries the file again.
        if (loaded.original.isNull()) {
            // Not the picture of another file either.
            m_scaled = QImage();
            m_scaledPath.clear();
            update();
            logAtLevel(tag
                    + (isWallpaperFile(m_imagePath)
                            ? QStringLiteral("💾 ❌ Cannot read the image: ") + m_imagePath
                            : QStringLiteral("💾 ❌ File not found or empty.")),
                1);
            return;
        }
        m_original = std::move(loaded.original);
        m_scaled = std::move(loaded.scaled);
        m_scaledPath = m_imagePath;
        update();
    });

    const auto changed = [this] { rebuild(); };
    m_listeners.followAll(changed, m_controller.filename, m_controller.active, m_controller.opacity,
        m_controller.color, m_controller.rect);
    rebuild();
}

// Listeners go before the video is stopped, so no change of the controller can start a rebuild on
// a half-destroyed layer. Unlike release(), this leaves the player itself in existence.
WallpaperLayer::~WallpaperLayer()
{
    liveLayers().erase(this);
    m_listeners.clear();
    stopVideo();
}

void WallpaperLayer::setPlacedAtOrigin(bool atOrigin)
{
    m_atOrigin = atOrigin;
    rebuild();
}

// Runs once; later calls return at once. The video has to stop before m_frames and m_player are
// let go, because stopVideo() reaches the player through them. A player passed to the constructor
// is stopped but not disposed. From here on rebuild() does nothing, even when called through
// refresh().
void WallpaperLayer::release()
{
    if (m_released) {
        return;
    }
    logAtLevel(QStringLiteral("[MAINUI]: ⚓🪞🗑️ Cleaning up Wallpaper resources..."), 5);
    m_listeners.clear();
    m_released = true;
    stopVideo();
    m_frames = nullptr;
    if (m_usesGlobalPlayer && m_player) {
        m_player = nullptr;
        disposeWallpaperPlayer();
    }
}

// Looks the global player up late, since it may not exist yet when the layer is built. A null
// result is normal, and showVideo() then waits for a later rebuild.
MediaPlayer *WallpaperLayer::player()
{
    if (!m_player && m_usesGlobalPlayer && wallpaperPlayer) {
        m_player = wallpaperPlayer;
        if (!homeDisposing) {
            logAtLevel(QStringLiteral("VIDEOPLAYER:\t Wallpaper Initialisation complete."), 5);
        }
    }
    return m_player;
}

// Size in device pixels: a layer of 1280 x 720 at a ratio of 1.5 gives 1920 x 1080.
QSize WallpaperLayer::pixelSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

bool WallpaperLayer::hasPicture() const
{
    switch (m_shows) {
    case Shows::image:
        // While a new file is decoded m_scaled still holds the old picture, so the paths must
        // match too.
        return !m_scaled.isNull() && m_scaledPath == m_imagePath;
    case Shows::video:
        return m_frames && !m_frames->frame().isNull();
    case Shows::nothing:
        break;
    }
    return false;
}

void WallpaperLayer::rebuild()
{
    if (m_released) {
        return;
    }
    const QString path = m_controller.filename.value();
    if (!m_controller.active.value() || !isWallpaperFile(path)) {
        // With m_imagePath empty, the next showImage() takes even the same file as new and reads
        // it again.
        m_shows = Shows::nothing;
        stopVideo();
        m_imagePath.clear();
        m_original = QImage();
        m_scaled = QImage();
        m_scaledPath.clear();
        hide();
        return;
    }
    // Placed by its parent, the layer keeps the parent's geometry; on its own it lies at
    // the controller's rectangle.
    const QRectF area = m_atOrigin ? QRectF(geometry()) : m_controller.rect.value();
    const QRectF local(0, 0, area.width(), area.height());
    logAtLevel(tag + QStringLiteral("Build Wallpaper:\t") + describeRect(local)
            + QStringLiteral(" Opacity: ") + QString::number(m_controller.opacity.value()),
        5);
    if (!m_atOrigin) {
        // On a visible widget this can run resizeEvent() at once, still with the old file; the
        // call to showImage() or showVideo() below then settles the new one.
        setGeometry(area.toRect());
    }
    // Must come before showImage() and showVideo(), which set m_shows: here it still tells whether
    // the layer was showing something before.
    fadeTo(m_controller.opacity.value(), m_shows != Shows::nothing);
    // wallpaperIsVideo is not among the followed values, so it must be right before one of those
    // changes.
    if (wallpaperIsVideo) {
        showVideo(path);
    } else {
        showImage(path);
    }
    show();
    update();
}

void WallpaperLayer::fadeTo(double opacity, bool animated)
{
    if (animated) {
        m_fade.fadeTo(opacity);
    } else {
        // A layer that comes into view starts at its opacity.
        m_fade.jumpTo(opacity);
    }
}

void WallpaperLayer::showImage(const QString &path)
{
    logAtLevel(tag + QStringLiteral("🖌️ Painting static image wallpaper. Width: ")
            + QString::number(width()) + QStringLiteral(" Height: ") + QString::number(height()),
        4);
    stopVideo();
    m_shows = Shows::image;
    const QSize target = pixelSize();
    // A new path starts a load in every case. For the same path there is nothing to do when the
    // layer has no size, the picture already fits, or a load for this size is under way. Otherwise
    // a resize from 1280 x 720 to 1920 x 1080 scales again from m_original, or from the file if
    // that is not decoded yet.
    if (path != m_imagePath) {
        // The picture on screen stays until the new one is ready.
        m_imagePath = path;
        m_original = QImage();
    } else if (target.isEmpty() || (m_scaledPath == path && m_scaled.size() == target)
        || (m_loadPending && m_loadTarget == target)) {
        return;
    }
    // Copies for the worker, which must not touch the members or ask the widget for its ratio.
    const QImage original = m_original;
    const qreal dpr = devicePixelRatioF();
    // Decoding and scaling run on a worker, which only returns the pictures.
    m_loadPending = true;
    m_loadTarget = target;
    m_loading.setFuture(QtConcurrent::run([path, target, original, dpr] {
        LoadedImage loaded;
        if (original.isNull()) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            // A picture without transparency is copied to the screen, not blended.
            const QImage read = reader.read();
            loaded.original
                = read.convertToFormat(read.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
        } else {
            loaded.original = original;
        }
        if (!loaded.original.isNull() && !target.isEmpty()) {
            loaded.scaled
                = loaded.original.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            loaded.scaled.setDevicePixelRatio(dpr);
        }
        return loaded;
    }));
}

// Also runs for a mere change of opacity or colour, so each step can be repeated: the frame source
// and the error handler are connected behind guards, and openWallpaperVideo() ignores a path that
// is already open. Dropping the image state makes a later return to a still image load afresh.
void WallpaperLayer::showVideo(const QString &path)
{
    logAtLevel(tag + QStringLiteral("📽️ Rendering video wallpaper."), 4);
    m_imagePath.clear();
    m_original = QImage();
    m_scaled = QImage();
    m_scaledPath.clear();
    m_shows = Shows::video;
    MediaPlayer *video = player();
    if (!video) {
        return;
    }
    if (!m_frames && video->videoFrames()) {
        m_frames = video->videoFrames();
        m_frames->setFit(VideoFrameSource::Fit::stretch);
        m_frameConnection
            = connect(m_frames, &VideoFrameSource::frameReady, this, [this] { update(); });
    }
    // Set on each pass, because stopVideo() leaves the frame source with an empty size.
    if (m_frames) {
        m_frames->setTargetSize(pixelSize());
    }
    if (!m_errorConnection) {
        m_errorConnection
            = connect(video, &MediaPlayer::playerEvent, this, [this](const PlayerEvent &event) {
                  if (event.type == PlayerEventType::error && !m_openedPath.isEmpty()) {
                      logAtLevel(
                          tag + QStringLiteral("📽️ ❌ Failed to open video: ") + event.text(),
                          1);
                  }
              });
    }
    openWallpaperVideo(path);
}

void WallpaperLayer::openWallpaperVideo(const QString &path)
{
    MediaPlayer *video = player();
    if (!video || !isWallpaperFile(path) || path == m_openedPath) {
        return;
    }
    // Noted before open(), so that an error raised while opening already passes the check in the
    // handler from showVideo().
    m_openedPath = path;
    video->setVolume(0);
    // Looping the one file in place: no gap and no new open at its end.
    video->setPlaylistMode(MediaPlayer::PlaylistMode::single);
    video->open(path);
}

// Does nothing unless this layer opened a video, so showing still images does not disturb the
// player. Clearing the path first also allows the same file to be opened again later.
void WallpaperLayer::stopVideo()
{
    if (m_openedPath.isEmpty()) {
        return;
    }
    m_openedPath.clear();
    if (m_player) {
        m_player->stop();
    }
    if (m_frames) {
        m_frames->setTargetSize(QSize());
    }
}

void WallpaperLayer::resizeEvent(QResizeEvent *)
{
    if (m_shows == Shows::video && m_frames) {
        m_frames->setTargetSize(pixelSize());
    } else if (m_shows == Shows::image && !m_imagePath.isEmpty()) {
        showImage(m_imagePath);
    }
}

void WallpaperLayer::paintEvent(QPaintEvent *event)
{
    if (m_shows == Shows::nothing || m_fade.value() <= 0.0) {
        return;
    }
    QPainter painter(this);
    // Applies to each draw separately: at 0.5 an opaque picture over an opaque colour gives half
    // picture, a quarter colour and a quarter of what lies beneath.
    painter.setOpacity(m_fade.value());
    const QRect area = rect();
    if (m_shows == Shows::video) {
        // The video surface is opaque (black where it has no picture), so the colour
        // behind it never shows.
        const QImage empty;
        const QImage &frame = m_frames ? m_frames->frame() : empty;
        paintByRects(painter, event->region(), [&] {
            if (frame.isNull()) {
                painter.fillRect(area, Qt::black);
            } else {
                painter.drawImage(QRectF(area), frame, QRectF(frame.rect()));
            }
        });
        return;
    }
    const QColor colour = m_controller.color.value();
    paintByRects(painter, event->region(), [&] {
        if (colour.alpha() > 0) {
            painter.fillRect(area, colour);
        }
        // This may still be the previous file's picture or one of the former size; it is stretched
        // to the area until the new one arrives.
        if (!m_scaled.isNull()) {
            painter.drawImage(QRectF(area), m_scaled, QRectF(m_scaled.rect()));
        }
    });
}

// Checks in steps of 10 ms, so it can overrun limitMs by about one step, and a limit of 0 returns
// at once. The pauses must give control back to the event loop: m_loadPending is cleared by a
// handler that runs there, and a blocking wait would always last to the limit. The set is read
// anew each time, so layers may come and go meanwhile.
QCoro::Task<> wallpapersDecoded(int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    const auto decoding = [] {
        return std::any_of(liveLayers().begin(), liveLayers().end(),
            [](const WallpaperLayer *layer) { return layer->loading(); });
    };
    while (decoding() && waited.elapsed() < limitMs) {
        auto pause = delayMs(10);
        co_await pause;
    }
}
