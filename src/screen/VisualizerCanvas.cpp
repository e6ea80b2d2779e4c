#include "screen/VisualizerCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include "screen/VisualizerPainters.h"

namespace {
// Antialiased edges reach a little past the painters' rectangles.
constexpr int edgeMargin = 2;

QRectF hull(const QRectF &a, const QRectF &b)
{
    if (a.isEmpty()) {
        return b;
    }
    if (b.isEmpty()) {
        return a;
    }
    return a.united(b);
}
} // namespace

VisualizerCanvas::VisualizerCanvas(AudioController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] { repaintNewest(); });
    m_subscription = m_controller.frames().subscribe(
        [this](const VisualizationFrame &frame) { onFrame(frame); });
}

VisualizerCanvas::~VisualizerCanvas() = default;

void VisualizerCanvas::setPaintOpacity(double opacity)
{
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    if (m_opacity >= 1.0) {
        m_layer = QImage();
    }
    update();
}

void VisualizerCanvas::onFrame(const VisualizationFrame &frame)
{
    m_newest = frame;
    requestRepaint();
}

// A repaint already asked for shows the newest frame when its turn comes; otherwise one
// is asked for now, or when a display frame has passed since the last one.
void VisualizerCanvas::requestRepaint()
{
    const qint64 waited = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : repaintIntervalMs;
    // A window that is not exposed holds its repaints back; ask again after a while.
    if (m_repaintPending && waited > 250) {
        m_repaintPending = false;
    }
    if (m_repaintPending || m_repaintTimer.isActive()) {
        return;
    }
    if (waited >= repaintIntervalMs) {
        repaintNewest();
    } else {
        m_repaintTimer.start(int(repaintIntervalMs - waited));
    }
}

// Takes the newest frame as the one to show and marks what the old and the new picture
// cover: only that is painted again (and the parent's background beneath it).
void VisualizerCanvas::repaintNewest()
{
    if (!m_newest) {
        return;
    }
    m_shown = std::move(m_newest);
    m_newest.reset();
    if (!isVisible()) {
        return;
    }
    const QSizeF area(size());
    const VisualizerMode mode = m_controller.mode();
    const auto painter = painterForMode(mode, *m_shown);
    const std::vector<QRectF> next = painter->paintedRects(area);
    m_repaintPending = true;
    if (area != m_paintedSize || next.size() != m_paintedRects.size()) {
        update();
        return;
    }
    // Insets apply only between two pictures of the same painter.
    const auto insets = mode == m_paintedMode ? painter->stableInsets() : std::nullopt;
    QRegion dirty;
    const auto add = [&dirty](const QRectF &r) {
        if (!r.isEmpty()) {
            dirty += r.toAlignedRect().adjusted(-edgeMargin, -edgeMargin, edgeMargin, edgeMargin);
        }
    };
    for (std::size_t i = 0; i < next.size(); ++i) {
        const QRectF &before = m_paintedRects[i];
        const QRectF &after = next[i];
        const QRectF both = hull(before, after);
        const QRectF same = before.intersected(after).adjusted(
            0, insets ? insets->top : 0, 0, insets ? -insets->bottom : 0);
        if (!insets || before.isEmpty() || after.isEmpty() || same.height() <= 0) {
            add(both);
            continue;
        }
        add(QRectF(QPointF(both.left(), both.top()), QPointF(both.right(), same.top())));
        add(QRectF(QPointF(both.left(), same.bottom()), QPointF(both.right(), both.bottom())));
    }
    if (dirty.isEmpty()) {
        m_repaintPending = false; // nothing was on screen and nothing will be
        return;
    }
    update(dirty);
}

void VisualizerCanvas::paintThroughLayer(const VisualizerPainter &painter, const QRegion &region)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_layer.size() != pixels || m_layer.devicePixelRatio() != ratio) {
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
        m_layer.fill(Qt::transparent);
    }
    {
        // Only what is repainted is painted again; the rest of the layer stays as it was.
        QPainter layer(&m_layer);
        layer.setClipRegion(region);
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        layer.fillRect(rect(), Qt::transparent);
        layer.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.paint(layer, QSizeF(size()));
    }
    QPainter canvas(this);
    canvas.setOpacity(m_opacity);
    canvas.drawImage(QPointF(0, 0), m_layer);
}

void VisualizerCanvas::paintEvent(QPaintEvent *event)
{
    m_repaintPending = false;
    m_sinceRepaint.start();
    if (!m_shown) {
        return;
    }
    const QSizeF area(size());
    m_paintedMode = m_controller.mode();
    const auto painter = painterForMode(m_paintedMode, *m_shown);
    if (m_opacity >= 1.0) {
        QPainter canvas(this);
        painter->paint(canvas, area);
    } else if (m_opacity > 0.0) {
        paintThroughLayer(*painter, event->region());
    }
    m_paintedRects = painter->paintedRects(area);
    m_paintedSize = area;
    ++m_paintCount;
}
