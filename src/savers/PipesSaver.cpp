#include "savers/PipesSaver.h"

#include <cmath>
#include <optional>

#include <QPainter>
#include <QPainterPath>

#include "savers/BoxCoverage.h"
#include "savers/ComposedPaint.h"

namespace {

constexpr qreal jointRadius = 4;
constexpr qreal shineOffset = 2;
constexpr qreal shineWidth = 2;
// The painter's default: a miter reaches at most this many pen widths from the joint.
constexpr qreal miterLimit = 2;

QRgb jointColour() { return qRgba(255, 255, 255, 0x3D); }
QRgb shineColour() { return qRgba(255, 255, 255, 51); }

// Whether the pipe changes direction at its point i. The points are a fractional start plus
// steps of 20, so two steps the same way can differ in their last bits: the directions are
// compared, not the steps.
bool turnsAt(const QList<QPointF> &points, qsizetype i)
{
    const QPointF in = points[i] - points[i - 1];
    const QPointF out = points[i + 1] - points[i];
    const qreal lengths = std::hypot(in.x(), in.y()) * std::hypot(out.x(), out.y());
    const qreal dot = in.x() * out.x() + in.y() * out.y();
    return dot < lengths * (1 - 1e-9);
}

// One box of a pipe, with the sides that end round.
struct Part
{
    QRectF box;
    int roundEnds = BoxCoverage::NoRoundEnd;

    QRect pixels() const
    {
        const qreal across = box.height() / 2;
        const qreal along = box.width() / 2;
        const QMarginsF ends((roundEnds & BoxCoverage::RoundLeft) ? across : 0,
            (roundEnds & BoxCoverage::RoundTop) ? along : 0,
            (roundEnds & BoxCoverage::RoundRight) ? across : 0,
            (roundEnds & BoxCoverage::RoundBottom) ? along : 0);
        return box.marginsAdded(ends).toAlignedRect();
    }
};

// The unit step from a to b, when it runs along an axis.
QPointF axisUnit(QPointF a, QPointF b)
{
    const QPointF d = b - a;
    if (d.y() == 0 && d.x() != 0) {
        return QPointF(d.x() > 0 ? 1 : -1, 0);
    }
    if (d.x() == 0 && d.y() != 0) {
        return QPointF(0, d.y() > 0 ? 1 : -1);
    }
    return QPointF();
}

// The box from a to b, `across` on either side of the line; `beforeA` and `pastB` more along it
// before a and after b, and round where asked.
Part segmentBox(
    QPointF a, QPointF b, qreal across, qreal beforeA, qreal pastB, bool roundA, bool roundB)
{
    const QPointF u = axisUnit(a, b);
    const QPointF start = a - u * beforeA;
    const QPointF end = b + u * pastB;
    const QPointF side(std::abs(u.y()) * across, std::abs(u.x()) * across);
    Part part;
    part.box = QRectF(start - side, end + side).normalized();
    const auto endAt = [](QPointF direction) {
        if (direction.x() > 0) {
            return BoxCoverage::RoundRight;
        }
        if (direction.x() < 0) {
            return BoxCoverage::RoundLeft;
        }
        return direction.y() > 0 ? BoxCoverage::RoundBottom : BoxCoverage::RoundTop;
    };
    part.roundEnds = (roundA ? endAt(-u) : 0) | (roundB ? endAt(u) : 0);
    return part;
}

// The pipe's body as the stroker outlines it with mitred joins and round caps, when every
// segment runs along an axis: each segment's box, grown by half the width on every side but
// a capped end (there, a half disc). A right angle's miter is the corner the grown boxes
// share; where the pipe turns back on itself the miter is cut at its limit, a box the
// pipe's breadth running on past the joint by the limit's length.
std::vector<Part> bodyParts(const PipesSaver::Pipe &pipe, bool closed)
{
    const QList<QPointF> &points = pipe.points;
    const qreal half = pipe.width / 2;
    std::vector<Part> parts;
    const qsizetype last = points.size() - 1;
    for (qsizetype i = 1; i <= last; ++i) {
        const bool capA = i == 1 && !closed;
        const bool capB = i == last && !closed;
        parts.push_back(segmentBox(
            points[i - 1], points[i], half, capA ? 0 : half, capB ? 0 : half, capA, capB));
    }
    const auto reversal = [&](qsizetype in, qsizetype out) {
        const QPointF u = axisUnit(points[in - 1], points[in]);
        if (u == -axisUnit(points[out - 1], points[out])) {
            const QPointF at = points[in];
            parts.push_back(
                segmentBox(at, at + u * pipe.width * miterLimit, half, 0, 0, false, false));
        }
    };
    for (qsizetype i = 1; i < last; ++i) {
        reversal(i, i + 1);
    }
    if (closed) {
        reversal(last, 1);
    }
    return parts;
}

} // namespace

void PipesSaver::afterFirstFrame()
{
    createPipes();
    timers().repeat(frameIntervalMs, [this] { stepPipes(); });
}

QPoint PipesSaver::cellKey(QPointF point)
{
    // std::lround rounds halves away from zero.
    return QPoint(
        static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y())));
}

PipesSaver::Pipe PipesSaver::initPipe(QColor color, QSizeF size, QPointF start)
{
    Pipe pipe;
    pipe.color = color;
    pipe.size = size;
    pipe.points = { start };
    pipe.head = start;
    pipe.width = random().nextDouble() * 17 + 3;
    pipe.turnInterval = random().nextInt(50) + 5;
    return pipe;
}

PipesSaver::Pipe PipesSaver::newRandomPipe()
{
    const qreal x = random().nextDouble() * size().width();
    const qreal y = random().nextDouble() * size().height();
    const qreal hue = random().nextDouble() * 360;
    return initPipe(QColor::fromHsvF(hue / 360, 1, 1), size(), QPointF(x, y));
}

void PipesSaver::createPipes()
{
    for (int i = 0; i < pipeCount; ++i) {
        pipes.append(newRandomPipe());
    }
    m_layerWhole = true;
    m_stepped = pipes;
    requestRepaint();
}

QRectF PipesSaver::segmentArea(const Pipe &pipe, QPointF from, QPointF to)
{
    // Along the line, the farthest a segment draws past its ends is the miter cut at its limit
    // where the pipe turns back on itself (twice the width); a round cap, a miter, a dot and
    // the shine (shifted along the line, with its own caps) reach less. Across it, the body,
    // a cap or a miter reach half the width, a dot its radius. A pixel more for the
    // antialiased edges.
    const qreal along = std::max({ pipe.width * miterLimit, pipe.width / 2, jointRadius,
                            shineOffset + shineWidth / 2 })
        + 1;
    const qreal across = std::max({ pipe.width / 2, jointRadius, shineWidth / 2 }) + 1;
    const QRectF line = QRectF(from, to).normalized();
    if (from.y() == to.y()) {
        return line.adjusted(-along, -across, along, across);
    }
    if (from.x() == to.x()) {
        return line.adjusted(-across, -along, across, along);
    }
    return line.adjusted(-along, -along, along, along);
}

QRectF PipesSaver::pipeArea(const Pipe &pipe)
{
    if (pipe.points.isEmpty()) {
        return QRectF();
    }
    // By hand: a rectangle of no size is left out of a union, so the points' own would
    // give only the first point's.
    QPointF low = pipe.points.first();
    QPointF high = low;
    for (const QPointF &point : pipe.points) {
        low = QPointF(std::min(low.x(), point.x()), std::min(low.y(), point.y()));
        high = QPointF(std::max(high.x(), point.x()), std::max(high.y(), point.y()));
    }
    return segmentArea(pipe, low, high);
}

void PipesSaver::stepPipes()
{
    // A pipe that moves on changes at its head and at its tail; a new one, all of it and all
    // of the one it replaces.
    const auto repaint = [this](const QRectF &part) {
        if (!part.isEmpty()) {
            m_layerDirty += part.toAlignedRect();
            requestRepaint(part);
        }
    };
    // Steps from pipes that someone else set (a test) leave the layer behind altogether.
    if (!samePipes(pipes, m_stepped)) {
        m_layerWhole = true;
    }
    for (const Pipe &pipe : std::as_const(pipes)) {
        if (pipe.points.size() >= 2) {
            repaint(segmentArea(pipe, pipe.points[0], pipe.points[1]));
        }
    }
    QList<Pipe> next;
    next.reserve(pipes.size());
    for (Pipe &pipe : pipes) {
        stepPipe(pipe, pipes);
        pipe.outsideCount = isPipeOutside(pipe) ? pipe.outsideCount + 1 : 0;
        if (pipe.outsideCount <= maxOutsideSteps) {
            next.append(pipe);
            const qsizetype n = pipe.points.size();
            if (n >= 2) {
                repaint(segmentArea(pipe, pipe.points[n - 2], pipe.points[n - 1]));
                repaint(segmentArea(pipe, pipe.points[0], pipe.points[1]));
            }
        } else {
            repaint(pipeArea(pipe));
            next.append(newRandomPipe());
            repaint(pipeArea(next.last()));
        }
    }
    pipes = std::move(next);
    m_stepped = pipes;
}

bool PipesSaver::samePipes(const QList<Pipe> &a, const QList<Pipe> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Pipe &p, const Pipe &q) {
        return p.points == q.points && p.color == q.color && p.width == q.width;
    });
}

bool PipesSaver::isPipeOutside(const Pipe &pipe)
{
    return pipe.head.x() < 0 || pipe.head.x() > pipe.size.width() || pipe.head.y() < 0
        || pipe.head.y() > pipe.size.height();
}

void PipesSaver::stepPipe(Pipe &pipe, const QList<Pipe> &all)
{
    pipe.stepsSinceTurn += 1;
    const QPoint d = pipe.direction;
    // Straight on, the quarter turn clockwise on screen, the quarter turn anticlockwise.
    QList<QPoint> candidates = { d, QPoint(-d.y(), d.x()), QPoint(d.y(), -d.x()) };
    if (pipe.recentDirections.size() == 3) {
        pipe.recentDirections.removeFirst();
    }
    pipe.recentDirections.append(d);
    const bool runningStraight
        = std::all_of(pipe.recentDirections.begin(), pipe.recentDirections.end(),
            [&](const QPoint &p) { return p == pipe.recentDirections.first(); });
    if (runningStraight) {
        random().shuffle(candidates);
    }
    if (pipe.stepsSinceTurn >= pipe.turnInterval) {
        random().shuffle(candidates);
        pipe.stepsSinceTurn = 0;
    }
    const qreal width = pipe.size.width();
    const qreal height = pipe.size.height();
    QPoint chosen = d;
    for (QPoint c : std::as_const(candidates)) {
        qreal nextX = pipe.head.x() + c.x() * stepLength;
        if (nextX < 0 || nextX > width) {
            c.setX(-c.x());
            nextX = pipe.head.x() + c.x() * stepLength;
        }
        qreal nextY = pipe.head.y() + c.y() * stepLength;
        if (nextY < 0 || nextY > height) {
            c.setY(-c.y());
            nextX = pipe.head.x() + c.x() * stepLength;
            nextY = pipe.head.y() + c.y() * stepLength;
        }
        const QPoint key = cellKey(QPointF(nextX, nextY));
        const bool taken = std::any_of(all.begin(), all.end(),
            [&](const Pipe &other) { return other.visitedCells.contains(key); });
        if (!taken && !pipe.visitedCells.contains(key)) {
            chosen = c;
            break;
        }
    }
    pipe.direction = chosen;
    pipe.head += QPointF(chosen) * stepLength;
    pipe.points.append(pipe.head);
    pipe.visitedCells.insert(cellKey(pipe.head));
    if (pipe.points.size() > maxPoints) {
        pipe.visitedCells.remove(cellKey(pipe.points.first()));
        pipe.points.removeFirst();
    }
}

void PipesSaver::paint(QPainter &painter, QSizeF size)
{
    // The pipes are kept drawn in a picture of their own, and only what changed (the heads
    // and tails of the step) is drawn again in it; every repaint copies from it. Drawn
    // straight at every repaint, the pipes would be stroked again wherever the song
    // information moves over them, a few hundred segments a frame.
    const QSize pixels = size.toSize();
    if (m_layer.size() != pixels) {
        m_layer = QImage(pixels, QImage::Format_RGB32);
        m_layerWhole = true;
    }
    if (m_layer.isNull()) {
        return;
    }
    if (!samePipes(pipes, m_stepped)) {
        m_layerWhole = true; // set by someone else (a test)
        m_stepped = pipes;
    }
    if (m_layerWhole || !m_layerDirty.isEmpty()) {
        QPainter layer(&m_layer);
        if (!m_layerWhole) {
            layer.setClipRegion(m_layerDirty);
        }
        layer.fillRect(m_layer.rect(), Qt::black);
        paintStrokes(layer);
        m_layerWhole = false;
        m_layerDirty = QRegion();
    }
    paintSaverPicture(painter, QPointF(0, 0), m_layer);
}

void PipesSaver::paintStrokes(QPainter &painter) const
{
    const std::optional<ComposeTarget> target = composeTarget(painter);
    const bool boxes = std::all_of(pipes.begin(), pipes.end(), [](const Pipe &pipe) {
        for (qsizetype i = 1; i < pipe.points.size(); ++i) {
            if (axisUnit(pipe.points[i - 1], pipe.points[i]).isNull()) {
                return false;
            }
        }
        return true;
    });
    if (!target || !boxes
        || (target->image->format() != QImage::Format_RGB32
            && target->image->format() != QImage::Format_ARGB32_Premultiplied)) {
        strokeWithPainter(painter);
        return;
    }
    const QRect device = target->image->rect();
    const QRegion region = painter.hasClipping()
        ? painter.clipRegion().translated(target->at) & device
        : QRegion(device);
    composeStrokes(*target->image, region, target->at);
}

void PipesSaver::composeStrokes(QImage &image, const QRegion &region, QPoint at) const
{
    // The stroker's cost is in its round caps and joins, made of curves, and in outlining
    // every segment the repaint reaches, every frame; here a pipe is the boxes it is made of.
    // Each pipe is one shape, blended once, and so are each dot and each shine line, in the
    // painter's order: the body, its dots, its shine, then the next pipe.
    if (region.isEmpty()) {
        return;
    }
    uchar *bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const QPointF offset(at);
    BoxCoverage mask;
    std::vector<Part> parts;
    std::vector<QRect> partPixels;
    std::vector<size_t> nearby;
    std::vector<size_t> reaching;

    // One shape, its parts in device pixels: the pixels each reaches, within the region. A
    // frame's region is a few dozen rectangles and a pipe a hundred boxes, so what meets what is
    // worked out inline.
    const auto meets = [](const QRect &a, const QRect &b) {
        return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom()
            && b.top() <= a.bottom();
    };
    const auto join = [](const QRect &a, const QRect &b) {
        return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
            QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
    };
    const QRect bounds = region.boundingRect();
    const auto draw = [&](QRgb colour) {
        // The parts that reach the region's bounds, and the pixels all of them reach.
        partPixels.assign(parts.size(), QRect());
        nearby.clear();
        QRect reach;
        for (size_t i = 0; i < parts.size(); ++i) {
            partPixels[i] = parts[i].pixels();
            if (meets(partPixels[i], bounds)) {
                nearby.push_back(i);
                reach = reach.isNull() ? partPixels[i] : join(reach, partPixels[i]);
            }
        }
        if (nearby.empty()) {
            return;
        }
        for (const QRect &rect : region) {
            if (!meets(reach, rect)) {
                continue;
            }
            int left = rect.right() + 1;
            int top = rect.bottom() + 1;
            int right = rect.left() - 1;
            int bottom = rect.top() - 1;
            reaching.clear();
            for (const size_t i : nearby) {
                const QRect &pixels = partPixels[i];
                if (meets(pixels, rect)) {
                    reaching.push_back(i);
                    left = std::min(left, pixels.left());
                    top = std::min(top, pixels.top());
                    right = std::max(right, pixels.right());
                    bottom = std::max(bottom, pixels.bottom());
                }
            }
            if (reaching.empty()) {
                continue;
            }
            mask.reset(QRect(QPoint(std::max(left, rect.left()), std::max(top, rect.top())),
                QPoint(std::min(right, rect.right()), std::min(bottom, rect.bottom()))));
            for (const size_t i : reaching) {
                mask.addBox(parts[i].box, parts[i].roundEnds);
            }
            for (size_t i = 0; i < reaching.size(); ++i) {
                for (size_t j = i + 1; j < reaching.size(); ++j) {
                    if (meets(partPixels[reaching[i]], partPixels[reaching[j]])) {
                        mask.addOverlap(parts[reaching[i]].box, parts[reaching[j]].box);
                    }
                }
            }
            mask.blend(bits, bytesPerLine, colour);
        }
    };

    for (const Pipe &pipe : pipes) {
        const QList<QPointF> &points = pipe.points;
        if (points.size() < 2) {
            continue;
        }
        const bool closed = points.size() > 2 && points.first() == points.last();
        parts = bodyParts(pipe, closed);
        for (Part &part : parts) {
            part.box.translate(offset);
        }
        draw(qPremultiply(pipe.color.rgba()));

        for (qsizetype i = 1; i + 1 < points.size(); ++i) {
            if (!turnsAt(points, i)) {
                continue;
            }
            const QPointF centre = points[i] + offset;
            const QRect pixels = QRectF(centre - QPointF(jointRadius, jointRadius),
                QSizeF(jointRadius * 2, jointRadius * 2))
                                     .toAlignedRect();
            for (const QRect &rect : region) {
                if (const QRect area = pixels & rect; !area.isEmpty()) {
                    mask.reset(area);
                    mask.addDisc(centre, jointRadius);
                    mask.blend(bits, bytesPerLine, qPremultiply(jointColour()));
                }
            }
        }

        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF a = points[i - 1] + offset;
            const QPointF b = points[i] + offset;
            const QPointF u = axisUnit(a, b);
            parts = { segmentBox(
                a + u * shineOffset, b + u * shineOffset, shineWidth / 2, 0, 0, true, true) };
            draw(qPremultiply(shineColour()));
        }
    }
}

void PipesSaver::strokeWithPainter(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor jointColor = QColor::fromRgba(jointColour());
    const QPen shinePen(QColor::fromRgba(shineColour()), shineWidth, Qt::SolidLine, Qt::RoundCap);
    // Only the segments this paint reaches: where a run of them is cut, its ends and their
    // caps lie outside what is repainted, so the pixels inside come out as for the whole pipe.
    const PaintReach reach(painter);
    for (const Pipe &pipe : std::as_const(pipes)) {
        const QList<QPointF> &points = pipe.points;
        if (points.size() < 2) {
            continue;
        }
        // A pipe whose head has come back to its tail is stroked as a closed path, joined
        // there instead of capped: it is drawn whole.
        const bool closed = points.size() > 2 && points.first() == points.last();
        std::vector<char> reached(static_cast<size_t>(points.size()), 0);
        QPainterPath body;
        bool running = false;
        for (int i = 1; i < points.size(); ++i) {
            reached[static_cast<size_t>(i)]
                = closed || reach.reaches(segmentArea(pipe, points[i - 1], points[i]));
            if (!reached[static_cast<size_t>(i)]) {
                running = false;
                continue;
            }
            if (!running) {
                body.moveTo(points[i - 1]);
                running = true;
            }
            body.lineTo(points[i]);
        }
        if (body.isEmpty()) {
            continue;
        }
        painter.strokePath(
            body, QPen(pipe.color, pipe.width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));

        painter.setPen(Qt::NoPen);
        painter.setBrush(jointColor);
        for (int i = 1; i + 1 < points.size(); ++i) {
            if (turnsAt(points, i) && reached[static_cast<size_t>(i)]) {
                painter.drawEllipse(points[i], jointRadius, jointRadius);
            }
        }

        painter.setPen(shinePen);
        for (int i = 1; i < points.size(); ++i) {
            if (!reached[static_cast<size_t>(i)]) {
                continue;
            }
            const QPointF step = points[i] - points[i - 1];
            const qreal length = std::hypot(step.x(), step.y());
            const QPointF unit = length > 0 ? step / length : QPointF();
            painter.drawLine(points[i - 1] + unit * shineOffset, points[i] + unit * shineOffset);
        }
    }
    painter.restore();
}
