/*
 * Shows a folder's pictures one after another, with the folder scan and the decoding on worker
 * threads and the rest driven by timers. setUp starts the scan, whose end clears loading and, on
 * success, fills imageFiles; after that an interval tick picks an index and starts a decode, and
 * applySlide swaps the result in and starts the fade. Both coroutines check after their wait that
 * the saver still exists and is shown, and a decode also that no newer one has begun. Painting
 * reads the state these steps leave and starts no work.
 */
#include "savers/SlideshowSaver.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "core/Async.h"
#include "core/ImageBlur.h"
#include "core/Log.h"
#include "settings/SaverSettings.h"

namespace {

constexpr int spinnerStepMs = 33;
constexpr int captionBottomGap = 20;
constexpr int captionPixelSize = 24;
constexpr int messagePixelSize = 32;

QString quoted(const QString &text) { return u'"' + text + u'"'; }

QFont boldFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

// Interval ticks that come before the scan has ended do nothing, because showNextSlide returns
// while there are no files.
void SlideshowSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    m_path = slideShowPath;
    m_intervalSeconds = slideShowInterval;
    m_random = slideShowRandom;

    logAtLevel(QStringLiteral("SCREENSAVE:\tImage Slideshow."), 4);
    timers().repeat(captionColorMs, [this] { randomCaptionColor(); });
    m_spinnerTimer = timers().repeat(spinnerStepMs, [this] {
        m_spinner.advance(spinnerStepMs);
        requestRepaint();
    });
    startDetached(scanSlideshowFolder(m_path), QStringLiteral("Slideshow folder scan"));
    logAtLevel(QStringLiteral("SCREENSAVE:\tSlideshow start."), 3);
    timers().repeat(intervalMs(), [this] { showNextSlide(); });
}

// An interval of -1 or 1 gives 3000 ms, one of 10 gives 10000.
int SlideshowSaver::intervalMs() const
{
    // The loader passes a missing or unreadable interval on as -1.
    return std::max(minIntervalSeconds, m_intervalSeconds) * 1000;
}

QString SlideshowSaver::captionFor(const QString &path)
{
    const int slash = static_cast<int>(path.lastIndexOf(u'/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Tells three outcomes apart: a missing folder leaves exists false, an unreadable one sets error
// with exists still true, and a readable one returns its files, perhaps none.
SlideshowSaver::FolderScan SlideshowSaver::scanFolder(const QString &path)
{
    FolderScan scan;
    const QFileInfo info(path);
    scan.exists = !path.isEmpty() && info.isDir();
    if (!scan.exists) {
        return scan;
    }
    if (!info.isReadable() || !info.isExecutable()) {
        scan.error = QStringLiteral("The folder cannot be read.");
        return scan;
    }
    const QDir dir(path);
    // In name order: the order in which the folder's owner sees the pictures listed.
    const QStringList names
        = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDir::Name | QDir::IgnoreCase);
    // The suffix test minds case: a.jpg is taken, a.JPG is not.
    for (const QString &name : names) {
        const QString entry = dir.filePath(name);
        if (entry.endsWith(QLatin1String(".jpg")) || entry.endsWith(QLatin1String(".png"))) {
            scan.files.append(entry);
        }
    }
    return scan;
}

// path is taken by value because the coroutine's frame keeps its parameters across the wait, while
// a reference could outlive its string. The saver is not kept alive, hence the guarded pointer.
QCoro::Task<> SlideshowSaver::scanSlideshowFolder(QString path)
{
    QPointer<SlideshowSaver> self(this);
    logAtLevel(QStringLiteral("Scanning folder for images: ") + quoted(path), 4);
    QFuture<FolderScan> scanning = QtConcurrent::run(&SlideshowSaver::scanFolder, path);
    const FolderScan scan = co_await scanning;
    if (!self || !self->isShown()) {
        co_return;
    }
    // error is tested before exists, since an unreadable folder has both set. When the scan fails
    // imageFiles stays unset, which paint and showNextSlide treat like an empty list.
    if (!scan.error.isEmpty()) {
        logAtLevel(QStringLiteral("SCREENSAVE:\tERROR:\tError loading images: ") + scan.error, 1);
    } else if (scan.exists) {
        self->imageFiles = scan.files;
        logAtLevel(QStringLiteral("SCREENSAVE:\tFolder contains ")
                + QString::number(scan.files.size()) + QStringLiteral(" images."),
            3);
    } else {
        logAtLevel(QStringLiteral("SCREENSAVE:\tERROR:\tDirectory does not exist."), 1);
    }
    self->finishScan();
}

void SlideshowSaver::finishScan()
{
    loading = false;
    timers().stop(m_spinnerTimer);
    m_spinnerTimer = 0;
    if (!imageFiles || imageFiles->isEmpty()) {
        // Once, on entering the empty state; the message itself stays on screen.
        logAtLevel(
            QStringLiteral("SCREENSAVE:\tERROR:\tNo images found in the specified path."), 1);
    }
    requestRepaint();
}

// In name order three files go 1, 2, 0, because slideIndex starts at 0. A single file gives (0 +
// 1) % 1 = 0, the index already counted as shown, so it appears without a fade.
void SlideshowSaver::showNextSlide()
{
    if (!imageFiles || imageFiles->isEmpty()) {
        return;
    }
    const int count = static_cast<int>(imageFiles->size());
    previousSlideIndex = slideIndex;
    // With a single file this loop could never draw a different index and would not end.
    if (m_random && count > 1) {
        do {
            slideIndex = random().nextInt(count);
        } while (slideIndex == previousSlideIndex);
    } else {
        slideIndex = (previousSlideIndex + 1) % count;
    }
    // The new generation makes a decode still under way stale, so loadSlide drops its result.
    // Numbers start at 1, which leaves 0 in m_pendingLoad to mean that nothing is loading.
    const int generation = ++m_loadGeneration;
    m_pendingLoad = generation;
    startDetached(loadSlide(slideIndex, imageFiles->at(slideIndex), generation),
        QStringLiteral("Slideshow picture"));
}

SlideshowSaver::DecodedSlide SlideshowSaver::decodeSlide(
    const QString &path, QSize box, const QImage &outgoing, QRect outgoingRect)
{
    DecodedSlide slide;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Reckoned before any pixel is decoded, and in 64 bits, since the product can overflow an int.
    // 8192 x 8192 comes to exactly 268435456 bytes, the limit, and passes; one more column is
    // refused.
    if (stored.isValid() && qint64(stored.width()) * stored.height() * 4 > maxPictureBytes) {
        slide.failure = QStringLiteral("The picture is too large (%1 x %2).")
                            .arg(stored.width())
                            .arg(stored.height());
        return slide;
    }
    if (stored.isValid()) {
        // One picture pixel a screen pixel, scaled down (aspect kept) only to fit the box.
        const bool turned
            = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // The reader's sizes are those of the picture as stored, before it is turned. A stored
        // 4000 x 3000 that is shown turned counts as 3000 x 4000; in a 1920 x 1080 box it fits as
        // 810 x 1080, so the reader is asked for 1080 x 810.
        const QSize shown = turned ? stored.transposed() : stored;
        if (shown.width() > box.width() || shown.height() > box.height()) {
            QSize fitted = shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(turned ? fitted.transposed() : fitted);
        }
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        slide.failure = reader.errorString();
        return slide;
    }
    // Still too large when the format could not tell its size beforehand.
    if (picture.width() > box.width() || picture.height() > box.height()) {
        picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A picture without transparency is copied onto the screen, not blended, at every
    // repaint (the song information moves over it every frame).
    picture.convertTo(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    slide.rect
        = QRect(QPoint((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2),
            picture.size());

    if (!outgoing.isNull()) {
        // The outgoing slide on black, blurred: what shows through the incoming picture's
        // transparent parts while it fades in.
        const int margin = static_cast<int>(std::ceil(3 * blurSigma));
        // The blur spreads past the outgoing picture's edge, so the region grows by three sigmas,
        // here 30 pixels, and is cut to the box.
        const QRect region
            = outgoingRect.adjusted(-margin, -margin, margin, margin) & QRect(QPoint(0, 0), box);
        if (!region.isEmpty()) {
            QImage behind(region.size(), QImage::Format_RGB32);
            behind.fill(Qt::black);
            QPainter painter(&behind);
            painter.drawImage(outgoingRect.topLeft() - region.topLeft(), outgoing);
            painter.end();
            blurImage(behind, blurSigma);
            slide.blurBehind = behind;
            slide.blurOffset = region.topLeft();
        }
    }
    slide.picture = picture;
    return slide;
}

QCoro::Task<> SlideshowSaver::loadSlide(int index, QString path, int generation)
{
    QPointer<SlideshowSaver> self(this);
    const QSize box = size().toSize();
    QFuture<DecodedSlide> decoding
        = QtConcurrent::run(&SlideshowSaver::decodeSlide, path, box, m_picture, m_pictureRect);
    DecodedSlide slide = co_await decoding;
    // The generation test also keeps the blur right: the latest load was started with the
    // m_picture still on screen, because between its start and here no other slide can be applied.
    if (!self || !self->isShown() || self->m_loadGeneration != generation) {
        co_return;
    }
    self->applySlide(index, path, std::move(slide));
}

void SlideshowSaver::applySlide(int index, const QString &path, DecodedSlide slide)
{
    m_pendingLoad = 0;
    if (!slide.failure.isEmpty()) {
        logAtLevel(QStringLiteral("SCREENSAVE:\tERROR:\tCannot show the picture ") + quoted(path)
                + QStringLiteral(": ") + slide.failure,
            1);
    }
    // Compared before m_shownIndex is overwritten; an equal index swaps the picture at once,
    // without a fade.
    const bool changed = index != m_shownIndex;
    m_outgoing = m_picture;
    m_outgoingRect = m_pictureRect;
    m_picture = slide.picture;
    m_pictureRect = slide.rect;
    m_shownIndex = index;
    caption = captionFor(path);
    // A fade still running would go on adding to the same m_fadeElapsedMs and make the new one run
    // twice as fast.
    if (m_fadeTimer) {
        timers().stop(m_fadeTimer);
        m_fadeTimer = 0;
    }
    // A failed picture is the black box, which hides whatever lies behind it.
    m_blurBehind = slide.failure.isEmpty() ? slide.blurBehind : QImage();
    m_blurOffset = slide.blurOffset;
    if (changed) {
        m_fadeElapsedMs = 0;
        m_fadeTimer = timers().repeat(frameIntervalMs, [this] {
            m_fadeElapsedMs += frameIntervalMs;
            if (m_fadeElapsedMs >= fadeMs) {
                timers().stop(m_fadeTimer);
                m_fadeTimer = 0;
                m_outgoing = QImage();
                m_blurBehind = QImage();
            }
            requestRepaint();
        });
    } else {
        m_outgoing = QImage();
        m_blurBehind = QImage();
    }
    requestRepaint();
}

void SlideshowSaver::randomCaptionColor()
{
    const auto v = static_cast<quint32>(std::floor(random().nextDouble() * 16777215.0));
    captionColor = QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    if (imageFiles && !imageFiles->isEmpty() && !loading) {
        // Only the caption changes: a band along the bottom, where it stands.
        const QSizeF area = size();
        // The band is 2 * 24 + 20 = 68 pixels high; on a height of 1080 it starts at 1012.
        requestRepaint(QRectF(0, area.height() - captionBottomGap - 2 * captionPixelSize,
            area.width(), 2 * captionPixelSize + captionBottomGap));
    } else {
        requestRepaint();
    }
}

void SlideshowSaver::paintSlides(QPainter &painter, QSizeF size)
{
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::black);
    if (!isFading()) {
        if (!m_picture.isNull()) {
            painter.drawImage(m_pictureRect.topLeft(), m_picture);
        }
        return;
    }
    // Both slides fade linearly. The incoming one is a layer of its picture over the blur
    // of what lies behind it, and that is the outgoing slide, itself fading, on black.
    const qreal t = std::clamp(m_fadeElapsedMs / qreal(fadeMs), 0.0, 1.0);
    // At t = 0.25 an outgoing pixel of 200 is drawn as 150 on the black; the layer over it leaves
    // 112.5 of that and adds a quarter of its own.
    if (!m_outgoing.isNull()) {
        painter.setOpacity(1 - t);
        painter.drawImage(m_outgoingRect.topLeft(), m_outgoing);
    }
    const QSize layerSize = size.toSize();
    // The layer is kept between frames, so the fill below has to clear the last one.
    if (m_incomingLayer.size() != layerSize) {
        m_incomingLayer = QImage(layerSize, QImage::Format_RGB32);
    }
    m_incomingLayer.fill(Qt::black);
    QPainter layer(&m_incomingLayer);
    if (!m_blurBehind.isNull()) {
        layer.setOpacity(1 - t);
        layer.drawImage(m_blurOffset, m_blurBehind);
        layer.setOpacity(1);
    }
    if (!m_picture.isNull()) {
        layer.drawImage(m_pictureRect.topLeft(), m_picture);
    }
    layer.end();
    painter.setOpacity(t);
    painter.drawImage(QPointF(0, 0), m_incomingLayer);
    // Put back because paint draws the caption next with the same painter.
    painter.setOpacity(1);
}

void SlideshowSaver::paint(QPainter &painter, QSizeF size)
{
    const QRectF area(QPointF(0, 0), size);
    // Tested first: during the scan imageFiles is unset, and the message for an empty folder would
    // show.
    if (loading) {
        painter.fillRect(area, Qt::black);
        m_spinner.paint(painter, area.center());
        return;
    }
    painter.save();
    if (imageFiles && !imageFiles->isEmpty()) {
        painter.setClipRect(area, Qt::IntersectClip);
        paintSlides(painter, size);
        if (!caption.isEmpty()) {
            painter.setFont(boldFont(captionPixelSize));
            painter.setPen(captionColor);
            painter.drawText(area.adjusted(0, 0, 0, -captionBottomGap),
                Qt::AlignHCenter | Qt::AlignBottom, caption);
        }
    } else {
        painter.fillRect(area, Qt::black);
        painter.setFont(boldFont(messagePixelSize));
        painter.setPen(captionColor);
        painter.drawText(
            area, Qt::AlignCenter, QStringLiteral("No images found in the Slideshow Image path."));
    }
    painter.restore();
}
