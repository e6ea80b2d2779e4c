/*
 * Runs a LinesSaver inside a small widget, with timers and random numbers of its own. restart
 * builds the saver and asks for a paint; the first paint then queues afterFirstFrame, which sets
 * the saver ticking, and its repaint requests bring further paints.
 */
#include "savers/LinesPreview.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "savers/LinesSaver.h"

namespace {
constexpr qreal cornerRadius = 12.0;
}

LinesPreview::LinesPreview(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(boxWidth + 2 * margin, boxHeight + 2 * margin);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

LinesPreview::~LinesPreview()
{
    if (m_timers) {
        m_timers->stopAll();
    }
    m_saver.reset();
}

void LinesPreview::restart(const LinesSettings &settings)
{
    if (m_timers) {
        m_timers->stopAll();
    }
    // The old saver goes before its timers are replaced, because its destructor still stops its
    // ticker through them.
    m_saver.reset();
    m_timers = std::make_unique<QtSaverTimers>();
    m_saver = std::make_unique<LinesSaver>(*m_timers, m_random, settings);
    m_saver->setRepaintRequest([this](const QRectF &) { update(); });
    m_saver->setUp(QSizeF(boxWidth, boxHeight));
    m_started = false;
    ++m_restarts;
    update();
}

void LinesPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(margin, margin, boxWidth, boxHeight);
    QPainterPath rounded;
    rounded.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(rounded, Qt::black);
    if (m_saver) {
        painter.save();
        painter.setClipPath(rounded);
        painter.translate(box.topLeft());
        m_saver->paint(painter, box.size());
        painter.restore();
        if (!m_started) {
            m_started = true;
            QPointer<LinesPreview> self(this);
            LinesSaver *saver = m_saver.get();
            QTimer::singleShot(0, this, [self, saver] {
                // A restart may come before this call runs; the comparison then drops it, and the
                // new saver gets its own.
                if (self && self->m_saver.get() == saver) {
                    saver->afterFirstFrame();
                }
            });
        }
    }
    painter.setPen(QPen(QColor(255, 255, 255, 61), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inward, the one-pixel pen covers whole pixels just inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
