#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

#include "savers/Saver.h"

// Small filled circles that appear near the centre, one every 20 ms, and fly straight
// outwards at their own speed on every displayed frame; a point that leaves the area starts
// again near the centre. Count, size, speed and colour come from the [ScreenSaver] settings.
class WarpSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int spawnIntervalMs = 20;
    static constexpr qreal startSpread = 100; // start positions lie this close to the centre

    struct WarpPoint
    {
        QPointF position;
        qreal radius = 1;
        QColor color;
        qreal speed = 0;
    };

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;
    // Its black and its dots cover every pixel.
    bool paintsOpaquely() const override { return true; }

    void spawnWarpPoint();
    void moveWarpPoints();

    QList<WarpPoint> points;

private:
    QPointF startPosition();

    struct Dot
    {
        QPointF centre;
        qreal radius = 1;
        QRgb color = 0;
    };

    int m_spawned = 0;
    std::vector<Dot> m_dots;
    // The dots that reach each band of the area's rows, in drawing order: the dots of band
    // b are m_bandDots[m_bandStarts[b]] up to m_bandStarts[b + 1].
    static constexpr int bandRows = 32;
    static constexpr size_t dotsWorthWorkers = 2000;
    std::vector<int> m_bandStarts;
    std::vector<int> m_bandDots;
    std::vector<int> m_bandOrder;
    // For a paint that cannot write into its painter's pixels (a scaled preview).
    QImage m_scratch;
    SaverTimers::TimerId m_spawnTimer = 0;
};
