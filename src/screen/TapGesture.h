#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

class QAbstractButton;
class QMouseEvent;
class QWidget;

// How far a pressed pointer may wander from where it went down and still tap (the
// platform's drag distance): one measure for the whole screen.
double tapSlop();

// The longest time from a first press to a second that still makes a double tap. A tap
// waits this long before it acts, so it is kept short: a tap runs within 300 ms of its
// press, a double tap of a person still fits.
inline constexpr int doubleTapWindowMs = 250;
// Shortens the platform's double-click time to doubleTapWindowMs (the program does this
// once at its start; a shorter platform time stays).
void useDoubleTapWindow();

// The one rule for every place where a tap selects or runs something (a title, a skin
// icon, a menu entry): the primary button, or a finger, goes down and comes up again
// within tapSlop() of where it went down, sooner than the platform's long-press time, and
// it is not half of a double tap. A long press, a secondary click, a double tap and a swipe
// are interactions of their own and tap nothing; a player pays for what they tap.
//
// The gesture watches a widget's mouse events (Qt makes the same of touches). A tap is told
// once the double-click time from its press has passed without a second press, so that a
// double tap (the media zoom) never taps as well; a press elsewhere on the widget tells a
// waiting tap at once, since no double tap can follow it any more. The press itself shows
// at once (the widget's splash, TapRipple), long before the tap is told.
class TapGesture : public QObject
{
    Q_OBJECT
public:
    explicit TapGesture(QWidget *widget);

    // A tap that waits out the double-click time.
    bool pending() const { return m_pending.isActive(); }

    // The button clicks on a tap only, as a title card does: the release of any other
    // gesture is kept from it. click() still clicks.
    static void clickOnTapOnly(QAbstractButton *button);

Q_SIGNALS:
    // Where the press went down, in the widget's coordinates.
    void tapped(QPointF position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press(const QMouseEvent &event, bool secondOfDouble);
    void move(const QMouseEvent &event);
    bool release(const QMouseEvent &event);
    void tellPending();

    QPointer<QWidget> m_widget;
    bool m_takesReleases = false;
    bool m_possible = false;
    QPointF m_pressPosition;
    QPointF m_pressGlobal;
    quint64 m_pressTime = 0;
    QPointF m_pendingPosition;
    QTimer m_pending;
};
