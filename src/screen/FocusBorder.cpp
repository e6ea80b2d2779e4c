#include "screen/FocusBorder.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "screen/FocusAnimation.h"

FocusBorder::FocusBorder(BorderStyleType style, FocusAnimation *animation, double thickness,
    const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_animation(animation)
    , m_thickness(thickness)
    , m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_colour.setAlpha(255);
    if (m_animation) {
        connect(m_animation, &FocusAnimation::valueChanged, this, &FocusBorder::onAnimationValue);
    }
    m_painter = borderPainterForStyle(
        m_style, m_animation ? m_animation->value() : 0.0, m_colour, m_thickness);
}

QRegion FocusBorder::ringAround(const QRectF &area) const
{
    // Half the stroke outside and inside, the ants' run-over past the corner, and a pixel
    // of antialiasing; the corners are repainted whole up to the largest corner radius.
    const double reach = std::ceil(m_thickness / 2.0 + 4.0 + 2.0);
    const double corner = 16.0 + reach;
    const QRect outer = area.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    QRegion ring(outer);
    const QRectF innerRect = area.adjusted(reach, reach, -reach, -reach);
    if (innerRect.width() > 0 && innerRect.height() > 0) {
        const QRectF across = area.adjusted(corner, reach, -corner, -reach);
        const QRectF down = area.adjusted(reach, corner, -reach, -corner);
        QRegion keep;
        if (across.width() > 0 && across.height() > 0) {
            keep += across.toRect();
        }
        if (down.width() > 0 && down.height() > 0) {
            keep += down.toRect();
        }
        ring -= keep;
    }
    return ring;
}

void FocusBorder::frame(std::optional<QRectF> area)
{
    if (area == m_area) {
        return;
    }
    QRegion dirty = m_ring;
    m_area = area;
    m_ring = m_area ? ringAround(*m_area) : QRegion();
    dirty += m_ring;
    if (shown() && !m_configured && !m_configurePending) {
        // The border takes over the animation after its first frame.
        m_configurePending = true;
        QTimer::singleShot(0, this, [this] { configureFocusAnimation(); });
    }
    if (shown() && m_configured) {
        paceAnimation();
    }
    update(dirty);
}

void FocusBorder::configureFocusAnimation()
{
    m_configurePending = false;
    if (!shown() || !m_animation) {
        return;
    }
    m_configured = true;
    switch (m_style) {
    case BorderStyleType::throb:
    case BorderStyleType::throbsquare:
        m_animation->run(FocusAnimation::Mode::backAndForth);
        break;
    case BorderStyleType::rainbow:
    case BorderStyleType::rainbowants:
    case BorderStyleType::rainbowthrob:
    case BorderStyleType::marchingants:
        m_animation->run(FocusAnimation::Mode::forward);
        break;
    case BorderStyleType::solid:
    case BorderStyleType::none:
        m_animation->run(FocusAnimation::Mode::stopped);
        break;
    }
    paceAnimation();
}

void FocusBorder::paceAnimation()
{
    const int pictures = borderPicturesPerPeriod(m_style, m_area->size());
    if (pictures > 0) {
        m_animation->setTickInterval(std::max(leastTickMs, m_animation->periodMs() / pictures));
    }
}

void FocusBorder::onAnimationValue(double value)
{
    auto next = borderPainterForStyle(m_style, value, m_colour, m_thickness);
    const bool repaint = next->shouldRepaint(*m_painter);
    m_painter = std::move(next);
    if (repaint && shown()) {
        update(m_ring);
    }
}

void FocusBorder::paintEvent(QPaintEvent *event)
{
    // A card repainting beneath is no reason to stroke the border again.
    if (!shown() || !m_painter || !event->region().intersects(m_ring)) {
        return;
    }
    // The toolkit spreads one drawing over its threads, waking them all, when the drawing
    // meets many rows of a clip that is no plain rectangle (the ring is four): a band of
    // rows at a time, the ring's every picture is drawn on this thread alone.
    constexpr int bandRows = 32;
    const QRect bounds = m_ring.boundingRect() & event->rect();
    QPainter painter(this);
    for (int top = bounds.top(); top <= bounds.bottom(); top += bandRows) {
        painter.save();
        painter.setClipRect(QRect(bounds.left(), top, bounds.width(), bandRows));
        painter.translate(m_area->topLeft());
        m_painter->paint(painter, m_area->size());
        painter.restore();
    }
}
