#include "savers/StarsSaver.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainter>
#include <QPolygonF>

#include "core/Log.h"
#include "settings/SaverSettings.h"

namespace {

// The primary colours of the Material palette at their 500 shade, in the palette's order.
const std::array<QColor, 18> starColors = {
    QColor(0xF4, 0x43, 0x36),
    QColor(0xE9, 0x1E, 0x63),
    QColor(0x9C, 0x27, 0xB0),
    QColor(0x67, 0x3A, 0xB7),
    QColor(0x3F, 0x51, 0xB5),
    QColor(0x21, 0x96, 0xF3),
    QColor(0x03, 0xA9, 0xF4),
    QColor(0x00, 0xBC, 0xD4),
    QColor(0x00, 0x96, 0x88),
    QColor(0x4C, 0xAF, 0x50),
    QColor(0x8B, 0xC3, 0x4A),
    QColor(0xCD, 0xDC, 0x39),
    QColor(0xFF, 0xEB, 0x3B),
    QColor(0xFF, 0xC1, 0x07),
    QColor(0xFF, 0x98, 0x00),
    QColor(0xFF, 0x57, 0x22),
    QColor(0x79, 0x55, 0x48),
    QColor(0x60, 0x7D, 0x8B),
};

constexpr qreal fadedBrightness = 0.1;

} // namespace

void StarsSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    logAtLevel(4, [&] {
        return QStringList {
            QStringLiteral("SCREENSAVE:\tTwinkling Stars Screen saver."),
            QStringLiteral("SCREENSAVE:\tWill draw ") + QString::number(starsQuantity)
                + QStringLiteral(" stars."),
        };
    });
}

void StarsSaver::afterFirstFrame()
{
    for (int i = 0; i < starsQuantity; ++i) {
        stars.append(createStar());
    }
    requestRepaint(); // the new stars show now, not at the first twinkle
    timers().repeat(stepMs, [this] {
        twinkleStars();
        requestRepaint();
    });
}

StarsSaver::Star StarsSaver::createStar()
{
    Star star;
    if (starsMono) {
        const int v = random().nextInt(200);
        star.color = QColor(255 - v, 255 - v, 255 - v);
    } else {
        star.color = starColors[random().nextInt(static_cast<int>(starColors.size()))];
    }
    const qreal x = random().nextDouble() * size().width();
    const qreal y = random().nextDouble() * size().height();
    star.position = QPointF(x, y);
    star.radius = random().nextDouble() * starsMaxSize + 1;
    star.brightness = star.targetBrightness = random().nextDouble();
    return star;
}

void StarsSaver::twinkleStars()
{
    QList<bool> faded(stars.size(), false);
    int fadedCount = 0;
    for (int i = 0; i < stars.size(); ++i) {
        Star &star = stars[i];
        if (random().nextDouble() < 0.1) {
            star.targetBrightness = random().nextDouble();
        }
        star.brightness += (star.targetBrightness - star.brightness) * 0.2;
        if (star.brightness <= fadedBrightness) {
            faded[i] = true;
            ++fadedCount;
        }
    }
    if (fadedCount == 0) {
        return;
    }
    // Removing each faded star and appending its successor leaves the others in order
    // with the new stars behind them.
    QList<Star> kept;
    kept.reserve(stars.size());
    for (int i = 0; i < stars.size(); ++i) {
        if (!faded[i]) {
            kept.append(stars[i]);
        }
    }
    for (int i = 0; i < fadedCount; ++i) {
        kept.append(createStar());
    }
    stars = std::move(kept);
}

QPolygonF StarsSaver::starOutline(QPointF centre, qreal radius, int points)
{
    QPolygonF outline;
    if (points < 1) {
        return outline;
    }
    outline.reserve(2 * points);
    for (int k = 0; k < points; ++k) {
        const qreal angle = k * 2 * M_PI / points - M_PI / 2;
        outline.append(centre + QPointF(std::cos(angle), std::sin(angle)) * radius);
        const qreal inner = angle + M_PI / points;
        outline.append(centre + QPointF(std::cos(inner), std::sin(inner)) * (radius / 2.5));
    }
    return outline;
}

void StarsSaver::makeSprite(Star &star) const
{
    // The sprite keeps the star's place to the fraction of a pixel: it is drawn at a whole
    // pixel and the outline inside it carries the rest.
    const qreal reach = star.radius + 1;
    star.spriteOrigin = QPoint(static_cast<int>(std::floor(star.position.x() - reach)),
        static_cast<int>(std::floor(star.position.y() - reach)));
    const int side = static_cast<int>(std::ceil(2 * reach)) + 2;
    star.sprite = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    star.sprite.fill(Qt::transparent);
    QPainter painter(&star.sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(star.color);
    painter.drawPolygon(
        starOutline(star.position - QPointF(star.spriteOrigin), star.radius, starsPoints));
}

void StarsSaver::paint(QPainter &painter, QSizeF)
{
    // Hundreds of small antialiased fills a frame are slow on the raster engine; each star
    // is filled once into its own small picture and then only blended, at its brightness.
    if (m_spritePoints != starsPoints) {
        m_spritePoints = starsPoints;
        for (Star &star : stars) {
            star.sprite = QImage();
        }
    }
    const PaintReach reach(painter);
    painter.save();
    for (Star &star : stars) {
        const int alpha = std::clamp(static_cast<int>(star.brightness * 255), 0, 255);
        if (alpha == 0) {
            continue;
        }
        if (star.sprite.isNull()) {
            makeSprite(star);
        }
        if (!reach.reaches(QRectF(star.spriteOrigin, QSizeF(star.sprite.size())))) {
            continue;
        }
        painter.setOpacity(alpha / 255.0);
        painter.drawImage(star.spriteOrigin, star.sprite);
    }
    painter.restore();
}
