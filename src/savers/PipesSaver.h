#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QSizeF>

#include "savers/Saver.h"

// Five thick coloured pipes that grow across the area in steps of 20 px, turning at right
// angles, avoiding the cells any pipe has covered and bouncing off the edges. A pipe keeps
// its newest 100 points, so it moves like a snake; one that stays outside the area for more
// than 20 steps in a row is replaced. One step per displayed frame.
class PipesSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int pipeCount = 5;
    static constexpr qreal stepLength = 20;
    static constexpr int maxPoints = 100;
    static constexpr int maxOutsideSteps = 20;

    struct Pipe
    {
        QList<QPointF> points;
        QPointF head;
        QPoint direction { 1, 0 };
        QColor color;
        QSizeF size;
        QSet<QPoint> visitedCells;
        qreal width = 3;
        int turnInterval = 5;
        int stepsSinceTurn = 0;
        int outsideCount = 0;
        QList<QPoint> recentDirections;
    };

    using Saver::Saver;

    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;
    // The pipes on black, every pixel.
    bool paintsOpaquely() const override { return true; }
    // The pipes stroked with painter, as they are now, where it reaches. Into 32-bit pixels
    // reached at whole pixels (the kept picture) they are written there directly.
    void paintStrokes(QPainter &painter) const;

    Pipe initPipe(QColor color, QSizeF size, QPointF start);
    void createPipes();
    void stepPipes();
    void stepPipe(Pipe &pipe, const QList<Pipe> &all);
    static bool isPipeOutside(const Pipe &pipe);
    static QPoint cellKey(QPointF point);

    QList<Pipe> pipes;

private:
    Pipe newRandomPipe();
    // What a pipe covers from one point to the next, and all of it.
    static QRectF segmentArea(const Pipe &pipe, QPointF from, QPointF to);
    static QRectF pipeArea(const Pipe &pipe);
    static bool samePipes(const QList<Pipe> &a, const QList<Pipe> &b);
    // The two ways of drawing the pipes: with the painter's stroker, or as boxes and discs
    // written into `image` within `region` (device pixels), the area's (0, 0) at `at`.
    void strokeWithPainter(QPainter &painter) const;
    void composeStrokes(QImage &image, const QRegion &region, QPoint at) const;

    QImage m_layer;
    // What changed in the layer since it was last drawn; all of it when m_layerWhole.
    QRegion m_layerDirty;
    bool m_layerWhole = true;
    // The pipes as the last step left them.
    QList<Pipe> m_stepped;
};
