/*
 * Draws one skin icon and moves it, with a single progress animation driving both its box and its
 * hover border. place() and setHovered() hand their targets to animateBox(), which runs from what
 * is on screen now to the new target. The picture is looked up at paint time through the icon's
 * shared holder, so a new image path needs no more than a repaint. The tooltip runs on a rest
 * timer of its own, which pointer moves restart. detach() cuts the ties to the holder and the
 * deck, and the destructor runs it again.
 */
#include "screen/IconView.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "display/DisplayManager.h"
#include "screen/Easing.h"
#include "screen/IconDeck.h"
#include "screen/IconDeckController.h"
#include "screen/MainLayer.h"
#include "screen/TapGesture.h"

const QColor IconView::hoverBorderColour(0x18, 0xFF, 0xFF, 140);

namespace {

Observable<QString> *imageHolder(int number)
{
    // A number asked for the first time gets a holder with an empty path, so a view can subscribe
    // before an image is set.
    auto &holder = iconImages[number];
    if (!holder) {
        holder = std::make_unique<Observable<QString>>();
    }
    return holder.get();
}

} // namespace

IconView::IconView(const SkinIcon &icon, IconDeck *deck, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_deck(deck)
{
    setObjectName(m_icon.iconName);
    setAttribute(Qt::WA_NoSystemBackground);
    // Pointer moves without a button reach the icon, so it knows when the pointer rests.
    setMouseTracking(true);
    setAccessibleName(m_icon.tooltip);
    if (m_icon.clickable) {
        setCursor(Qt::PointingHandCursor);
        // Only a tap runs the action: a long press, a right click, a double click or a
        // swipe over the icon are the page's own interactions.
        auto *tap = new TapGesture(this);
        // runIconAction takes the icon by value, so the running task has its own copy even if this
        // view is deleted meanwhile.
        connect(tap, &TapGesture::tapped, this, [this] {
            if (!homeDisposing) {
                startDetached(
                    runIconAction(m_icon), QStringLiteral("The action of ") + m_icon.iconName);
            }
        });
    }
    m_image = imageHolder(m_icon.iconNum);
    m_imageListener = m_image->subscribe([this](const QString &) { update(); });

    setUpProgress(m_box, boxAnimationMs, easeOutCurve());
    connect(&m_box, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        const double t = progress.toDouble();
        m_border = mixed(m_fromBorder, m_toBorder, t);
        setGeometry(mixed(m_fromRect, m_toRect, t));
        // A hover change leaves the geometry as it was, and setGeometry() then repaints nothing,
        // so the new border colour needs its own update().
        update();
    });

    m_tooltipRest.setSingleShot(true);
    m_tooltipRest.setInterval(tooltipDelayMs);
    connect(&m_tooltipRest, &QTimer::timeout, this, [this] {
        if (!m_icon.tooltip.isEmpty() && underMouse()) {
            QToolTip::showText(
                m_pointerGlobal.toPoint(), m_icon.tooltip, this, rect(), tooltipShowMs);
        }
    });
}

IconView::~IconView() { detach(); }

void IconView::detach()
{
    m_imageListener.reset();
    m_image = nullptr;
    m_box.stop();
    m_tooltipRest.stop();
    m_deck = nullptr;
    hide();
}

QString IconView::imagePath() const { return m_image ? m_image->value() : QString(); }

void IconView::place(const IconDeckGeometry &geometry)
{
    const QRectF design(m_icon.iconPosition, m_icon.iconSize);
    const QRect target
        = scaledDesignRect(design, SkinScale { geometry.scaleAcross, geometry.scaleDown });
    logAtLevel(5, [&] {
        return QStringLiteral("[ICON]: 👉 #") + QString::number(m_icon.iconNum)
            + QStringLiteral(" \t") + describeRect(QRectF(target)) + QStringLiteral("\t\t\"")
            + m_icon.action + u'"';
    });
    if (m_icon.iconSize.isEmpty()) {
        m_box.stop();
        m_toRect = target;
        hide();
        return;
    }
    // The first placement jumps, as there is no earlier box on screen to move from.
    if (!m_placed) {
        m_placed = true;
        m_toRect = target;
        setGeometry(target);
        show();
        return;
    }
    animateBox(target, m_toBorder);
    show();
}

void IconView::animateBox(const QRect &rect, const QColor &border)
{
    // The comparison is with the targets, not the current state, so a repeated request does not
    // restart a run under way.
    if (rect == m_toRect && border == m_toBorder) {
        return;
    }
    // start() does nothing on a running animation, so the old run has to stop first. The new one
    // begins at the current box and colour: a border that has reached alpha 70 fades out from 70,
    // without a jump.
    m_box.stop();
    m_fromRect = geometry();
    m_fromBorder = m_border;
    m_toRect = rect;
    m_toBorder = border;
    m_box.start();
}

void IconView::setHovered(bool hovered)
{
    if (hovered == m_hovered || homeDisposing) {
        return;
    }
    m_hovered = hovered;
    // The target box is passed on as it is, so a hover change in the middle of a move still ends
    // at the right place.
    animateBox(m_toRect, m_hovered ? hoverBorderColour : QColor(Qt::transparent));
}

void IconView::paintEvent(QPaintEvent *)
{
    if (homeDisposing || m_icon.iconSize.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_deck ? m_deck->paintedOpacity() : 1.0);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

    const QImage *image = m_deck ? m_deck->iconImage(imagePath()) : nullptr;
    if (image && !image->isNull()) {
        painter.save();
        // The clip rounds the picture's corners; restore() lifts it again before the ripple and
        // the border are drawn.
        painter.setClipPath(box);
        painter.drawImage(QRectF(rect()), *image);
        painter.restore();
    }
    m_ripple.paint(painter, box, 96);
    if (m_border.alpha() > 0) {
        // A stroke lies half on each side of its path. The inset of 1.5 / 2 = 0.75 keeps it inside
        // the widget, and the radius 8 - 0.75 = 7.25 gives its outer edge the picture's radius of
        // 8.
        const double inset = borderWidth / 2;
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
            cornerRadius - inset, cornerRadius - inset);
        painter.setPen(QPen(m_border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
}

void IconView::enterEvent(QEnterEvent *event)
{
    if (m_icon.clickable) {
        setHovered(true);
    }
    restTooltip(event->globalPosition());
    QWidget::enterEvent(event);
}

void IconView::leaveEvent(QEvent *event)
{
    m_tooltipRest.stop();
    if (m_icon.clickable) {
        setHovered(false);
    }
    QWidget::leaveEvent(event);
}

void IconView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        restTooltip(event->globalPosition());
    }
    // What lies around the icon hears of the move as well.
    event->ignore();
}

void IconView::restTooltip(const QPointF &globalPosition)
{
    if (m_icon.tooltip.isEmpty()) {
        return;
    }
    m_pointerGlobal = globalPosition;
    // A move restarts the 200 ms, so the tooltip waits until the pointer rests. While this icon's
    // tooltip is already showing, moves leave it alone.
    if (!QToolTip::isVisible() || QToolTip::text() != m_icon.tooltip) {
        m_tooltipRest.start();
    }
}

void IconView::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent widget, which can then treat it as its own.
    if (!m_icon.clickable || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_tooltipRest.stop();
    m_ripple.start(event->position());
    event->accept();
}

void IconView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_icon.clickable || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
}

bool IconView::event(QEvent *event)
{
    // The tooltip has its own timing (restTooltip), not the toolkit's.
    if (event->type() == QEvent::ToolTip) {
        return true;
    }
    return QWidget::event(event);
}
