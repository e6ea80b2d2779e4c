/*
 * Paints an image file stretched over the whole widget. Setting a file or resizing only drops the
 * old pixmap; the next paint event decodes the file at the current size and keeps the result for
 * later paints. A set m_decoded with a null pixmap means there was nothing to show or the read
 * failed, and nothing is painted.
 */
#include "screen/SkinBackgroundLayer.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include "core/Log.h"

SkinBackgroundLayer::SkinBackgroundLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SkinBackgroundLayer::~SkinBackgroundLayer() = default;

void SkinBackgroundLayer::setFile(const QString &file)
{
    // Setting the same path again does not reread the file.
    if (file == m_file) {
        return;
    }
    m_file = file;
    release();
    update();
}

void SkinBackgroundLayer::release()
{
    m_pixmap = QPixmap();
    m_decoded = false;
}

void SkinBackgroundLayer::resizeEvent(QResizeEvent *)
{
    release();
}

void SkinBackgroundLayer::decode()
{
    // Set before anything can fail, so an unreadable file is tried and logged once, not on every
    // paint.
    m_decoded = true;
    if (m_file.isEmpty() || size().isEmpty()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    QImageReader reader(m_file);
    reader.setAutoTransform(true);
    // Decoded straight at the size shown (stretched: the aspect ratio is not kept).
    reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        logAtLevel(QStringLiteral("[MAINUI]: ⚓❌ Wallpaper cannot be read: \"") + m_file + QStringLiteral("\" (")
                       + reader.errorString() + u')',
                   1);
        return;
    }
    // The reader can return another size: a quarter turn from the auto transform comes after the
    // scaling and makes 1200x900 into 900x1200.
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    m_pixmap = QPixmap::fromImage(std::move(image));
    m_pixmap.setDevicePixelRatio(ratio);
}

void SkinBackgroundLayer::paintEvent(QPaintEvent *event)
{
    if (!m_decoded) {
        decode();
    }
    if (m_pixmap.isNull()) {
        return;
    }
    QPainter painter(this);
    const QRect r = event->rect();
    const qreal ratio = m_pixmap.devicePixelRatio();
    // Copies only the exposed part. The source is in device pixels: at ratio 1.5, a 100x50 area at
    // (10, 20) reads 150x75 from (15, 30).
    painter.drawPixmap(r, m_pixmap, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toRect());
}
