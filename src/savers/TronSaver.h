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
        QPointF velocity; // cells a paint
        QColor color;
        qreal life = 1.0;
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

    QList<LightCycle> cycles;
    QSet<QPoint> occupiedCells;
    bool roundOver() const { return m_roundOver; }
    bool restartPending() const { return m_restartTimer != 0; }

private:
    void setGridSize(QSizeF size);
    void spawnCrashParticles(LightCycle &cycle);
    void clearDeadCycles();
    void freeTrail(LightCycle &cycle);
    QPoint randomFreeStartCell(const QSet<QPoint> &takenCells);
    void paintGlow(QPainter &painter, QSizeF size, qreal cell);
    void scaleGlowTiles(const QImage &whole);
    void forgetScaledGlow();
    const QImage &headSprite(const QColor &color, qreal cell);

    int m_columns = 60;
    int m_rows = 60;
    bool m_roundOver = false;
    SaverTimers::TimerId m_tickTimer = 0;
    SaverTimers::TimerId m_restartTimer = 0;
    // The trails' glow at a quarter of the area's resolution, blurred, in its place on a
    // picture of the whole area at that resolution: this paint's and the last one's, which
    // trade places from paint to paint.
    std::array<QImage, 2> m_glowLayers;
    int m_glowCurrent = 0;
    // The glow scaled up to the area's resolution, in tiles of a fixed grid over the area:
    // a tile whose glow did not change since the last paint is kept instead of scaled again.
    QImage m_glowScaled;
    std::vector<char> m_glowTileKept;
    std::vector<char> m_glowTileFresh;
    std::vector<QRect> m_glowDrawn;
    // A blurred head dot of each cycle colour at the current cell size.
    QHash<QRgb, QImage> m_headSprites;
    qreal m_headSpriteCell = 0;
};
