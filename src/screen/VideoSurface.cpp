#include "screen/VideoSurface.h"

#include <QPainter>
#include <QRectF>

#include "playback/VideoFrameSource.h"
#include "screen/PictureBound.h"

VideoSurface::VideoSurface(VideoFrameSource *frames, QWidget *parent)
    : QWidget(parent)
    , m_frames(frames)
{
    // Fully opaque it covers what lies beneath, which then need not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (m_frames) {
        m_frames->setFit(VideoFrameSource::Fit::contain);
        connect(m_frames, &VideoFrameSource::frameReady, this, &VideoSurface::updatePicture);
    }
}

VideoSurface::~VideoSurface()
{
    if (m_frames) {
        m_frames->setTargetSize(QSize());
    }
}

// The rectangle a part of a picture covers in the widget: a picture fills the widget,
// stretched when it is of another size (while the widget is resized).
QRect VideoSurface::placed(const QImage &frame, const QRect &part) const
{
    if (frame.size() == size()) {
        return part;
    }
    const double across = double(width()) / frame.width();
    const double down = double(height()) / frame.height();
    return QRectF(part.x() * across, part.y() * down, part.width() * across, part.height() * down)
        .toAlignedRect()
        .intersected(rect());
}

void VideoSurface::updatePicture()
{
    if (!m_showsPictures || !isVisible()) {
        return;
    }
    // A picture of the same size with the video in the same place changes only there: the
    // bars around it are black in every one.
    const QImage &frame = m_frames->frame();
    if (frame.isNull()) {
        update();
        return;
    }
    const QRect video = placed(frame, m_frames->pictureRect());
    if (video == m_announcedVideo) {
        update(video);
    } else {
        m_announcedVideo = video;
        update();
    }
}

void VideoSurface::setPaintOpacity(double opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        setAttribute(Qt::WA_OpaquePaintEvent, m_opacity >= 1.0);
        update();
    }
}

void VideoSurface::setShowsPictures(bool shows)
{
    if (shows != m_showsPictures) {
        m_showsPictures = shows;
        updateTargetSize();
        update();
    }
}

QSize VideoSurface::pictureSize() const
{
    // A surface larger than the screen gets pictures of the screen's size, stretched.
    return (size() * devicePixelRatioF()).boundedTo(largestPictureSize(this) * devicePixelRatioF());
}

void VideoSurface::updateTargetSize()
{
    if (!m_frames) {
        return;
    }
    // Hidden or not showing pictures: libmpv renders next to nothing.
    const bool wanted = m_showsPictures && isVisible() && !size().isEmpty();
    m_frames->setTargetSize(wanted ? pictureSize() : QSize());
}

void VideoSurface::resizeEvent(QResizeEvent *) { updateTargetSize(); }

void VideoSurface::showEvent(QShowEvent *) { updateTargetSize(); }

void VideoSurface::hideEvent(QHideEvent *) { updateTargetSize(); }

void VideoSurface::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const QImage *frame = m_frames && m_showsPictures ? &m_frames->frame() : nullptr;
    if (!frame || frame->isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (frame->size() == pictureSize()) {
        painter.drawImage(rect(), *frame);
    } else {
        // A picture of the old size while the surface is resized: stretched until the
        // next one comes.
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(rect(), *frame);
    }
    ++m_paintedFrames;
}
