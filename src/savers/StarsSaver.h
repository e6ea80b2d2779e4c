#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

#include "savers/Saver.h"

// Many-pointed stars scattered over the area; each brightens and fades at random, and a
// star that has faded out is replaced by a new one elsewhere, ten times a second. The
// number of stars, their points, their largest size and grey or coloured come from the
// [ScreenSaver] settings.
class StarsSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int stepMs = 100;

    struct Star
    {
        QPointF position;
        qreal radius = 1;
        qreal brightness = 0;
        qreal targetBrightness = 0;
        QColor color;
        // The star drawn once at full strength, made at its first paint, and where its
        // top-left corner goes.
        QImage sprite;
        QPoint spriteOrigin;
    };

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;

    Star createStar();
    void twinkleStars();
    // The outline of a star of the given points: outer corners at the radius, inner ones at
    // radius / 2.5, the first corner straight above the centre.
    static QPolygonF starOutline(QPointF centre, qreal radius, int points);

    QList<Star> stars;

private:
    void makeSprite(Star &star) const;
    int m_spritePoints = 0;
};
