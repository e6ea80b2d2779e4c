#pragma once

#include <array>
#include <vector>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSet>

#include "savers/Saver.h"

// A light-cycle game that plays itself: five cycles drive across a grid of cells of about
// 6 px, each leaving a glowing trail that blocks every cycle. A cycle that drives off the
// grid or into a blocked cell crashes in a burst of particles and its trail fades. A tick
// that begins with at most one cycle alive ends the round; the survivor drives on alone
// with a short tail and sparkles, and a new round starts five seconds later.
class TronSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int cycleCount = 5;
    static constexpr int minCellSize = 6;
    static constexpr int tickMs = 16;
    static constexpr int restartMs = 5000;
    static const std::array<QColor, cycleCount> cycleColors;

    struct CycleParticle
    {
        QPointF position; // in cells
        QPointF velocity; // cells a tick
        QColor color;
        qreal life = 1.0;
        // The first of its two circles, in cells: drawn anew at every move.
        qreal radius = 1.0;
    };

    // One spark around a lone survivor's head, drawn anew at every tick.
    struct Sparkle
    {
        QPointF offset; // from the head's centre, in cells
        int alpha = 0;
    };

    struct LightCycle
    {
        QPoint position;
        QPoint direction;
        QColor color;
        QList<QPoint> trail;
        bool alive = true;
        qreal opacity = 1.0;
        QList<CycleParticle> particles;
        QList<Sparkle> sparkles;
    };

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void resize(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;

    // False for an area too small for five cells: then no round runs and nothing is drawn.
    bool hasGrid() const
    {
        return m_columns >= 1 && m_rows >= 1 && m_columns * m_rows >= cycleCount;
    }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    qreal cellSize() const;

    void startTronRound();
    void tronTick();
    // One move of a cycle in its direction: into a free cell, or a crash.
    void driveCycle(LightCycle &cycle);
    QPoint chooseCycleDirection(const LightCycle &cycle);
    int scoreCycleDirection(const LightCycle &cycle, QPoint direction) const;
    int countFreeCellsAhead(QPoint cell, QPoint direction) const;
    int rivalProximityScore(const LightCycle &cycle, QPoint direction) const;
    int edgeOrTrailScore(const LightCycle &cycle, QPoint direction) const;
    bool isOnGridBorder(QPoint cell) const;
    bool isTronCellBlocked(QPoint cell) const;
    // The particles move and the sparkles are drawn anew: once a tick (the painter only
    // draws, so a repaint of part of the area shows the same state).
    void moveParticlesAndSparkles();

    QList<LightCycle> cycles;
    QSet<QPoint> occupiedCells;
    bool roundOver() const { return m_roundOver; }
    // How many trail segments the last paint stroked: those the kept pictures gained, and
    // those of a trail outside them whose picture was made anew.
    qsizetype segmentsDrawnLastPaint() const { return m_segmentsDrawn; }
    bool restartPending() const { return m_restartTimer != 0; }

private:
    // What the trails of the cycles that drive in the kept pictures show: how much of each
    // trail is drawn there.
    struct KeptTrail
    {
        QRgb color = 0;
        QPoint first;
        QPoint last;
        qsizetype drawn = 0;
        QRect cells; // the cells drawn
    };

    void setGridSize(QSizeF size);
    void spawnCrashParticles(LightCycle &cycle);
    void clearDeadCycles();
    void freeTrail(LightCycle &cycle);
    QPoint randomFreeStartCell(const QSet<QPoint> &takenCells);
    // Whether a cycle's trail lives in the kept pictures: while it drives among others (and
    // until a lone survivor's trail is cut to its short tail).
    bool isKept(const LightCycle &cycle, int aliveCount) const;
    // Brings the kept pictures up to the cycles: the new part of each kept trail added,
    // blurred and scaled only around it; drawn again from nothing when a trail left them or
    // the round changed.
    void updateKeptTrails(QSizeF size, qreal cell);
    void resetKeptTrails(QSizeF size);
    void addKeptSegment(QPainter &glow, QPainter &core, QPoint from, QPoint to, QRgb color,
        qreal cell, std::vector<QRect> &changed);
    void refreshKeptGlow(QRect glowRect);
    // A trail outside the kept pictures (a crashed cycle's, fading; a lone survivor's tail):
    // a picture of its own at full strength, made once for each state of the trail and laid
    // on at the cycle's opacity.
    struct TrailPicture
    {
        QRgb color = 0;
        QList<QPoint> trail;
        qreal cell = 0;
        QImage picture;
        QPoint at;
    };
    const TrailPicture &trailPicture(int index, const LightCycle &cycle, qreal cell);
    void paintParticlesAndHead(
        QPainter &painter, const LightCycle &cycle, qreal cell, int aliveCount);
    const QImage &headSprite(const QColor &color, qreal cell);
    // What a cycle puts on the screen, for the repaint after a tick.
    QRectF cycleExtent(const LightCycle &cycle) const;
    QRectF segmentExtent(QPoint from, QPoint to) const;
    QRectF headExtent(QPoint cell) const;
    QRectF particlesExtent(const LightCycle &cycle) const;
    // What the kept pictures hold of a cycle's trail.
    QRectF keptExtent(int index) const;
    qreal glowMargin(qreal cell) const;

    int m_columns = 60;
    int m_rows = 60;
    bool m_roundOver = false;
    SaverTimers::TimerId m_tickTimer = 0;
    SaverTimers::TimerId m_restartTimer = 0;
    // The kept pictures of the driving cycles' trails: their glow strokes at a quarter of
    // the area's resolution, that glow blurred, their core strokes at the area's resolution,
    // and what the paint copies: the blurred glow scaled up with the cores over it.
    QImage m_glowStrokes;
    QImage m_glowBlurred;
    QImage m_cores;
    QImage m_trails;
    qreal m_keptCell = 0;
    std::vector<KeptTrail> m_kept;
    QHash<int, TrailPicture> m_trailPictures;
    qsizetype m_segmentsDrawn = 0;
    // A blurred head dot of each cycle colour at the current cell size.
    QHash<QRgb, QImage> m_headSprites;
    qreal m_headSpriteCell = 0;
};
