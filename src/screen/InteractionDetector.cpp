/*
 * Turns the application's raw mouse and wheel events into taps, long presses, drags and swipes,
 * without consuming them. An application-wide event filter picks out the events of the root's
 * window, seenBefore() drops repeats, and pointerEvent() passes the rest to press(), move(),
 * release() or wheelEvent(). A press opens a gesture, and moves and the long-press timer then rule
 * out what it can no longer become. The release reports what is left: a tap, a double tap or a
 * drag fast enough to be a swipe. Keys do not come through the filter but through keyEvent().
 */
#include "screen/InteractionDetector.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>

#include "screen/TapGesture.h"

namespace {

double distance(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return std::hypot(d.x(), d.y());
}

} // namespace

QString interactionActivityName(InteractionType type)
{
    switch (type) {
    case InteractionType::tapDown:
        return QStringLiteral("Tap Down");
    case InteractionType::tapUp:
        return QStringLiteral("Tap Up");
    case InteractionType::doubleTap:
        return QStringLiteral("Double Tap");
    case InteractionType::secondaryTap:
        return QStringLiteral("Secondary Tap");
    case InteractionType::longPress:
        return QStringLiteral("Long Press");
    case InteractionType::pointerDown:
        return QStringLiteral("InteractionType.pointerDown");
    case InteractionType::pointerUp:
        return QStringLiteral("InteractionType.pointerUp");
    case InteractionType::pointerSignal:
        return QStringLiteral("Mouse Wheel");
    case InteractionType::trackpadPanZoom:
        return QStringLiteral("Trackpad Pan Zoom");
    case InteractionType::mouseMove:
        return QStringLiteral("Mouse Move");
    case InteractionType::mouseHover:
        return QStringLiteral("Mouse Hover");
    case InteractionType::keyboard:
        return QStringLiteral("Keyboard");
    }
    // Only a value outside the enum gets here. Without a default case above, compilers can warn
    // about a new type that has no name yet.
    return {};
}

std::optional<SwipeDirection> swipeOf(double value)
{
    // Both bounds are exclusive: 300 and -300 give no swipe, 301 gives right and -301 gives left.
    if (value < -InteractionDetector::swipeThreshold) {
        return SwipeDirection::left;
    }
    if (value > InteractionDetector::swipeThreshold) {
        return SwipeDirection::right;
    }
    return std::nullopt;
}

void PointerVelocityTracker::addSample(quint64 timestampMs, QPointF position)
{
    m_samples.push_back({ timestampMs, position.x() });
    // Only the last stretch counts; keep the list short.
    while (m_samples.size() > 2 && m_samples.front().time + horizonMs < timestampMs) {
        // At least two samples stay, however old, as a slope needs two. With samples at 0, 50 and
        // 120 ms, adding one at 160 drops those at 0 and 50. The horizon is added to the older
        // time rather than subtracted from the newer, because an unsigned time below 100 would
        // wrap.
        m_samples.erase(m_samples.begin());
    }
}

double PointerVelocityTracker::horizontalVelocity(quint64 endTimestampMs) const
{
    if (m_samples.size() < 2) {
        return 0.0;
    }
    const quint64 last = m_samples.back().time;
    if (endTimestampMs > last + stoppedMs) {
        return 0.0; // the pointer stood still before it let go
    }
    // Least squares over the samples of the last 100 ms, time in seconds from the last one.
    double n = 0, sumT = 0, sumX = 0, sumTT = 0, sumTX = 0;
    for (const Sample &sample : m_samples) {
        if (sample.time + horizonMs < last) {
            continue;
        }
        // Both times become doubles before the subtraction, since an unsigned difference would
        // wrap for samples earlier than the last one. t is therefore zero or negative.
        const double t = (double(sample.time) - double(last)) / 1000.0;
        n += 1;
        sumT += t;
        sumX += sample.x;
        sumTT += t * t;
        sumTX += t * sample.x;
    }
    const double denominator = n * sumTT - sumT * sumT;
    // Samples that all share one timestamp give a denominator of 0, which would otherwise be
    // divided by.
    if (n < 2 || denominator <= 0.0) {
        return 0.0;
    }
    // For x = 0, 10 and 20 at 0, 50 and 100 ms, the sums are n = 3, sumT = -0.15, sumX = 30, sumTT
    // = 0.0125 and sumTX = -0.5. That makes (-1.5 + 4.5) / (0.0375 - 0.0225) = 200 pixels per
    // second, too slow for a swipe.
    return (n * sumTX - sumT * sumX) / denominator;
}

InteractionDetector::InteractionDetector(QWidget *root, Callbacks callbacks, QObject *parent)
    : QObject(parent)
    , m_root(root)
    , m_callbacks(std::move(callbacks))
{
    m_longPress.setSingleShot(true);
    connect(&m_longPress, &QTimer::timeout, this, &InteractionDetector::longPressed);
    // Where the pointer stands now: a report of it standing there is no input.
    m_lastGlobal = QPointF(QCursor::pos());
    // Filtering on the application shows the events of child widgets too, including those a child
    // accepts and its parents never receive.
    qApp->installEventFilter(this);
}

InteractionDetector::~InteractionDetector() { qApp->removeEventFilter(this); }

void InteractionDetector::keyEvent(QKeyEvent *event)
{
    // The activity is reported before the key's own handler runs.
    interaction(InteractionType::keyboard);
    if (m_callbacks.onKeyEvent) {
        m_callbacks.onKeyEvent(event);
    }
}

bool InteractionDetector::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        // Qt also delivers mouse events to the native window object, which is no widget, so those
        // are passed over. m_root turns null once the root is destroyed.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !m_root) {
            break;
        }
        // isAncestorOf() holds only within one window, so dialogs and popups with a window of
        // their own match neither branch.
        if (widget == m_root || m_root->isAncestorOf(widget)) {
            pointerEvent(widget, event, true);
        } else if (widget->window() == m_root->window()) {
            // What lies over the root in its window (the notification layer): the pointer
            // there is still on the jukebox's screen.
            pointerEvent(widget, event, false);
        }
        break;
    }
    default:
        break;
    }
    // The base class returns false, which lets the event go on to its widget.
    return QObject::eventFilter(watched, event);
}

bool InteractionDetector::seenBefore(QEvent *event)
{
    // An event that no widget accepts is seen again, as a copy, by every parent on its
    // way up; a move of a pointer that stands still (a widget appeared under it) is
    // nobody's input.
    const auto *pointer = static_cast<QSinglePointEvent *>(event);
    // The copies a parent receives differ in their local position, so the global one is compared.
    const Seen seen { int(event->type()), pointer->timestamp(), pointer->globalPosition(),
        int(pointer->button()), int(pointer->buttons()) };
    if (m_seen && m_seen->type == seen.type && m_seen->timestamp == seen.timestamp
        && m_seen->global == seen.global && m_seen->button == seen.button
        && m_seen->buttons == seen.buttons) {
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_lastGlobal == seen.global) {
        return true;
    }
    m_seen = seen;
    // A wheel step leaves m_lastGlobal alone, so a first move to the spot where the wheel turned
    // still counts as a move.
    if (event->type() != QEvent::Wheel) {
        m_lastGlobal = seen.global;
    }
    return false;
}

void InteractionDetector::pointerEvent(QWidget *widget, QEvent *event, bool content)
{
    // This comes before the check for overlays, so repeats are dropped there as well.
    if (seenBefore(event)) {
        return;
    }
    if (!content || (m_excluded && m_excluded(widget))) {
        if (m_callbacks.onPointerEvent) {
            m_callbacks.onPointerEvent(widget, event);
        }
        return;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(widget, event, false);
        break;
    case QEvent::MouseButtonDblClick:
        press(widget, event, true);
        break;
    case QEvent::MouseButtonRelease:
        release(widget, event);
        break;
    case QEvent::MouseMove:
        move(widget, event);
        break;
    // The event filter lets five types through and four are handled above, so what remains is the
    // wheel.
    default:
        wheelEvent(widget, event);
        break;
    }
}

void InteractionDetector::press(QWidget *widget, QEvent *event, bool doubleClick)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    // mapTo() needs a widget that is the root or lies inside it, which is why events from over the
    // root never get this far.
    const QPointF position = widget->mapTo(m_root.data(), mouse->position());
    m_lastPointerPosition = position;
    interaction(InteractionType::pointerDown);
    if (m_callbacks.onPointerEvent) {
        m_callbacks.onPointerEvent(widget, event);
    }
    // The left button must be the only one down; pressing it while another is held starts no tap.
    if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton) {
        m_primaryDown = true;
        m_tapPossible = true;
        m_longPressed = false;
        m_dragging = false;
        // Qt tells the second press of a double click by its own event.
        m_doubleTapPending = doubleClick;
        m_pressPosition = position;
        // Samples of an earlier gesture would distort this one's slope.
        m_velocity.reset();
        m_velocity.addSample(mouse->timestamp(), position);
        // The platform's long-press time, which also keeps a long press from tapping a title.
        m_longPress.start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        interaction(InteractionType::tapDown, position);
    } else {
        // A second button ends the primary gesture.
        m_longPress.stop();
        m_tapPossible = false;
        m_doubleTapPending = false;
    }
    if (mouse->button() == Qt::RightButton && mouse->buttons() == Qt::RightButton) {
        m_secondaryPossible = true;
        m_secondaryPressPosition = position;
    } else {
        m_secondaryPossible = false;
    }
}

void InteractionDetector::move(QWidget *widget, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    interaction(mouse->buttons() == Qt::NoButton ? InteractionType::mouseHover
                                                 : InteractionType::mouseMove);
    if (m_callbacks.onPointerEvent) {
        m_callbacks.onPointerEvent(widget, event);
    }
    const QPointF position = widget->mapTo(m_root.data(), mouse->position());
    if (m_primaryDown && (mouse->buttons() & Qt::LeftButton)) {
        m_velocity.addSample(mouse->timestamp(), position);
        // Leaving the slop in any direction ends the tap for good: coming back to the press
        // position does not revive it.
        if (m_tapPossible && distance(position, m_pressPosition) > tapSlop()) {
            m_tapPossible = false;
            m_doubleTapPending = false;
            m_longPress.stop();
        }
        // Only sideways travel starts a drag, so a vertical move ends the tap without leading to a
        // swipe. After a long press no drag begins, and a drag in turn has already stopped the
        // long-press timer, so one gesture is never both.
        if (!m_dragging && !m_longPressed
            && std::abs(position.x() - m_pressPosition.x()) > tapSlop()) {
            m_dragging = true;
        }
    }
    if (m_secondaryPossible && distance(position, m_secondaryPressPosition) > tapSlop()) {
        m_secondaryPossible = false;
    }
}

void InteractionDetector::release(QWidget *widget, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    interaction(InteractionType::pointerUp);
    if (m_callbacks.onPointerEvent) {
        m_callbacks.onPointerEvent(widget, event);
    }
    const QPointF position = widget->mapTo(m_root.data(), mouse->position());
    if (mouse->button() == Qt::LeftButton && m_primaryDown) {
        m_primaryDown = false;
        m_longPress.stop();
        // The outcome is copied and the flags are cleared before any callback runs, so a callback
        // that causes further input finds this gesture closed. A tap and a drag exclude each
        // other, because sideways travel beyond the slop has already ended the tap.
        const bool tap = m_tapPossible && !m_longPressed;
        const bool doubleTap = tap && m_doubleTapPending;
        const bool dragged = m_dragging;
        m_tapPossible = m_doubleTapPending = m_dragging = false;
        if (tap) {
            interaction(InteractionType::tapUp, position);
        }
        // A double click reports tapDown and tapUp for each of its two presses, and then
        // doubleTap. The tapUp position is that of the release, while doubleTap gives that of the
        // press.
        if (doubleTap) {
            interaction(InteractionType::doubleTap, m_lastPointerPosition);
        }
        if (dragged) {
            m_velocity.addSample(mouse->timestamp(), position);
            swipe(m_velocity.horizontalVelocity(mouse->timestamp()));
        }
    }
    if (mouse->button() == Qt::RightButton && m_secondaryPossible) {
        m_secondaryPossible = false;
        interaction(InteractionType::secondaryTap, m_lastPointerPosition);
    }
}

void InteractionDetector::wheelEvent(QWidget *widget, QEvent *event)
{
    auto *wheel = static_cast<QWheelEvent *>(event);
    // An ordinary mouse wheel has no scroll phase.
    if (wheel->phase() != Qt::NoScrollPhase) {
        // A trackpad gesture: its pan adds up until the fingers lift.
        switch (wheel->phase()) {
        case Qt::ScrollBegin:
            m_lastPanX = 0.0;
            break;
        case Qt::ScrollUpdate:
        case Qt::ScrollMomentum:
            // Pixel deltas are preferred; without them the angle, given in eighths of a degree, is
            // added as degrees. Updates of 120, 110 and 90 pixels add up to 320, a swipe to the
            // right when the gesture ends, while the first two alone, 230, would give none.
            m_lastPanX += wheel->pixelDelta().isNull() ? wheel->angleDelta().x() / 8.0
                                                       : wheel->pixelDelta().x();
            interaction(InteractionType::trackpadPanZoom);
            break;
        case Qt::ScrollEnd:
            swipe(m_lastPanX);
            break;
        default:
            break;
        }
        return;
    }
    interaction(InteractionType::pointerSignal);
    if (m_callbacks.onPointerEvent) {
        m_callbacks.onPointerEvent(widget, event);
    }
    QPoint delta = wheel->angleDelta();
    if (delta.isNull()) {
        delta = wheel->pixelDelta();
    }
    // Qt counts a turn away from the user as positive; the deltas here are how the screen
    // moves.
    if (!delta.isNull() && m_callbacks.onScroll) {
        // One wheel notch towards the user arrives as an angle of -120 and goes out as dy = 120,
        // which is down.
        m_callbacks.onScroll(ScrollInput { double(-delta.x()), double(-delta.y()) });
    }
}

void InteractionDetector::longPressed()
{
    // The long press counts only while the press could still be a tap.
    if (!m_primaryDown || !m_tapPossible) {
        return;
    }
    m_longPressed = true;
    // With this cleared, the release that follows reports pointerUp but no tapUp.
    m_tapPossible = false;
    m_doubleTapPending = false;
    interaction(InteractionType::longPress, m_lastPointerPosition.value_or(QPointF(0, 0)));
}

void InteractionDetector::interaction(InteractionType type, std::optional<QPointF> position)
{
    if (m_callbacks.onInteraction) {
        m_callbacks.onInteraction(type, position);
    }
}

void InteractionDetector::swipe(double value)
{
    // A drag passes its velocity here and a trackpad its summed pan, so both are held to the same
    // threshold.
    if (const auto direction = swipeOf(value); direction && m_callbacks.onSwipe) {
        m_callbacks.onSwipe(*direction);
    }
}
