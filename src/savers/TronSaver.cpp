#include "savers/TronSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <QPainterPath>

#include "core/ImageBlur.h"

const std::array<QColor, TronSaver::cycleCount> TronSaver::cycleColors = {
    QColor(0, 188, 212),
    QColor(244, 67, 54),
    QColor(83, 109, 254),
    QColor(255, 152, 0),
    QColor(178, 255, 89),
};

namespace {

const QPoint right(1, 0);
const QPoint left(-1, 0);
const QPoint down(0, 1);
const QPoint up(0, -1);

constexpr int lookAhead = 10;
constexpr qreal rivalReach = 5.0;
constexpr int survivorTail = 5;
constexpr qreal fadeStep = 0.02;
constexpr int particlesPerCrash = 20;
constexpr qreal particleFade = 0.05;
constexpr qreal glowSigma = 6.0;
constexpr qreal headSigma = 10.0;
constexpr int glowScale = 4; // the glow layer has a quarter of the area's resolution

constexpr int glowTile = 16; // the glow is scaled up in tiles of this many of its pixels

bool holdsAnyPixel(const QImage &image, QRect rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (line[x] != 0) {
                return true;
            }
        }
    }
    return false;
}

bool samePixels(const QImage &a, const QImage &b, QRect rect)
{
    const auto bytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if (std::memcmp(a.constScanLine(y) + static_cast<qsizetype>(rect.left()) * 4,
                b.constScanLine(y) + static_cast<qsizetype>(rect.left()) * 4, bytes)
            != 0) {
            return false;
        }
    }
    return true;
}

int alpha(qreal fraction) { return std::clamp(static_cast<int>(fraction), 0, 255); }

// The trail through its cells' centres, with a point only where it turns: a cycle drives
// straight for many cells, and the stroke's cost grows with its points.
QPainterPath trailPath(const QList<QPoint> &trail, qreal cell)
{
    const QPointF half(cell / 2, cell / 2);
    QPainterPath path;
    path.moveTo(QPointF(trail.first()) * cell + half);
    for (int i = 1; i < trail.size(); ++i) {
        const bool last = i + 1 == trail.size();
        if (last || trail[i + 1] - trail[i] != trail[i] - trail[i - 1]) {
            path.lineTo(QPointF(trail[i]) * cell + half);
        }
    }
    return path;
}

} // namespace

void TronSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    setGridSize(size);
}

void TronSaver::resize(QSizeF size)
{
    Saver::resize(size);
    setGridSize(size);
}

void TronSaver::setGridSize(QSizeF size)
{
    m_columns = static_cast<int>(std::floor(size.width() / minCellSize));
    m_rows = static_cast<int>(std::floor(size.height() / minCellSize));
}

qreal TronSaver::cellSize() const
{
    if (!hasGrid()) {
        return 0;
    }
    return std::min(size().width() / m_columns, size().height() / m_rows);
}

void TronSaver::afterFirstFrame() { startTronRound(); }

void TronSaver::startTronRound()
{
    occupiedCells.clear();
    if (!hasGrid()) {
        // No room for five start cells: nothing runs.
        cycles.clear();
        return;
    }
    QSet<QPoint> taken;
    QList<LightCycle> fresh;
    const std::array<QPoint, 4> directions = { right, left, down, up };
    for (int i = 0; i < cycleCount; ++i) {
        LightCycle cycle;
        cycle.position = randomFreeStartCell(taken);
        taken.insert(cycle.position);
        cycle.direction = directions[random().nextInt(4)];
        cycle.color = cycleColors[i];
        cycle.trail = { cycle.position };
        fresh.append(cycle);
    }
    cycles = std::move(fresh);
    occupiedCells = taken;
    m_roundOver = false;
    if (m_tickTimer) {
        timers().stop(m_tickTimer);
    }
    m_tickTimer = timers().repeat(tickMs, [this] {
        tronTick();
        requestRepaint();
    });
}

QPoint TronSaver::randomFreeStartCell(const QSet<QPoint> &takenCells)
{
    for (;;) {
        const int x = random().nextInt(m_columns);
        const int y = random().nextInt(m_rows);
        if (!takenCells.contains(QPoint(x, y))) {
            return QPoint(x, y);
        }
    }
}

void TronSaver::tronTick()
{
    const int alive = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    if (alive <= 1 && m_restartTimer == 0 && !m_roundOver) {
        m_roundOver = true;
        m_restartTimer = timers().once(restartMs, [this] {
            m_restartTimer = 0;
            startTronRound();
        });
    }
    for (int i = 0; i < cycles.size(); ++i) {
        LightCycle &cycle = cycles[i];
        if (!cycle.alive) {
            cycle.opacity -= fadeStep;
            if (cycle.opacity <= 0) {
                freeTrail(cycle);
            }
            continue;
        }
        if (alive == 1) {
            if (cycle.trail.size() > survivorTail) {
                cycle.trail = cycle.trail.mid(cycle.trail.size() - survivorTail);
            }
            clearDeadCycles();
        }
        cycle.direction = chooseCycleDirection(cycle);
        driveCycle(cycle);
    }
}

void TronSaver::driveCycle(LightCycle &cycle)
{
    cycle.position += cycle.direction;
    if (isTronCellBlocked(cycle.position)) {
        cycle.alive = false;
        spawnCrashParticles(cycle);
    } else {
        cycle.trail.append(cycle.position);
        occupiedCells.insert(cycle.position);
    }
}

void TronSaver::freeTrail(LightCycle &cycle)
{
    for (const QPoint &cell : std::as_const(cycle.trail)) {
        occupiedCells.remove(cell);
    }
    cycle.trail.clear();
    cycle.particles.clear();
}

void TronSaver::clearDeadCycles()
{
    for (LightCycle &cycle : cycles) {
        if (!cycle.alive) {
            freeTrail(cycle);
        }
    }
}

QPoint TronSaver::chooseCycleDirection(const LightCycle &cycle)
{
    const QPoint d = cycle.direction;
    QList<QPoint> candidates = { d };
    if (d == right || d == left) {
        candidates << down << up;
    } else {
        candidates << right << left;
    }
    QList<QPair<QPoint, int>> scored;
    for (const QPoint &candidate : std::as_const(candidates)) {
        scored.append({ candidate, scoreCycleDirection(cycle, candidate) });
    }
    // Shuffled first, then a stable sort: ties fall at random.
    random().shuffle(scored);
    std::stable_sort(scored.begin(), scored.end(),
        [](const auto &a, const auto &b) { return a.second > b.second; });
    return scored.first().first;
}

int TronSaver::scoreCycleDirection(const LightCycle &cycle, QPoint direction) const
{
    const int k = direction == cycle.direction ? 5 : 3;
    return k * countFreeCellsAhead(cycle.position, direction)
        + 2 * rivalProximityScore(cycle, direction) + 2 * edgeOrTrailScore(cycle, direction);
}

int TronSaver::countFreeCellsAhead(QPoint cell, QPoint direction) const
{
    int free = 0;
    for (int i = 1; i <= lookAhead; ++i) {
        if (isTronCellBlocked(cell + direction * i)) {
            break;
        }
        ++free;
    }
    return free;
}

int TronSaver::rivalProximityScore(const LightCycle &cycle, QPoint direction) const
{
    const QPoint next = cycle.position + direction;
    int score = 0;
    for (const LightCycle &other : cycles) {
        if (&other == &cycle || !other.alive) {
            continue;
        }
        const QPoint between = other.position - next;
        if (std::hypot(qreal(between.x()), qreal(between.y())) <= rivalReach) {
            score += 5;
        }
    }
    return score;
}

int TronSaver::edgeOrTrailScore(const LightCycle &cycle, QPoint direction) const
{
    const QPoint next = cycle.position + direction;
    return isOnGridBorder(next) || cycle.trail.contains(next) ? 5 : 0;
}

bool TronSaver::isOnGridBorder(QPoint cell) const
{
    return cell.x() <= 0 || cell.y() <= 0 || cell.x() >= m_columns - 1 || cell.y() >= m_rows - 1;
}

bool TronSaver::isTronCellBlocked(QPoint cell) const
{
    return cell.x() < 0 || cell.y() < 0 || cell.x() >= m_columns || cell.y() >= m_rows
        || occupiedCells.contains(cell);
}

void TronSaver::spawnCrashParticles(LightCycle &cycle)
{
    for (int i = 0; i < particlesPerCrash; ++i) {
        const qreal angle = random().nextDouble() * 2 * M_PI;
        const qreal speed = random().nextDouble() * 1.5 + 0.06;
        CycleParticle particle;
        particle.velocity = QPointF(std::cos(angle) * speed, std::sin(angle) * speed);
        particle.position = QPointF(cycle.position);
        particle.color = cycle.color;
        cycle.particles.append(particle);
    }
}

const QImage &TronSaver::headSprite(const QColor &color, qreal cell)
{
    if (m_headSpriteCell != cell) {
        m_headSprites.clear();
        m_headSpriteCell = cell;
    }
    const QRgb key = color.rgb();
    auto it = m_headSprites.find(key);
    if (it != m_headSprites.end()) {
        return *it;
    }
    // A dot of 0.7 cells blurred with sigma 10 reaches about three sigmas further.
    const qreal radius = 0.7 * cell;
    const int half = static_cast<int>(std::ceil(radius + 3 * headSigma));
    QImage sprite(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(half, half), radius, radius);
    painter.end();
    blurImage(sprite, headSigma);
    return *m_headSprites.insert(key, sprite);
}

void TronSaver::paintGlow(QPainter &painter, QSizeF size, qreal cell)
{
    // Only the part of the area the trails reach, with room for the pen and the blur.
    QRectF reach;
    for (const LightCycle &cycle : std::as_const(cycles)) {
        if (cycle.trail.size() < 2 || std::clamp(cycle.opacity, 0.0, 1.0) <= 0) {
            continue;
        }
        for (const QPoint &c : cycle.trail) {
            reach |= QRectF(QPointF(c) * cell, QSizeF(cell, cell));
        }
    }
    if (reach.isEmpty()) {
        forgetScaledGlow();
        return;
    }
    const qreal margin = 0.9 * cell + 3 * glowSigma;
    reach = reach.adjusted(-margin, -margin, margin, margin) & QRectF(QPointF(0, 0), size);
    const QRect layerRect(QPoint(static_cast<int>(std::floor(reach.left() / glowScale)),
                              static_cast<int>(std::floor(reach.top() / glowScale))),
        QPoint(static_cast<int>(std::ceil(reach.right() / glowScale)) - 1,
            static_cast<int>(std::ceil(reach.bottom() / glowScale)) - 1));
    if (layerRect.isEmpty()) {
        forgetScaledGlow();
        return;
    }
    // The layer is a view of its place on the picture of the whole area, which is clear
    // around it: the glow there is nothing, as beyond the layer's margin.
    const QSize fullLayer(static_cast<int>(std::ceil(size.width() / glowScale)),
        static_cast<int>(std::ceil(size.height() / glowScale)));
    QImage &whole = m_glowLayers[static_cast<size_t>(m_glowCurrent)];
    if (whole.size() != fullLayer) {
        whole = QImage(fullLayer, QImage::Format_ARGB32_Premultiplied);
        forgetScaledGlow();
    }
    whole.fill(Qt::transparent);
    QImage layer(whole.scanLine(layerRect.top()) + static_cast<qsizetype>(layerRect.left()) * 4,
        layerRect.width(), layerRect.height(), whole.bytesPerLine(),
        QImage::Format_ARGB32_Premultiplied);
    QPainter glow(&layer);
    glow.setRenderHint(QPainter::Antialiasing);
    glow.scale(1.0 / glowScale, 1.0 / glowScale);
    glow.translate(-QPointF(layerRect.topLeft()) * glowScale);
    for (const LightCycle &cycle : std::as_const(cycles)) {
        const qreal o = std::clamp(cycle.opacity, 0.0, 1.0);
        if (cycle.trail.size() < 2 || o <= 0) {
            continue;
        }
        QColor color = cycle.color;
        color.setAlpha(alpha(o * 255));
        glow.strokePath(trailPath(cycle.trail, cell),
            QPen(color, 1.8 * cell, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    glow.end();
    blurImage(layer, glowSigma / glowScale);
    // Scaling the layer up is the dearest part of a frame: only its tiles that hold any
    // glow are drawn. Each tile is drawn with a pixel more on every side and clipped back,
    // so that the smoothing at its edges sees its neighbours and no seam shows.
    m_glowDrawn.clear();
    for (int ty = 0; ty < layer.height(); ty += glowTile) {
        for (int tx = 0; tx < layer.width(); tx += glowTile) {
            const QRect source = QRect(tx, ty, glowTile, glowTile) & layer.rect();
            if (holdsAnyPixel(layer, source)) {
                m_glowDrawn.push_back(source.translated(layerRect.topLeft()));
            }
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF hostClip
        = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(QPointF(0, 0), size);
    auto scaled = [](QRect part) {
        return QRectF(QPointF(part.topLeft()) * glowScale, QSizeF(part.size()) * glowScale);
    };
    // On whole device pixels the scaled tiles are the same wherever they are drawn: they
    // are scaled once into a picture of their own and only copied from it while their glow
    // stays the same. A painter that scales or shifts by part of a pixel scales them itself.
    const QTransform toDevice = painter.deviceTransform();
    const bool wholePixels = toDevice.type() <= QTransform::TxTranslate
        && toDevice.dx() == std::round(toDevice.dx()) && toDevice.dy() == std::round(toDevice.dy());
    if (wholePixels) {
        scaleGlowTiles(whole);
        painter.setClipRect(hostClip);
        // Neighbouring tiles of a row are copied at once.
        for (size_t i = 0; i < m_glowDrawn.size();) {
            QRect run = m_glowDrawn[i];
            for (++i; i < m_glowDrawn.size() && m_glowDrawn[i].top() == run.top()
                 && m_glowDrawn[i].left() == run.right() + 1;
                 ++i) {
                run.setRight(m_glowDrawn[i].right());
            }
            painter.drawImage(scaled(run), m_glowScaled, scaled(run));
        }
        m_glowCurrent = 1 - m_glowCurrent;
    } else {
        forgetScaledGlow();
        for (const QRect &part : m_glowDrawn) {
            const QRect padded = part.adjusted(-1, -1, 1, 1) & layerRect;
            painter.setClipRect(scaled(part) & hostClip);
            painter.drawImage(scaled(padded), whole, padded);
        }
    }
    painter.restore();
}

void TronSaver::scaleGlowTiles(const QImage &whole)
{
    const QRect bounds = whole.rect();
    const QSize scaledSize = bounds.size() * glowScale;
    if (m_glowScaled.size() != scaledSize) {
        m_glowScaled = QImage(scaledSize, QImage::Format_ARGB32_Premultiplied);
        forgetScaledGlow();
    }
    const int across = (bounds.width() + glowTile - 1) / glowTile;
    const int down = (bounds.height() + glowTile - 1) / glowTile;
    const auto count = static_cast<size_t>(across) * static_cast<size_t>(down);
    m_glowTileKept.resize(count, 0);
    m_glowTileFresh.assign(count, 0);
    const QImage &previous = m_glowLayers[static_cast<size_t>(1 - m_glowCurrent)];
    QPainter scaler;
    for (const QRect &part : m_glowDrawn) {
        for (int fy = part.top() / glowTile; fy <= part.bottom() / glowTile; ++fy) {
            for (int fx = part.left() / glowTile; fx <= part.right() / glowTile; ++fx) {
                const auto index = static_cast<size_t>(fy) * across + static_cast<size_t>(fx);
                if (m_glowTileFresh[index]) {
                    continue;
                }
                m_glowTileFresh[index] = 1;
                const QRect tile = QRect(fx * glowTile, fy * glowTile, glowTile, glowTile) & bounds;
                const QRect padded = tile.adjusted(-1, -1, 1, 1) & bounds;
                if (m_glowTileKept[index] && samePixels(whole, previous, padded)) {
                    continue;
                }
                if (!scaler.isActive()) {
                    scaler.begin(&m_glowScaled);
                    scaler.setCompositionMode(QPainter::CompositionMode_Source);
                    scaler.setRenderHint(QPainter::SmoothPixmapTransform);
                }
                scaler.setClipRect(QRect(tile.topLeft() * glowScale, tile.size() * glowScale));
                scaler.drawImage(QRectF(QPointF(padded.topLeft()) * glowScale,
                                     QSizeF(padded.size()) * glowScale),
                    whole, padded);
            }
        }
    }
    // A tile not drawn in this paint may have changed unseen by the next.
    std::swap(m_glowTileKept, m_glowTileFresh);
}

void TronSaver::forgetScaledGlow() { std::fill(m_glowTileKept.begin(), m_glowTileKept.end(), 0); }

void TronSaver::paint(QPainter &painter, QSizeF size)
{
    const qreal cell = cellSize();
    if (cell <= 0 || cycles.isEmpty()) {
        return;
    }
    paintGlow(painter, size, cell);
    const int aliveNow = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    const QPointF half(cell / 2, cell / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (LightCycle &cycle : cycles) {
        if (cycle.trail.size() < 2) {
            continue;
        }
        const qreal o = std::clamp(cycle.opacity, 0.0, 1.0);
        if (o <= 0) {
            continue;
        }
        QColor color = cycle.color;
        color.setAlpha(alpha(o * 255));
        painter.strokePath(trailPath(cycle.trail, cell),
            QPen(color, 0.9 * cell, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

        // The particles move once a paint.
        painter.setPen(Qt::NoPen);
        for (CycleParticle &particle : cycle.particles) {
            particle.position += particle.velocity;
            particle.life -= particleFade;
            if (particle.life <= 0) {
                continue;
            }
            QColor particleColor = particle.color;
            particleColor.setAlpha(alpha(particle.life * 100));
            painter.setBrush(particleColor);
            const QPointF centre = particle.position * cell + half;
            const qreal first = (random().nextDouble() + 1) * cell;
            painter.drawEllipse(centre, first, first);
            painter.drawEllipse(centre, 1.5 * cell, 1.5 * cell);
        }

        if (!cycle.alive || cycle.trail.isEmpty()) {
            continue;
        }
        const QPointF head = QPointF(cycle.trail.last()) * cell + half;
        const QImage &sprite = headSprite(cycle.color, cell);
        painter.save();
        painter.setOpacity(alpha(o * 100) / 255.0);
        painter.drawImage(head - QPointF(sprite.width() / 2.0, sprite.height() / 2.0), sprite);
        painter.restore();
        if (aliveNow == 1) {
            for (int s = 0; s < 4; ++s) {
                const qreal u1 = random().nextDouble();
                const qreal u2 = random().nextDouble();
                const qreal u3 = random().nextDouble();
                QColor sparkle = cycle.color;
                sparkle.setAlpha(alpha((u3 * 0.6 + 0.3) * 255));
                painter.setBrush(sparkle);
                const QPointF centre = head + QPointF(u1 * cell - cell / 2, u2 * cell - cell / 2);
                painter.drawEllipse(centre, 0.1 * cell, 0.1 * cell);
            }
        }
    }
    painter.restore();
}
