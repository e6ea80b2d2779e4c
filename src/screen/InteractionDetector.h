#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "screen/Browsing.h"

class QEvent;
class QKeyEvent;
class QWidget;

// What the interaction detector reports.
enum class InteractionType {
    tapDown, // a primary tap begins (the tap's position)
    tapUp, // a primary tap ends (the tap's position)
    doubleTap, // the last pointer-down position, or none
    secondaryTap, // a right click: the last pointer-down position, or none
    longPress, // the last pointer-down position, or (0, 0)
    pointerDown, // any button
    pointerUp,
    pointerSignal, // the mouse wheel and the like
    trackpadPanZoom, // each update of a trackpad gesture
    mouseMove, // a move with a button down
    mouseHover, // a move with no button down
    keyboard, // any key event: press, repeat or release
};

// The name under which an interaction counts as user activity ("Tap Down", "Mouse Wheel",
// "InteractionType.pointerDown" ...).
QString interactionActivityName(InteractionType type);

// A horizontal drag's velocity or a trackpad's horizontal pan turns into a swipe only
// beyond 300 (logical pixels per second, or pixels): below -300 left, above 300 right.
std::optional<SwipeDirection> swipeOf(double value);

// The horizontal velocity of a pointer from its recent positions: the slope of the
// positions over the last 100 ms before the latest one (least squares). A pointer that
// stood still for more than 40 ms before the end has no velocity.
class PointerVelocityTracker
{
public:
    static constexpr quint64 horizonMs = 100;
    static constexpr quint64 stoppedMs = 40;

    void reset() { m_samples.clear(); }
    void addSample(quint64 timestampMs, QPointF position);
    // In pixels per second at the time given (the end of the drag); 0 without enough
    // samples.
    double horizontalVelocity(quint64 endTimestampMs) const;

private:
    struct Sample
    {
        quint64 time;
        double x;
    };
    std::vector<Sample> m_samples;
};

// Watches the input of a widget and everything inside it and reports it in the jukebox's
// own terms: taps, double taps, long presses, right clicks, moves, the wheel, trackpad
// gestures, horizontal swipes and keys. Touch screens arrive as the mouse events Qt makes
// of touches, so a finger taps, presses long and swipes like the mouse does.
//
// The callbacks run synchronously inside the event's delivery, and the event goes on to
// its widget: the detector only watches. Positions are in the watched widget's
// coordinates (the window's, for a widget that covers the window).
class InteractionDetector : public QObject
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(InteractionType, std::optional<QPointF>)> onInteraction;
        std::function<void(QKeyEvent *)> onKeyEvent;
        // A wheel step (not a trackpad gesture), its deltas as the screen moves: dy above 0
        // down, dx above 0 to the right.
        std::function<void(ScrollInput)> onScroll;
        std::function<void(SwipeDirection)> onSwipe;
        // Every pointer event (press, release, move, wheel) once, with the widget it went to.
        std::function<void(QWidget *, QEvent *)> onPointerEvent;
    };

    // The velocity a horizontal drag needs, the fingers' or the mouse's, to be a swipe.
    static constexpr double swipeThreshold = 300.0;

    InteractionDetector(QWidget *root, Callbacks callbacks, QObject *parent = nullptr);
    ~InteractionDetector() override;

    // Widgets inside the root that are not its content (overlays over it): pointer events
    // there still reach onPointerEvent, but make no taps, presses or swipes. So do the
    // events of the widgets that lie over the root in its window.
    void setExcluded(std::function<bool(QWidget *)> excluded) { m_excluded = std::move(excluded); }
    // The root's key handlers pass every key event here (press, repeat and release).
    void keyEvent(QKeyEvent *event);

    std::optional<QPointF> lastPointerPosition() const { return m_lastPointerPosition; }
    double lastPanX() const { return m_lastPanX; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // content: the event went to the root or a widget inside it, not to one over it.
    void pointerEvent(QWidget *widget, QEvent *event, bool content);
    void wheelEvent(QWidget *widget, QEvent *event);
    void press(QWidget *widget, QEvent *event, bool doubleClick);
    void move(QWidget *widget, QEvent *event);
    void release(QWidget *widget, QEvent *event);
    void longPressed();
    void interaction(InteractionType type, std::optional<QPointF> position = std::nullopt);
    void swipe(double value);
    bool seenBefore(QEvent *event);

    QPointer<QWidget> m_root;
    Callbacks m_callbacks;
    std::function<bool(QWidget *)> m_excluded;

    std::optional<QPointF> m_lastPointerPosition;
    double m_lastPanX = 0.0;

    // The event last handled, to see the copies that go to the parent widgets only once.
    struct Seen
    {
        int type = 0;
        quint64 timestamp = 0;
        QPointF global;
        int button = 0;
        int buttons = 0;
    };
    std::optional<Seen> m_seen;
    std::optional<QPointF> m_lastGlobal;

    // The primary button's gesture.
    QTimer m_longPress;
    bool m_primaryDown = false;
    bool m_tapPossible = false;
    bool m_doubleTapPending = false;
    bool m_longPressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    PointerVelocityTracker m_velocity;
    // The secondary button's tap.
    bool m_secondaryPossible = false;
    QPointF m_secondaryPressPosition;
};
