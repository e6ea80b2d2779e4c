/*
 * Runs a game of light cycles on a grid of square cells and paints their glowing trails. A
 * repeating timer calls tronTick, which fades crashed cycles, steers and drives the living ones,
 * moves the particles and requests repaints of the changed parts; paint then draws from the state
 * the tick left. The trails and occupiedCells must agree, since steering and crashes are decided
 * from the occupied cells. Growing trails are kept in pictures to which only new segments are
 * added, while fading trails and the short tail of a lone survivor get pictures of their own. When
 * at most one cycle is left, a single delayed restart begins the next round.
 */
#include "savers/TronSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>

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
// The tail is cut to this many cells before the lone survivor drives, so after a step without a
// crash it has six; isKept relies on that.
constexpr int survivorTail = 5;
// Per tick: a trail at full opacity fades out in about 50 ticks.
constexpr qreal fadeStep = 0.02;
constexpr int particlesPerCrash = 20;
constexpr qreal particleFade = 0.05;
constexpr qreal glowSigma = 6.0;
constexpr qreal headSigma = 10.0;
constexpr int glowScale = 4; // the glow is drawn at a quarter of the area's resolution
// The same blur measured in pixels of the smaller glow picture: 6 / 4 = 1.5.
constexpr qreal layerSigma = glowSigma / glowScale;
constexpr qreal glowWidth = 1.8; // cells
constexpr qreal coreWidth = 0.9;

// The smallest rectangle of whole pixels of a picture at 1 / scale of the area's resolution
// that covers the part of the area.
QRect coveringPixels(const QRectF &part, qreal scale)
{
    // A QRect built from two corners includes both, hence the - 1. A part from 3 to 9 at scale 4
    // gives floor(0.75) = 0 and ceil(2.25) - 1 = 2, so pixels 0 to 2.
    return QRect(QPoint(static_cast<int>(std::floor(part.left() / scale)),
                     static_cast<int>(std::floor(part.top() / scale))),
        QPoint(static_cast<int>(std::ceil(part.right() / scale)) - 1,
            static_cast<int>(std::ceil(part.bottom() / scale)) - 1));
}

QRect scaledUp(QRect part) { return QRect(part.topLeft() * glowScale, part.size() * glowScale); }

// Takes a value already scaled to 0..255 and drops its fraction: 127.5 becomes 127.
int alpha(qreal fraction) { return std::clamp(static_cast<int>(fraction), 0, 255); }

} // namespace

void TronSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    setGridSize(size);
}

void TronSaver::resize(QSizeF size)
{
    Saver::resize(size);
    // The round goes on in the new grid. Cells beyond a smaller grid count as blocked from then
    // on, and a changed cell size makes updateKeptTrails draw the trails again.
    setGridSize(size);
}

void TronSaver::setGridSize(QSizeF size)
{
    // Rounding down keeps every cell at least minCellSize wide and high; cellSize then stretches
    // the cells to use up the remainder.
    m_columns = static_cast<int>(std::floor(size.width() / minCellSize));
    m_rows = static_cast<int>(std::floor(size.height() / minCellSize));
}

qreal TronSaver::cellSize() const
{
    if (!hasGrid()) {
        return 0;
    }
    // Cells are square, so the smaller quotient is taken and the grid fits both ways; the other
    // direction may keep a spare strip at its end.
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
        // Start cells are drawn one after another against those already taken, so no two cycles
        // begin in the same cell.
        cycle.position = randomFreeStartCell(taken);
        taken.insert(cycle.position);
        cycle.direction = directions[random().nextInt(4)];
        cycle.color = cycleColors[i];
        // The start cell belongs to the trail, so the first step already gives a segment to draw.
        cycle.trail = { cycle.position };
        fresh.append(cycle);
    }
    cycles = std::move(fresh);
    occupiedCells = taken;
    m_roundOver = false;
    // The ticker of the last round must stop first, or two tickers would drive the cycles at
    // double speed.
    if (m_tickTimer) {
        timers().stop(m_tickTimer);
    }
    m_tickTimer = timers().repeat(tickMs, [this] { tronTick(); });
    // The trails of the last round go: all of it.
    requestRepaint();
}

QPoint TronSaver::randomFreeStartCell(const QSet<QPoint> &takenCells)
{
    // This ends only if a free cell exists, so the grid must have been checked with hasGrid
    // before. At most four cells are taken when the last cycle is placed.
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
    // Counted once before anyone moves and used for the whole tick: when the second last cycle
    // crashes in this tick, the other is treated as the lone survivor from the next tick on.
    const int alive = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    // What each cycle shows before the tick: a kept trail only grows at its head.
    struct Before
    {
        bool kept = false;
        qsizetype length = 0;
        QPoint last;
        QRectF shown;
    };
    std::vector<Before> before;
    before.reserve(static_cast<size_t>(cycles.size()));
    for (const LightCycle &cycle : std::as_const(cycles)) {
        Before b;
        b.kept = isKept(cycle, alive);
        b.length = cycle.trail.size();
        b.last = cycle.trail.isEmpty() ? QPoint() : cycle.trail.last();
        // The trail of a kept cycle stays as it is in the kept pictures, so only its particles and
        // its old head have to be wiped. For other cycles the whole extent is noted now, because
        // the trail may be cut or cleared below.
        b.shown = b.kept ? particlesExtent(cycle) | headExtent(b.last) : cycleExtent(cycle);
        before.push_back(b);
    }
    // The lone survivor keeps driving until the restart, so this condition holds on many ticks.
    // The timer id and m_roundOver together let one restart be scheduled for a round.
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
        // The survivor drops all but its newest cells, and the crashed cycles vanish at once
        // instead of fading on, which gives it room.
        if (alive == 1) {
            if (cycle.trail.size() > survivorTail) {
                cycle.trail = cycle.trail.mid(cycle.trail.size() - survivorTail);
            }
            clearDeadCycles();
        }
        // Cycles move in turn and each sees the cells taken just before it. If two head for the
        // same free cell, the one earlier in the list gets it and the other crashes.
        cycle.direction = chooseCycleDirection(cycle);
        driveCycle(cycle);
    }
    moveParticlesAndSparkles();

    const int aliveAfter = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    // Only what changed; an empty part would ask for all of it.
    const auto repaint = [this](const QRectF &part) {
        if (!part.isEmpty()) {
            requestRepaint(part);
        }
    };
    for (int i = 0; i < cycles.size(); ++i) {
        const LightCycle &cycle = cycles[i];
        const Before &b = before[static_cast<size_t>(i)];
        repaint(b.shown);
        // A trail that was and still is in the kept pictures needs only its new segments. With 8
        // cells before and 9 now, k is 8 and the segment runs from the old last cell to trail[8].
        if (b.kept && isKept(cycle, aliveAfter) && cycle.trail.size() >= b.length) {
            QPoint from = b.last;
            for (qsizetype k = std::max<qsizetype>(b.length, 1); k < cycle.trail.size(); ++k) {
                repaint(segmentExtent(from, cycle.trail[k]));
                from = cycle.trail[k];
            }
            repaint(particlesExtent(cycle) | headExtent(from));
        } else {
            // Gone from the kept pictures, fading or driving alone: all of it, as it was and
            // as it is.
            if (b.kept) {
                // The trail may already have been cut or freed, so the area it covered in the
                // pictures comes from the record of the last paint.
                repaint(keptExtent(i));
            }
            repaint(cycleExtent(cycle));
        }
    }
}

void TronSaver::driveCycle(LightCycle &cycle)
{
    // The position advances even into a blocked cell: the particles burst from the cell that was
    // hit, while the trail ends one cell before it.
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
    // A cell is added to a trail only while unoccupied, so it belongs to one trail at most and
    // removing it here takes nothing from another.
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
    // Straight on and the two turns are the choices; reversing is left out, as the cell behind is
    // the cycle's own trail. If all three are blocked, one is still chosen and driveCycle makes it
    // a crash.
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
    // Straight on weighs more, so a cycle turns only for a clear gain. With nothing else nearby,
    // 10 free cells to the side score 3 * 10 = 30, which ties with 6 ahead (5 * 6) and beats 5
    // ahead (25).
    const int k = direction == cycle.direction ? 5 : 3;
    return k * countFreeCellsAhead(cycle.position, direction)
        + 2 * rivalProximityScore(cycle, direction) + 2 * edgeOrTrailScore(cycle, direction);
}

int TronSaver::countFreeCellsAhead(QPoint cell, QPoint direction) const
{
    int free = 0;
    // Counting stops at the first blocked cell or after lookAhead cells, so a longer open run
    // scores no more than 10.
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
        // The cycle itself is recognised by its address, so the argument must be an element of
        // cycles; a copy would count itself as a rival.
        if (&other == &cycle || !other.alive) {
            continue;
        }
        const QPoint between = other.position - next;
        // The distance is measured in cells from the cell that would be entered: a rival 3 across
        // and 4 down is at 5 and counts, one at 4 and 4 is at about 5.7 and does not. Each near
        // rival raises the score, which draws cycles towards one another.
        if (std::hypot(qreal(between.x()), qreal(between.y())) <= rivalReach) {
            score += 5;
        }
    }
    return score;
}

int TronSaver::edgeOrTrailScore(const LightCycle &cycle, QPoint direction) const
{
    const QPoint next = cycle.position + direction;
    if (isOnGridBorder(next)) {
        return 5;
    }
    // A cell of its trail is taken; of a taken one, one next to the head is most likely its
    // own: the trail is searched from its newest end, and only for a taken cell.
    if (!occupiedCells.contains(next)) {
        return 0;
    }
    return std::find(cycle.trail.rbegin(), cycle.trail.rend(), next) != cycle.trail.rend() ? 5 : 0;
}

bool TronSaver::isOnGridBorder(QPoint cell) const
{
    // The comparisons also hold for cells outside the grid, so a step off the edge counts as
    // border too.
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
        // Speeds run from 0.06 to just under 1.56 cells a tick. Particle positions are in cells
        // like those of the cycles, but with fractions.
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
    // The sprites depend on the cell size, so a new size empties the cache. The returned reference
    // points into that cache and should be used before the next call, which may clear it or add to
    // it.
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
    // With a cell of 10 the radius is 7 and the half side ceil(7 + 30) = 37, so the picture is 74
    // pixels wide.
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

bool TronSaver::isKept(const LightCycle &cycle, int aliveCount) const
{
    // With two or more alive, every living trail is kept. The last one alive stays kept while its
    // trail is longer than six cells, that is until the next tick cuts it; from then on it is
    // drawn through trailPicture.
    return cycle.alive && (aliveCount >= 2 || cycle.trail.size() > survivorTail + 1);
}

void TronSaver::moveParticlesAndSparkles()
{
    const int aliveNow = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    for (LightCycle &cycle : cycles) {
        cycle.sparkles.clear();
        // Only what is drawn moves: a trail of one cell or a faded one is not.
        if (cycle.trail.size() < 2 || std::clamp(cycle.opacity, 0.0, 1.0) <= 0) {
            continue;
        }
        for (CycleParticle &particle : cycle.particles) {
            particle.position += particle.velocity;
            particle.life -= particleFade;
            // A living particle gets a new radius between 1 and 2 cells on each tick, which makes
            // it flicker; particlesExtent counts on that upper bound.
            if (particle.life > 0) {
                particle.radius = random().nextDouble() + 1;
            }
        }
        if (cycle.alive && aliveNow == 1) {
            for (int s = 0; s < 4; ++s) {
                // The values are drawn one by one because the order in which arguments of a call
                // are evaluated is not fixed.
                const qreal u1 = random().nextDouble();
                const qreal u2 = random().nextDouble();
                const qreal u3 = random().nextDouble();
                cycle.sparkles.append(
                    { QPointF(u1 - 0.5, u2 - 0.5), alpha((u3 * 0.6 + 0.3) * 255) });
            }
        }
    }
}

qreal TronSaver::glowMargin(qreal cell) const
{
    // Half the glow's pen, its smoothing, the blur's reach and a pixel for the scaling, the
    // last three in pixels of the glow's picture.
    return glowWidth / 2 * cell + glowScale * (blurReach(layerSigma) + 3);
}

QRectF TronSaver::segmentExtent(QPoint from, QPoint to) const
{
    const qreal cell = cellSize();
    // The corners may come in either order, and both cells are included: from (5, 2) to (3, 2)
    // covers 3 by 1 cells. Callers also pass opposite corners of a whole box of cells.
    const QRectF cells = QRectF(QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
        QSizeF(std::abs(to.x() - from.x()) + 1, std::abs(to.y() - from.y()) + 1));
    const qreal margin = glowMargin(cell);
    return QRectF(cells.topLeft() * cell, cells.size() * cell)
        .adjusted(-margin, -margin, margin, margin);
}

QRectF TronSaver::headExtent(QPoint at) const
{
    const qreal cell = cellSize();
    const QPointF centre = (QPointF(at) + QPointF(0.5, 0.5)) * cell;
    // Half the head sprite's side, as headSprite computes it, and a pixel for drawing at a
    // fractional position. The two must change together or parts of old heads would stay on
    // screen.
    const qreal half = std::ceil(0.7 * cell + 3 * headSigma) + 1;
    return QRectF(centre - QPointF(half, half), QSizeF(2 * half, 2 * half));
}

QRectF TronSaver::particlesExtent(const LightCycle &cycle) const
{
    const qreal cell = cellSize();
    QRectF extent;
    for (const CycleParticle &particle : cycle.particles) {
        if (particle.life > 0) {
            const QPointF centre = (particle.position + QPointF(0.5, 0.5)) * cell;
            // Covers both circles painted for a particle, one of up to 2 cells and one of 1.5,
            // plus a pixel for smoothing. Uniting with the null start rectangle gives the other
            // one, so without living particles the extent stays empty.
            const qreal reach = 2 * cell + 1;
            extent |= QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
        }
    }
    return extent;
}

QRectF TronSaver::cycleExtent(const LightCycle &cycle) const
{
    QRectF extent = particlesExtent(cycle);
    if (cycle.trail.isEmpty()) {
        return extent;
    }
    // The box around all cells of the trail, widened once by the glow margin: for a winding trail
    // this is more than it covers, but never less.
    QRect cells(cycle.trail.first(), QSize(1, 1));
    for (const QPoint &c : cycle.trail) {
        cells |= QRect(c, QSize(1, 1));
    }
    extent |= segmentExtent(cells.topLeft(), cells.bottomRight());
    if (cycle.alive) {
        extent |= headExtent(cycle.trail.last());
    }
    return extent;
}

QRectF TronSaver::keptExtent(int index) const
{
    // Nothing has been drawn for this cycle yet, so there is nothing to wipe; the caller skips the
    // empty rectangle.
    if (index < 0 || static_cast<size_t>(index) >= m_kept.size()
        || m_kept[static_cast<size_t>(index)].drawn == 0) {
        return QRectF();
    }
    const QRect &cells = m_kept[static_cast<size_t>(index)].cells;
    return segmentExtent(cells.topLeft(), cells.bottomRight());
}

void TronSaver::resetKeptTrails(QSizeF size)
{
    const QSize full(
        static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    // Rounded up so the last partial pixel is covered: a width of 1001 gives (1001 + 3) / 4 = 251.
    const QSize quarter(
        (full.width() + glowScale - 1) / glowScale, (full.height() + glowScale - 1) / glowScale);
    for (QImage *image : { &m_glowStrokes, &m_glowBlurred }) {
        if (image->size() != quarter) {
            *image = QImage(quarter, QImage::Format_ARGB32_Premultiplied);
        }
        // Needed for new pictures as well, since a QImage starts with uninitialised pixels.
        image->fill(Qt::transparent);
    }
    for (QImage *image : { &m_cores, &m_trails }) {
        if (image->size() != full) {
            *image = QImage(full, QImage::Format_ARGB32_Premultiplied);
        }
        image->fill(Qt::transparent);
    }
    m_kept.assign(static_cast<size_t>(cycles.size()), KeptTrail());
}

void TronSaver::addKeptSegment(QPainter &glow, QPainter &core, QPoint from, QPoint to, QRgb color,
    qreal cell, std::vector<QRect> &changed)
{
    ++m_segmentsDrawn;
    const QPointF half(cell / 2, cell / 2);
    // Lines run from cell centre to cell centre in the area's coordinates; the caller has set up
    // the transform of each painter. Round caps close the corners where a trail turns.
    const QPointF a = QPointF(from) * cell + half;
    const QPointF b = QPointF(to) * cell + half;
    glow.setPen(QPen(QColor::fromRgba(color), glowWidth * cell, Qt::SolidLine, Qt::RoundCap));
    glow.drawLine(a, b);
    core.setPen(QPen(QColor::fromRgba(color), coreWidth * cell, Qt::SolidLine, Qt::RoundCap));
    core.drawLine(a, b);
    // Half the pen and its smoothing, two pixels of the glow's picture.
    const qreal reach = glowWidth / 2 * cell + 2 * glowScale;
    // A segment that runs left or up has its second point before the first, so the rectangle is
    // normalised before it is widened.
    const QRectF stroked = QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach);
    changed.push_back(coveringPixels(stroked, glowScale) & m_glowStrokes.rect());
}

void TronSaver::refreshKeptGlow(QRect strokes)
{
    // The strokes changed there: their blur changes as far as it reaches, and so does the
    // picture scaled up from it, with the cores over it.
    const int reach = blurReach(layerSigma);
    const QRect blurred = strokes.adjusted(-reach, -reach, reach, reach) & m_glowBlurred.rect();
    if (blurred.isEmpty()) {
        return;
    }
    // The sharp strokes stay in a picture of their own as the source of every blur. Blurring in
    // place would blur the older strokes again with each new segment.
    blurImageRect(m_glowStrokes, m_glowBlurred, blurred, layerSigma);
    const QRect full = scaledUp(blurred) & m_trails.rect();
    // A pixel more on each side for the smoothing, clipped back: the scaled part is what
    // scaling the whole picture up gives there.
    const QRect padded = blurred.adjusted(-1, -1, 1, 1) & m_glowBlurred.rect();
    QPainter trails(&m_trails);
    trails.setClipRect(full);
    // The source mode replaces the old glow, transparent pixels included; blending the new glow
    // over it would brighten the part on every refresh.
    trails.setCompositionMode(QPainter::CompositionMode_Source);
    trails.setRenderHint(QPainter::SmoothPixmapTransform);
    trails.drawImage(QRectF(scaledUp(padded)), m_glowBlurred, padded);
    trails.setCompositionMode(QPainter::CompositionMode_SourceOver);
    trails.drawImage(full.topLeft(), m_cores, full);
}

void TronSaver::updateKeptTrails(QSizeF size, qreal cell)
{
    const QSize full(
        static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    const int aliveCount = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    // Drawn again from nothing when the area or the round changed, or a trail left the
    // pictures (its cycle crashed or drives alone now) or is no longer the one drawn.
    bool afresh = m_trails.size() != full || m_keptCell != cell
        || m_kept.size() != static_cast<size_t>(cycles.size());
    for (int i = 0; i < cycles.size() && !afresh; ++i) {
        const LightCycle &cycle = cycles[i];
        const KeptTrail &kept = m_kept[static_cast<size_t>(i)];
        if (kept.drawn == 0) {
            continue;
        }
        // The length is compared before trail[kept.drawn - 1] is read, so a trail that became
        // shorter is never indexed past its end.
        afresh = !isKept(cycle, aliveCount) || kept.color != cycle.color.rgba()
            || cycle.trail.size() < kept.drawn || cycle.trail.first() != kept.first
            || cycle.trail[kept.drawn - 1] != kept.last;
    }
    if (afresh) {
        m_keptCell = cell;
        resetKeptTrails(size);
    }
    qsizetype longest = 0;
    for (const LightCycle &cycle : std::as_const(cycles)) {
        if (isKept(cycle, aliveCount)) {
            longest = std::max(longest, cycle.trail.size());
        }
    }
    std::vector<QRect> changed;
    {
        QPainter glow(&m_glowStrokes);
        glow.setRenderHint(QPainter::Antialiasing);
        // The glow is drawn with the same coordinates as the cores; the painter's scale brings
        // them down to the quarter size picture.
        glow.scale(1.0 / glowScale, 1.0 / glowScale);
        QPainter core(&m_cores);
        core.setRenderHint(QPainter::Antialiasing);
        // Segment by segment in the order the trails grew, the same whether drawn a tick at
        // a time or all at once.
        for (qsizetype k = 1; k < longest; ++k) {
            for (int i = 0; i < cycles.size(); ++i) {
                const LightCycle &cycle = cycles[i];
                // drawn counts cells, not segments: with 8 cells drawn and 10 in the trail, k
                // takes 8 and 9, which adds the segments ending in those two cells.
                if (isKept(cycle, aliveCount) && k < cycle.trail.size()
                    && k >= m_kept[static_cast<size_t>(i)].drawn) {
                    QColor color = cycle.color;
                    color.setAlpha(alpha(std::clamp(cycle.opacity, 0.0, 1.0) * 255));
                    addKeptSegment(glow, core, cycle.trail[k - 1], cycle.trail[k], color.rgba(),
                        cell, changed);
                }
            }
        }
    }
    for (int i = 0; i < cycles.size(); ++i) {
        const LightCycle &cycle = cycles[i];
        KeptTrail &kept = m_kept[static_cast<size_t>(i)];
        if (!isKept(cycle, aliveCount) || cycle.trail.isEmpty()
            || cycle.trail.size() == kept.drawn) {
            continue;
        }
        QRect cells = kept.drawn > 0 ? kept.cells : QRect(cycle.trail.first(), QSize(1, 1));
        for (qsizetype k = std::max<qsizetype>(kept.drawn, 1); k < cycle.trail.size(); ++k) {
            cells |= QRect(cycle.trail[k], QSize(1, 1));
        }
        // Recorded after the drawing loop, which reads the old counts. The first and last cells
        // let the next paint notice a different trail, and the box serves keptExtent.
        kept = { cycle.color.rgba(), cycle.trail.first(), cycle.trail.last(), cycle.trail.size(),
            cells };
    }
    if (afresh) {
        // After a full redraw one pass over the whole picture replaces many overlapping ones.
        refreshKeptGlow(m_glowStrokes.rect());
        return;
    }
    for (const QRect &strokes : changed) {
        refreshKeptGlow(strokes);
    }
}

const TronSaver::TrailPicture &TronSaver::trailPicture(
    int index, const LightCycle &cycle, qreal cell)
{
    TrailPicture &made = m_trailPictures[index];
    // The trail of a crashed cycle no longer changes, so its picture is made once and reused while
    // it fades. That of the lone survivor changes with its steps and is made again. The trail must
    // not be empty here, which paint ensures.
    if (made.color == cycle.color.rgb() && made.cell == cell && made.trail == cycle.trail) {
        return made;
    }
    made.color = cycle.color.rgb();
    made.cell = cell;
    made.trail = cycle.trail;
    // Drawn as the kept trails are, segment by segment, over the trail's own box: its glow
    // at a quarter of the resolution with room for the blur, blurred, scaled up, the cores
    // over it.
    QRect cells(cycle.trail.first(), QSize(1, 1));
    for (const QPoint &c : cycle.trail) {
        cells |= QRect(c, QSize(1, 1));
    }
    const QRectF box = QRectF(QPointF(cells.topLeft()) * cell, QSizeF(cells.size()) * cell);
    const qreal pen = glowWidth / 2 * cell + 2 * glowScale;
    const int reach = blurReach(layerSigma);
    const QRect quarter = coveringPixels(box.adjusted(-pen, -pen, pen, pen), glowScale)
                              .adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1);
    QImage strokes(quarter.size(), QImage::Format_ARGB32_Premultiplied);
    strokes.fill(Qt::transparent);
    // The corner lies on a multiple of glowScale, so glow pixels line up with those of the kept
    // pictures and the trail does not shift when it moves from one to the other. Near the left or
    // top edge it can be negative.
    made.at = quarter.topLeft() * glowScale;
    made.picture = QImage(quarter.size() * glowScale, QImage::Format_ARGB32_Premultiplied);
    made.picture.fill(Qt::transparent);
    std::vector<QRect> changed;
    {
        QPainter glow(&strokes);
        glow.setRenderHint(QPainter::Antialiasing);
        glow.scale(1.0 / glowScale, 1.0 / glowScale);
        // Set after the scale, so the shift is given in the area's coordinates.
        glow.translate(-QPointF(made.at));
        QImage cores(made.picture.size(), QImage::Format_ARGB32_Premultiplied);
        cores.fill(Qt::transparent);
        QPainter core(&cores);
        core.setRenderHint(QPainter::Antialiasing);
        core.translate(-QPointF(made.at));
        for (qsizetype k = 1; k < cycle.trail.size(); ++k) {
            // Drawn in the opaque colour: paint applies the fading as painter opacity, so the
            // picture can be reused at each strength.
            addKeptSegment(
                glow, core, cycle.trail[k - 1], cycle.trail[k], cycle.color.rgb(), cell, changed);
        }
        // Painting on both pictures has to be finished before one is blurred and the other is
        // drawn from.
        glow.end();
        core.end();
        blurImage(strokes, layerSigma);
        QPainter picture(&made.picture);
        picture.setCompositionMode(QPainter::CompositionMode_Source);
        picture.setRenderHint(QPainter::SmoothPixmapTransform);
        picture.drawImage(QRectF(QPointF(0, 0), QSizeF(made.picture.size())), strokes);
        picture.setCompositionMode(QPainter::CompositionMode_SourceOver);
        picture.drawImage(0, 0, cores);
    }
    return made;
}

void TronSaver::paintParticlesAndHead(
    QPainter &painter, const LightCycle &cycle, qreal cell, int aliveCount)
{
    const qreal o = std::clamp(cycle.opacity, 0.0, 1.0);
    if (cycle.trail.size() < 2 || o <= 0) {
        return;
    }
    const QPointF half(cell / 2, cell / 2);
    painter.setPen(Qt::NoPen);
    for (const CycleParticle &particle : cycle.particles) {
        if (particle.life <= 0) {
            continue;
        }
        QColor particleColor = particle.color;
        // At a life of 1 the alpha is 100 of 255. The two circles below share a centre, so the
        // smaller lies wholly within the larger and looks denser.
        particleColor.setAlpha(alpha(particle.life * 100));
        painter.setBrush(particleColor);
        const QPointF centre = particle.position * cell + half;
        painter.drawEllipse(centre, particle.radius * cell, particle.radius * cell);
        painter.drawEllipse(centre, 1.5 * cell, 1.5 * cell);
    }
    // A crashed cycle still shows its particles, but it has no head.
    if (!cycle.alive) {
        return;
    }
    const QPointF head = QPointF(cycle.trail.last()) * cell + half;
    const QImage &sprite = headSprite(cycle.color, cell);
    painter.save();
    // A head at full opacity is drawn at 100 / 255, about 0.39.
    painter.setOpacity(alpha(o * 100) / 255.0);
    painter.drawImage(head - QPointF(sprite.width() / 2.0, sprite.height() / 2.0), sprite);
    painter.restore();
    if (aliveCount != 1) {
        return;
    }
    for (const Sparkle &sparkle : cycle.sparkles) {
        QColor color = cycle.color;
        color.setAlpha(sparkle.alpha);
        painter.setBrush(color);
        painter.drawEllipse(head + sparkle.offset * cell, 0.1 * cell, 0.1 * cell);
    }
}

void TronSaver::paint(QPainter &painter, QSizeF size)
{
    const qreal cell = cellSize();
    if (cell <= 0 || cycles.isEmpty()) {
        return;
    }
    m_segmentsDrawn = 0;
    // Must come before m_trails is painted, as it brings that picture up to the latest tick.
    updateKeptTrails(size, cell);
    const int aliveCount = static_cast<int>(
        std::count_if(cycles.begin(), cycles.end(), [](const LightCycle &c) { return c.alive; }));
    paintSaverPicture(painter, QPointF(0, 0), m_trails);
    for (int i = 0; i < cycles.size(); ++i) {
        const LightCycle &cycle = cycles[i];
        const qreal o = std::clamp(cycle.opacity, 0.0, 1.0);
        if (isKept(cycle, aliveCount) || cycle.trail.size() < 2 || o <= 0) {
            // A picture is dropped as soon as the cycle is kept again, as in a new round, or has
            // nothing left to show.
            m_trailPictures.remove(i);
            continue;
        }
        const TrailPicture &trail = trailPicture(i, cycle, cell);
        painter.save();
        painter.setOpacity(alpha(o * 255) / 255.0);
        paintSaverPicture(painter, trail.at, trail.picture);
        painter.restore();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A second pass after all trails, so no trail is painted over the head or particles of another
    // cycle.
    for (const LightCycle &cycle : std::as_const(cycles)) {
        paintParticlesAndHead(painter, cycle, cell, aliveCount);
    }
    painter.restore();
}
