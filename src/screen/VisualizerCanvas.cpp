#include "screen/VisualizerCanvas.h"

#include <QPainter>

#include "screen/VisualizerPainters.h"

VisualizerCanvas::VisualizerCanvas(AudioController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, [this] {
        m_repaintPending = true;
        update();
    });
    m_subscription = m_controller.frames().subscribe([this](const VisualizationFrame &frame) {
        onFrame(frame);
    });
}

VisualizerCanvas::~VisualizerCanvas()
{
    m_controller.frames().unsubscribe(m_subscription);
}

void VisualizerCanvas::onFrame(const VisualizationFrame &frame)
{
    m_frame = frame;
    requestRepaint();
}

// A repaint already asked for will show the newest frame; otherwise one is asked for
// now, or when a display frame has passed since the last one.
void VisualizerCanvas::requestRepaint()
{
    const qint64 waited = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : repaintIntervalMs;
    // A window that is not exposed holds its repaints back; ask again after a while.
    if (m_repaintPending && waited > 250) {
        m_repaintPending = false;
    }
    if (m_repaintPending || m_repaintTimer.isActive() || !isVisible()) {
        return;
    }
    if (waited >= repaintIntervalMs) {
        m_repaintPending = true;
        update();
    } else {
        m_repaintTimer.start(int(repaintIntervalMs - waited));
    }
}

void VisualizerCanvas::paintEvent(QPaintEvent *)
{
    m_repaintPending = false;
    m_sinceRepaint.start();
    if (!m_frame) {
        return;
    }
    QPainter painter(this);
    painterForMode(m_controller.mode(), *m_frame)->paint(painter, QSizeF(size()));
    ++m_paintCount;
}
