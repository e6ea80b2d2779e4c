/*
 * Moves bouncing segments with fading trails and draws them with their mirrored and rotated
 * copies. setUp makes the colour table and then the lines that index it; afterFirstFrame starts
 * the ticker, whose frameStep advances every line and asks for a repaint. paint gathers the
 * strokes under a fixed budget and renders them in bands of rows. m_revision ties this together:
 * whatever changes the picture raises it, and paint reuses its layer only while the number still
 * matches.
 */
#include "savers/LinesSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

#include <QLineF>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentMap>

#include "savers/ComposedPaint.h"
#include "savers/DeviceLayer.h"
#include "savers/LinesSettingsButton.h"
#include "savers/LinesSettingsPanel.h"
#include "settings/SaverSettings.h"

namespace {

constexpr int randomTableLength = 4096;
constexpr int newTargetEvery = 60; // frames
constexpr double blendFraction = 0.02;
// The segment and its copies: the three mirror images and the kaleidoscope's rotations.
class MirroredLines
{
public:
    // Sines and cosines are worked out once here, as each one serves every stroke of the frame.
    // With 6 segments the rotations are 60 degrees apart, the first being 0.
    MirroredLines(QSizeF size, bool quadrantMirror, bool kaleidoscope, qint64 segments)
        : m_w(size.width())
        , m_h(size.height())
        , m_mirror(quadrantMirror)
        , m_centre(m_w / 2, m_h / 2)
    {
        if (kaleidoscope) {
            for (qint64 j = 0; j < segments; ++j) {
                const double a
                    = 2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(segments);
                m_rotations.emplace_back(std::cos(a), std::sin(a));
            }
        }
    }

    // Must agree with the number of segments draw adds, since paint divides its stroke budget by
    // it. Mirror and 6 kaleidoscope segments give 1 + 3 + 12 = 16.
    qint64 copies() const
    {
        return 1 + (m_mirror ? 3 : 0) + 2 * static_cast<qint64>(m_rotations.size());
    }

    void draw(LineStrokes &batch, QPointF p, QPointF q) const
    {
        batch.add(QLineF(p, q));
        if (m_mirror) {
            batch.add(QLineF(m_w - p.x(), p.y(), m_w - q.x(), q.y()));
            batch.add(QLineF(p.x(), m_h - p.y(), q.x(), m_h - q.y()));
            batch.add(QLineF(m_w - p.x(), m_h - p.y(), m_w - q.x(), m_h - q.y()));
        }
        if (m_rotations.empty()) {
            return;
        }
        // The kaleidoscope turns the segment and its left-right mirror image, hence two strokes
        // for each rotation.
        const QPointF pm(m_w - p.x(), p.y());
        const QPointF qm(m_w - q.x(), q.y());
        for (const auto &[c, s] : m_rotations) {
            batch.add(QLineF(rotate(p, c, s), rotate(q, c, s)));
            batch.add(QLineF(rotate(pm, c, s), rotate(qm, c, s)));
        }
    }

private:
    QPointF rotate(QPointF point, double c, double s) const
    {
        const double dx = point.x() - m_centre.x();
        const double dy = point.y() - m_centre.y();
        return { m_centre.x() + dx * c - dy * s, m_centre.y() + dx * s + dy * c };
    }

    double m_w;
    double m_h;
    bool m_mirror;
    QPointF m_centre;
    std::vector<std::pair<double, double>> m_rotations;
};

std::vector<QRgb> makeRainbowTable()
{
    const QRgb anchors[] = {
        qRgb(255, 0, 0),
        qRgb(255, 127, 0),
        qRgb(255, 255, 0),
        qRgb(0, 255, 0),
        qRgb(0, 0, 255),
        qRgb(75, 0, 130),
        qRgb(139, 0, 255),
        qRgb(255, 0, 0),
    };
    std::vector<QRgb> table;
    table.reserve(7 * 255);
    for (int k = 0; k < 7; ++k) {
        // 254 as divisor lets each section reach its end colour exactly. The seven sections make
        // 1785 entries, and as the last anchor is red like the first, an index that wraps round
        // sees no jump.
        for (int l = 0; l <= 254; ++l) {
            table.push_back(blendRgb(anchors[k], anchors[k + 1], l / 254.0));
        }
    }
    return table;
}

} // namespace

LineColour LineColour::fromRgb(QRgb rgb)
{
    return { qAlpha(rgb) / 255.0, qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0 };
}

// Alpha is left out: the result is opaque, and a trail's fading is added only when it is painted.
QRgb LineColour::toRgb() const
{
    auto byte
        = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgb(byte(r), byte(g), byte(b));
}

const std::vector<QRgb> &rainbowColorTable()
{
    static const std::vector<QRgb> table = makeRainbowTable();
    return table;
}

std::vector<QRgb> buildLineColourTable(bool useRainbow, SaverRandom &random)
{
    if (useRainbow) {
        return rainbowColorTable();
    }
    std::vector<QRgb> table;
    table.reserve(randomTableLength);
    for (int i = 0; i < randomTableLength; ++i) {
        table.push_back(randomOpaqueColor(random));
    }
    return table;
}

// Mixes each channel on its own and rounds: halfway from red to (255, 127, 0), green is 63.5 and
// becomes 64. The result is opaque whatever the alpha of a and b.
QRgb blendRgb(QRgb a, QRgb b, double t)
{
    auto channel = [t](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * t)) & 0xFF;
    };
    return qRgb(
        channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

int randomIntBetween(double min, double max, SaverRandom &random)
{
    // An empty or reversed range gives min, cut towards zero, and takes no random number.
    if (min >= max) {
        return static_cast<int>(std::trunc(min));
    }
    return static_cast<int>(std::lround(min))
        + random.nextInt(static_cast<int>(std::lround(max - min)));
}

QRgb randomOpaqueColor(SaverRandom &random)
{
    const int r = randomIntBetween(0, 255, random) & 0xFF;
    const int g = randomIntBetween(0, 255, random) & 0xFF;
    const int b = randomIntBetween(0, 255, random) & 0xFF;
    return qRgb(r, g, b);
}

QPointF rotateAboutCentre(QPointF point, QPointF centre, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    return { centre.x() + dx * c - dy * s, centre.y() + dx * s + dy * c };
}

// One frame of one line: move, turn at the edges, change colour, then record the trail. The entry
// recorded last therefore holds the position and colour the line has now.
void stepSaverLine(SaverLine &line, QSizeF size, qint64 tailLength, const std::vector<QRgb> &table,
    SaverRandom &random)
{
    // createSaverLines makes the velocities unit vectors, so speed is the distance an end travels
    // in a frame.
    line.endA += line.velocityA * line.speed;
    line.endB += line.velocityB * line.speed;
    // Tested on the new positions and not moved back inside: an end left outside by a
    // size change turns on every frame until it is back.
    auto bounce = [size](const QPointF &end, QPointF &velocity) {
        if (end.x() <= 0 || end.x() >= size.width()) {
            velocity.setX(-velocity.x());
        }
        if (end.y() <= 0 || end.y() >= size.height()) {
            velocity.setY(-velocity.y());
        }
    };
    bounce(line.endA, line.velocityA);
    bounce(line.endB, line.velocityB);

    if (!table.empty()) {
        const int length = static_cast<int>(table.size());
        if (!line.useRainbow) {
            line.colourCounter += 1;
            // The counter starts at the colorStep setting, so that sets the wait for the first new
            // target: from 10 it comes after 50 frames, later ones after 60.
            if (line.colourCounter >= newTargetEvery) {
                line.targetColour = LineColour::fromRgb(table[random.nextInt(length)]);
                line.colourCounter = 0;
            }
            LineColour &c = line.colour;
            const LineColour &t = line.targetColour;
            // Each frame closes 2% of the gap that is left, so about 30% of it remains after 60
            // frames, when the next target is picked. The colour glides and never jumps.
            c.a += (t.a - c.a) * blendFraction;
            c.r += (t.r - c.r) * blendFraction;
            c.g += (t.g - c.g) * blendFraction;
            c.b += (t.b - c.b) * blendFraction;
        } else if (line.colourTableLength > 0) {
            line.colourIndex = (line.colourIndex + 1) % line.colourTableLength;
            // The second remainder keeps the index inside the table passed in, even if its length
            // differs from the one the line was made with.
            line.colour = LineColour::fromRgb(table[line.colourIndex % length]);
        }
    }

    if (tailLength <= 0) {
        line.trail.clear();
        return;
    }
    line.trail.push_back({ line.endA, line.endB, line.colour.toRgb() });
    // A loop and not a single removal, as the permitted length may have dropped by more than one.
    while (static_cast<qint64>(line.trail.size()) > tailLength) {
        line.trail.pop_front();
    }
}

LinesSaver::LinesSaver(
    SaverTimers &timers, SaverRandom &random, LinesSettings settings, bool showSettingsButton)
    : Saver(timers, random)
    , m_settings(settings)
    , m_showSettingsButton(showSettingsButton)
{
}

LinesSaver::~LinesSaver()
{
    // The ticker's callback uses this object, so it must not outlive it.
    if (m_ticker) {
        timers().stop(m_ticker);
    }
    // The panel lies over the run, not in the saver's widget: it goes with the saver.
    if (m_panel) {
        m_panel->close();
    }
}

qint64 LinesSaver::effectiveLineCount() const
{
    return std::clamp<qint64>(m_settings.lineCount, 0, maxLines);
}

// All trails together stay within maxTrailEntries, so many lines mean shorter trails. Counting at
// least one line avoids a division by zero when there are none.
qint64 LinesSaver::effectiveTailLength() const
{
    const qint64 lines = std::max<qint64>(1, effectiveLineCount());
    return std::clamp<qint64>(
        m_settings.tailLength, 0, std::min(maxTailLength, maxTrailEntries / lines));
}

void LinesSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    // The table comes before the lines: createSaverLines takes its length and their first colours
    // from it.
    m_colourTable = buildLineColourTable(m_settings.useRainbowColors, random());
    m_canvasSize = size;
    m_comparedSize = size;
    createSaverLines(size);
}

void LinesSaver::afterFirstFrame()
{
    // A second call finds the ticker running and does not add another, which would double the
    // speed.
    if (!m_ticker) {
        m_ticker = timers().repeat(frameIntervalMs, [this] { frameStep(); });
    }
}

void LinesSaver::resize(QSizeF size)
{
    Saver::resize(size);
    if (size != m_canvasSize) {
        resetSaverLines(size);
    }
}

// Replaces all lines, so the trails start empty. The speeds are drawn for all lines first, then
// the rest line by line; another order would give a different picture from the same random
// numbers.
void LinesSaver::createSaverLines(QSizeF size)
{
    SaverRandom &rng = random();
    const qint64 count = effectiveLineCount();
    std::vector<double> speeds;
    speeds.reserve(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        speeds.push_back(
            m_settings.minSpeed + rng.nextDouble() * (m_settings.maxSpeed - m_settings.minSpeed));
    }
    const int length = static_cast<int>(m_colourTable.size());
    auto entry = [&](int index) {
        return length > 0 ? LineColour::fromRgb(m_colourTable[index]) : LineColour();
    };
    std::vector<SaverLine> lines;
    lines.reserve(speeds.size());
    for (const double speed : speeds) {
        SaverLine line;
        line.speed = speed;
        line.useRainbow = m_settings.useRainbowColors;
        line.colourCounter = m_settings.colorStep;
        line.colourTableLength = length;
        line.colourIndex = rng.nextInt(length);
        // Drawn into locals one at a time, because C++ leaves the order in which function
        // arguments are evaluated open.
        const double ax = rng.nextDouble() * size.width();
        const double ay = rng.nextDouble() * size.height();
        line.endA = QPointF(ax, ay);
        const double bx = rng.nextDouble() * size.width();
        const double by = rng.nextDouble() * size.height();
        line.endB = QPointF(bx, by);
        const double thetaA = rng.nextDouble() * 2 * std::numbers::pi;
        line.velocityA = QPointF(std::cos(thetaA), std::sin(thetaA));
        const double thetaB = rng.nextDouble() * 2 * std::numbers::pi;
        line.velocityB = QPointF(std::cos(thetaB), std::sin(thetaB));
        line.colour = entry(rng.nextInt(length));
        line.targetColour = entry(rng.nextInt(length));
        lines.push_back(std::move(line));
    }
    m_lines = std::move(lines);
    ++m_revision;
}

void LinesSaver::resetSaverLines(QSizeF size)
{
    m_canvasSize = size;
    createSaverLines(size);
}

void LinesSaver::frameStep()
{
    // The angle grows also while rotation is off, so switching it on continues from here.
    m_rotationAngle += m_settings.rotationSpeed;
    const qint64 tail = effectiveTailLength();
    for (SaverLine &line : m_lines) {
        stepSaverLine(line, m_canvasSize, tail, m_colourTable, random());
    }
    // Makes paint draw afresh, where it would otherwise copy the layer of the last frame.
    ++m_revision;
    requestRepaint();
}

// Applies new settings while running and restarts the lines only where it must: for a change of
// count, speed, colour or size. Mirror, kaleidoscope and rotation are read in paint and need just
// the higher revision. The caller asks for the repaint.
void LinesSaver::setSettings(const LinesSettings &settings)
{
    ++m_revision;
    const LinesSettings old = m_settings;
    m_settings = settings;
    const QSizeF general = size();
    bool sizeChanged = false;
    // Compared with the size seen at setUp or at the last call here, so a resize in between also
    // leads to fresh lines.
    if (general != m_comparedSize) {
        m_comparedSize = general;
        sizeChanged = true;
    }
    const bool coloursChanged = old.useRainbowColors != settings.useRainbowColors
        || old.minRed != settings.minRed || old.maxRed != settings.maxRed
        || old.minGreen != settings.minGreen || old.maxGreen != settings.maxGreen
        || old.minBlue != settings.minBlue || old.maxBlue != settings.maxBlue;
    if (coloursChanged) {
        m_colourTable = buildLineColourTable(settings.useRainbowColors, random());
    }
    if (old.lineCount != settings.lineCount || old.minSpeed != settings.minSpeed
        || old.maxSpeed != settings.maxSpeed || sizeChanged || coloursChanged) {
        resetSaverLines(general);
    }
    if (old.tailLength != settings.tailLength) {
        const auto tail = static_cast<size_t>(effectiveTailLength());
        for (SaverLine &line : m_lines) {
            // A shorter tail drops its oldest entries at once; a longer one fills up by an entry a
            // frame.
            while (line.trail.size() > tail) {
                line.trail.pop_front();
            }
        }
    }
}

void LinesSaver::paint(QPainter &painter, QSizeF size)
{
    // The lines must fit the area and the count being painted. Making them again raises the
    // revision, which also rules out the stored layer below.
    if (size != m_canvasSize || static_cast<qint64>(m_lines.size()) != effectiveLineCount()) {
        m_canvasSize = size;
        createSaverLines(size);
    }
    const std::optional<qreal> devicePixels = pixelForPixelRatio(painter);
    // A repaint of part of the area between two frames (the song information moving over the
    // saver) copies the frame's picture.
    if (devicePixels && m_layerRevision == m_revision && m_layerSize == size
        && m_layer.devicePixelRatio() == *devicePixels) {
        paintSaverPicture(painter, QPointF(0, 0), m_layer);
        return;
    }
    const double w = size.width();
    const double h = size.height();
    const double angle = m_settings.enableRotation ? m_rotationAngle : 0.0;

    const MirroredLines mirrored(size, m_settings.useQuadrantMirror, m_settings.useKaleidoscope,
        std::clamp<qint64>(m_settings.kaleidoscopeSegments, 0, maxKaleidoscopeSegments));
    // The current segments are always drawn; the trails share what is left of the budget,
    // each line drawing at most perLine of its entries, evenly spread, the newest always.
    const qint64 current = static_cast<qint64>(m_lines.size()) * mirrored.copies();
    // With a budget of 10,000, say, and 20 lines of 5 copies, the current segments take 100
    // strokes and each line may draw 9,900 / 100 = 99 trail entries.
    const qint64 perLine
        = current > 0 ? std::max<qint64>(0, maxStrokesPerFrame - current) / current : 0;

    LineStrokes &strokes = m_strokes;
    strokes.clear();
    for (const SaverLine &line : m_lines) {
        const auto n = static_cast<qint64>(line.trail.size());
        // Rounded up, so that the limit holds: 250 entries at 99 a line give a stride of 3. The
        // loop starts at 249 % 3 = 0 and takes 84 entries, ending on 249, the newest. A stride of
        // 0, from an empty trail or a spent budget, skips the loop.
        const qint64 stride = perLine > 0 ? (n + perLine - 1) / perLine : 0;
        // Oldest first: the oldest entry fully transparent, the newest almost opaque.
        for (qint64 i = stride > 0 ? (n - 1) % stride : n; i < n; i += stride) {
            const TrailEntry &entry = line.trail[static_cast<size_t>(i)];
            // Grows with the entry's place in the whole trail, not among those drawn, so skipping
            // entries does not change the fade. Entry 249 of 250 gets 253.
            const int alpha = static_cast<int>(i * 255 / n);
            strokes.setColour(
                qRgba(qRed(entry.colour), qGreen(entry.colour), qBlue(entry.colour), alpha));
            mirrored.draw(strokes, entry.a, entry.b);
        }
        // Drawn after the trail, so the solid segment lies on top of its own newest entry.
        strokes.setColour(line.colour.toRgb());
        mirrored.draw(strokes, line.endA, line.endB);
    }

    // The whole picture turns about the centre of the area.
    if (angle != 0.0) {
        QTransform turn;
        // The calls act on a point in reverse order: the centre moves to the origin, the picture
        // turns, and the centre moves back.
        turn.translate(w / 2, h / 2);
        turn.rotate(angle * 180.0 / std::numbers::pi);
        turn.translate(-w / 2, -h / 2);
        strokes.setTurn(turn);
    }
    if (!devicePixels) {
        painter.save();
        // Turned strokes reach past the area, and the clip keeps them from painting over what
        // surrounds it.
        painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
        painter.fillRect(QRectF(0, 0, w, h), Qt::black);
        strokes.draw(painter);
        painter.restore();
        return;
    }
    // Drawn on black a band of rows at a time (thousands of strokes: the bands side by side
    // on the thread pool). Where a stroke is one device pixel wide, our own rasteriser lays
    // its pixels down as the painter would, at a fraction of its cost; at a higher pixel
    // ratio the pen is wider and each band gets a painter of its own. A frame repainted
    // whole goes straight into the painter's pixels; otherwise into a layer, which then goes
    // onto the area and stays for the repaints until the next frame.
    const qreal ratio = *devicePixels;
    // Rounded up so that a fraction of a pixel at the edge is still covered: 301 wide at 1.25 is
    // 376.25 and takes 377.
    const QSize pixels(
        static_cast<int>(std::ceil(w * ratio)), static_cast<int>(std::ceil(h * ratio)));
    const bool hairlines = ratio == 1.0;
    const QRect area(QPoint(0, 0), pixels);
    const std::optional<ComposeTarget> target = hairlines ? composeTarget(painter) : std::nullopt;
    // Writing into the image bypasses the painter's clip, so this needs the whole area to lie
    // inside the image and no part of it to be clipped away.
    const bool direct = target && target->image->rect().contains(area.translated(target->at))
        && (!painter.hasClipping() || QRegion(area).subtracted(painter.clipRegion()).isEmpty());
    if (!direct) {
        if (m_layer.size() != pixels) {
            m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        if (m_layer.isNull()) {
            return;
        }
        m_layer.setDevicePixelRatio(ratio);
    }
    if (hairlines) {
        m_hairlines.clear(area);
        strokes.addTo(m_hairlines, ratio);
    }
    // Fetched once before the bands start, because a non-const bits or scanLine call can detach
    // the image. The factor 4 is the bytes in a pixel.
    uchar *bits
        = direct ? target->image->scanLine(target->at.y()) + 4 * target->at.x() : m_layer.bits();
    const qsizetype bytesPerLine = direct ? target->image->bytesPerLine() : m_layer.bytesPerLine();
    const int bandCount = std::max(1, 2 * QThreadPool::globalInstance()->maxThreadCount());
    // Rounded up so that the bands reach the last row: 1080 rows in 16 bands make 68 each, and the
    // last band gets the remaining 60.
    const int bandRows = (pixels.height() + bandCount - 1) / bandCount;
    std::vector<int> bands(static_cast<size_t>(bandCount));
    std::iota(bands.begin(), bands.end(), 0);
    constexpr int bandMargin = 16;
    if (!hairlines) {
        // Sized before the workers run; growing the vector inside a band would move pictures that
        // others are drawing on.
        m_bandPictures.resize(static_cast<size_t>(bandCount));
    }
    // Bands may run at the same time, so each keeps to its own rows of the target and its own
    // entry in m_bandPictures.
    const auto drawBand = [&](int band) {
        const int top = band * bandRows;
        const int rows = std::min(bandRows, pixels.height() - top);
        // With few rows the later bands have none left: 20 rows in 16 bands are used up after ten
        // bands of 2.
        if (rows <= 0) {
            return;
        }
        uchar *first = bits + bytesPerLine * top;
        fillOpaqueBlack(first, bytesPerLine, rows, pixels.width());
        if (hairlines) {
            m_hairlines.draw(first, bytesPerLine, top, rows);
            return;
        }
        // The painter clips each stroke to its device before it smooths it: drawn on a band
        // of its own rows alone, a stroke along the band's edge would come out otherwise
        // than on the whole layer. A margin of rows above and below keeps such edges away.
        const int above = std::min(top, bandMargin);
        const int below = std::min(bandMargin, pixels.height() - top - rows);
        QImage &part = m_bandPictures[static_cast<size_t>(band)];
        const QSize partSize(pixels.width(), rows + above + below);
        if (part.size() != partSize) {
            part = QImage(partSize, QImage::Format_ARGB32_Premultiplied);
        }
        if (part.isNull()) {
            return;
        }
        part.fill(Qt::black);
        part.setDevicePixelRatio(ratio);
        {
            QPainter p(&part);
            // Shifts the picture so that the band's first margin row lands on row 0 of part. The
            // division turns device rows into the painter's logical units.
            p.translate(0, -(top - above) / ratio);
            p.setClipRect(QRectF(0, 0, w, h));
            strokes.draw(p);
        }
        const qsizetype rowBytes = std::min<qsizetype>(4 * pixels.width(), part.bytesPerLine());
        for (int row = 0; row < rows; ++row) {
            // Skips the margin rows above, so only the band's own rows reach the target.
            std::memcpy(first + bytesPerLine * row, part.constScanLine(row + above),
                static_cast<size_t>(rowBytes));
        }
    };
    // A few hundred strokes take less than waking the pool would.
    if (strokes.count() >= strokesWorthWorkers) {
        // Returns only when every band is done, which keeps the locals that drawBand captured by
        // reference alive long enough.
        QtConcurrent::blockingMap(bands, drawBand);
    } else {
        std::for_each(bands.begin(), bands.end(), drawBand);
    }
    // The layer was not touched, so its recorded revision stays old and a later partial repaint
    // will not copy it.
    if (direct) {
        return;
    }
    m_layerRevision = m_revision;
    m_layerSize = size;
    paintSaverPicture(painter, QPointF(0, 0), m_layer);
}

void LinesSaver::addControls(QWidget *host)
{
    if (!m_showSettingsButton || !host) {
        return;
    }
    auto *button = new LinesSettingsButton(host);
    QPointer<QWidget> hostWidget(host);
    // With this as the context, the connection ends with the saver; the guarded pointer covers a
    // host that goes first.
    connect(button, &LinesSettingsButton::clicked, this, [this, hostWidget] {
        if (hostWidget) {
            openSettingsPanel(hostWidget);
        }
    });
}

void LinesSaver::openSettingsPanel(QWidget *host)
{
    QPointer<LinesSaver> self(this);
    if (m_panel) {
        return; // open already
    }
    // The callback may be called after the saver has gone, and then does nothing. m_panel is kept
    // so that a second click opens no second panel and the destructor can close it.
    m_panel = openLinesSettingsPanel(host, m_settings, [self](const LinesSettings &applied) {
        if (self) {
            self->setSettings(applied);
            self->requestRepaint();
        }
    });
}

// The settings are read from the globals at this call; later changes reach the saver through
// setSettings.
std::unique_ptr<Saver> makeLinesSaver(SaverTimers &timers, SaverRandom &random)
{
    return std::make_unique<LinesSaver>(
        timers, random, linesSettingsFromGlobals(), linesShowSettingsButton);
}
