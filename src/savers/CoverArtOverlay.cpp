#include "savers/CoverArtOverlay.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "library/MediaKindFlags.h"
#include "playback/TrackPlayer.h"
#include "screen/Easing.h"
#include "screen/FirstFrame.h"
#include "screen/PaintByRects.h"
#include "settings/Settings.h"

double coverArtBoxWidth = 0.0;
double coverArtBoxHeight = 0.0;

namespace {

QString real(double v)
{
    QString text = QString::number(v, 'g', 15);
    return text.contains(u'.') ? text : text + QStringLiteral(".0");
}

} // namespace

double CoverArtOverlay::easeInOut(double t)
{
    static const QEasingCurve curve = easeInOutCurve();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

CoverArtOverlay::Opacities CoverArtOverlay::fadeOpacities(
    double transparency, double t, bool videoAtChange)
{
    const double rest = transparency / 510.0;
    const double peak = videoAtChange ? 0.0 : transparency / 255.0;
    return { rest * t, rest + (peak - rest) * t };
}

CoverArtOverlay::DecodedCover CoverArtOverlay::decodeCover(const QString &path, QSize box)
{
    DecodedCover cover;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMb);
    const QSize stored = reader.size();
    QSize fitted;
    if (stored.isValid() && !stored.isEmpty() && !box.isEmpty()) {
        const bool turned
            = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize shown = turned ? stored.transposed() : stored;
        fitted = shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // Small covers grow to the box as well; only a picture larger than the box is
        // decoded straight at the smaller size.
        if (fitted.width() < shown.width()) {
            reader.setScaledSize(turned ? fitted.transposed() : fitted);
        }
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        cover.failure = reader.errorString();
        return cover;
    }
    if (fitted.isValid() && picture.size() != fitted) {
        picture = picture.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    cover.picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return cover;
}

CoverArtOverlay::CoverArtOverlay(QWidget *parent, SaverTimers *timers)
    : QWidget(parent)
    , m_ownTimers(timers ? nullptr : std::make_unique<QtSaverTimers>())
    , m_timers(timers ? *timers : *m_ownTimers)
{
    setObjectName(QStringLiteral("coverArtOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_lower = QImage();
    m_upper = QImage();
    maskToPictures();
    afterFirstFrame(this, [this] { measureCoverArtBox(); });
    // The first look comes one interval after the start.
    m_pollTimer = m_timers.repeat(pollIntervalMs, [this] { pollCoverArt(); });
}

CoverArtOverlay::~CoverArtOverlay()
{
    m_disposed = true;
    m_timers.stop(m_pollTimer);
    m_timers.stop(m_tick);
}

void CoverArtOverlay::measureCoverArtBox()
{
    if (m_disposed) {
        return;
    }
    const QSize windowSize = window()->size();
    coverArtBoxWidth = 0.75 * windowSize.width();
    coverArtBoxHeight = 0.75 * windowSize.height();
}

void CoverArtOverlay::pollCoverArt()
{
    startDetached(runPoll(), QStringLiteral("The cover-art poll"));
}

QCoro::Task<> CoverArtOverlay::runPoll()
{
    const QString path = nowPlaying.value().coverArtPath.value_or(QString()).trimmed();
    if (path.isEmpty() || path == m_shownPath) {
        co_return;
    }
    if (!fileExists(path)) {
        if (!m_shownPath.isEmpty()) {
            logAtLevel(QStringLiteral("SCREENSAVE:\tCover Art image file not found."), 5);
        }
        co_return;
    }
    logAtLevel(
        5, [&] { return QStringLiteral("SCREENSAVE:\tCover Art update:\t \"") + path + u'"'; });
    QSize box(qRound(coverArtBoxWidth), qRound(coverArtBoxHeight));
    if (box.isEmpty()) {
        box = size();
    }
    logAtLevel(QStringLiteral("BuildImage:\tImage Widget:\t\"") + path + QStringLiteral("\" (")
            + real(coverArtBoxWidth) + QStringLiteral(" x ") + real(coverArtBoxHeight) + u')',
        5);
    QPointer<CoverArtOverlay> self(this);
    ++m_pollsInFlight;
    QFuture<DecodedCover> decoding = QtConcurrent::run(&CoverArtOverlay::decodeCover, path, box);
    DecodedCover cover = co_await decoding;
    if (!self || self->m_disposed) {
        co_return;
    }
    --self->m_pollsInFlight;
    if (!cover.failure.isEmpty()) {
        logAtLevel(QStringLiteral("SCREENSAVE:\tERROR:\tCover Art image cannot be read:\t\"") + path
                + QStringLiteral("\": ") + cover.failure,
            1);
    }
    self->takeUpCoverArt(path, std::move(cover.picture));
}

void CoverArtOverlay::takeUpCoverArt(QString path, QImage picture)
{
    m_pendingPath = std::move(path);
    m_videoAtChange = isVideoMedia.value();
    m_lower = m_upper;
    m_upper = std::move(picture);
    if (m_disposed) {
        return;
    }
    maskToPictures();
    m_fading = true;
    m_value = 0;
    runFade(true);
}

void CoverArtOverlay::runFade(bool forward)
{
    m_forward = forward;
    m_runFrom = m_value;
    m_runStart = m_timers.now();
    if (m_tick == 0) {
        m_tick = m_timers.repeat(frameMs, [this] { tickFade(); });
    }
    update();
}

void CoverArtOverlay::tickFade()
{
    const double step = double(m_timers.now() - m_runStart) / fadeMs;
    m_value = m_forward ? std::min(1.0, m_runFrom + step) : std::max(0.0, m_runFrom - step);
    update();
    if (m_forward && m_value >= 1.0) {
        finishCoverArtFade();
    } else if (!m_forward && m_value <= 0.0) {
        m_timers.stop(m_tick);
        m_tick = 0;
    }
}

void CoverArtOverlay::finishCoverArtFade()
{
    if (!m_fading) {
        return;
    }
    m_fading = false;
    m_shownPath = m_pendingPath;
    m_lower = m_upper;
    maskToPictures();
    runFade(false);
}

CoverArtOverlay::Opacities CoverArtOverlay::currentOpacities() const
{
    const Opacities raw = fadeOpacities(artworkTransparency, easeInOut(m_value), m_videoAtChange);
    return { std::clamp(raw.lower, 0.0, 1.0), std::clamp(raw.upper, 0.0, 1.0) };
}

void CoverArtOverlay::paintEvent(QPaintEvent *event)
{
    const Opacities opacities = currentOpacities();
    // The pictures come decoded at the size they show and are drawn at whole pixels: the
    // smoothing hint only where the screen scales them. With it the raster engine takes no
    // plain blit, even unscaled, and blends through spans and its thread pool, a few thousand
    // times a second under a saver that repaints narrow strips.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, devicePixelRatioF() != 1.0);
    const auto draw = [&](const QImage &given, double opacity) {
        if (given.isNull() || opacity <= 0.0) {
            return;
        }
        // At rest, every repaint beneath (a saver's, the song information's) blends the
        // cover again at the same opacity: the picture is taken at that opacity once and
        // then laid at full opacity, one multiplication a pixel instead of two.
        const QImage &picture = fadeRunning() ? given : restPicture(given, opacity);
        painter.setOpacity(&picture == &given ? opacity : 1.0);
        painter.drawImage(pictureRect(picture).topLeft(), picture);
    };
    // The song information moving over the cover repaints a few boxes of it every frame.
    paintByRects(painter, event->region(), [&] {
        draw(m_lower, opacities.lower);
        draw(m_upper, opacities.upper);
    });
}

QRect CoverArtOverlay::pictureRect(const QImage &picture) const
{
    const QSize size = picture.deviceIndependentSize().toSize();
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void CoverArtOverlay::maskToPictures()
{
    // The overlay lies over the whole saver area, and every repaint of the saver beneath
    // (dozens of small parts a frame for bubbles or tron) would repaint it too, a clip and
    // a blend a part, also where no picture lies or none is shown at all. Masked to its
    // pictures it is left out of what does not reach them. An empty mask is no mask at all:
    // one pixel in the corner stands for none, so that the first frame still comes.
    QRegion shown;
    for (const QImage *picture : { &m_lower, &m_upper }) {
        if (!picture->isNull()) {
            shown += pictureRect(*picture);
        }
    }
    shown &= rect();
    setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : shown);
}

void CoverArtOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    maskToPictures();
}

const QImage &CoverArtOverlay::restPicture(const QImage &picture, double opacity)
{
    if (m_restKey != picture.cacheKey() || m_restOpacity != opacity) {
        m_rest = QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
        m_rest.setDevicePixelRatio(picture.devicePixelRatio());
        m_rest.fill(Qt::transparent);
        QPainter painter(&m_rest);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(opacity);
        painter.drawImage(QPoint(0, 0), picture);
        painter.end();
        m_restKey = picture.cacheKey();
        m_restOpacity = opacity;
    }
    return m_rest;
}
