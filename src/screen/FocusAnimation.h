#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The one animation that every focus border of a card grid follows: a value from 0 to 1
// that repeats forwards and backwards (0 -> 1 -> 0, one way per period), forwards only
// (0 -> 1, then from 0 again, one run per period), or stands at 0. It ticks with the
// display's frames while something shows it. When nothing has woken it for a while (the
// focus stayed and the page did not turn) it finishes the cycle it is in and rests at
// value 0, the first picture of every cycle, until the next wake: a jukebox that nobody
// uses draws nothing for it.
class FocusAnimation : public QObject
{
    Q_OBJECT
public:
    enum class Mode { backAndForth, forward, stopped };

    explicit FocusAnimation(int periodMs, QObject *parent = nullptr);

    double value() const { return m_value; }
    Mode mode() const { return m_mode; }
    int periodMs() const { return m_periodMs; }

    // Starts running in the mode from value 0 (stopped: the value stays at 0).
    void run(Mode mode);
    void setPeriod(int periodMs);
    // Ticks only while shown; the value keeps its place in the run while hidden.
    void setShown(bool shown);
    bool ticking() const { return m_timer.isActive(); }
    // Something changed: a resting animation runs again from value 0, a running one runs on
    // for the rest time from now.
    void wake();
    bool resting() const { return m_resting; }
    // How long the animation runs after the last wake (of its shown time) before it rests.
    void setRestAfter(int ms);
    static constexpr int defaultRestAfterMs = 30000;

    // The value the mode gives after elapsedMs of running.
    static double valueAt(Mode mode, int periodMs, qint64 elapsedMs);
    // Moves the run to elapsedMs and reports the value (the frame ticks do the same).
    void advanceTo(qint64 elapsedMs);

    static constexpr int frameMs = 16;

Q_SIGNALS:
    void valueChanged(double value);

private:
    void tick();
    void updateTimer();
    qint64 runTime() const;
    // The first end of a cycle (value 0) at least the rest time after the run time given.
    qint64 restTimeAfter(qint64 runTime) const;

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_elapsedBefore = 0; // run time before the clock was last started
    int m_periodMs;
    Mode m_mode = Mode::backAndForth;
    double m_value = 0.0;
    bool m_shown = false;
    int m_restAfterMs = defaultRestAfterMs;
    qint64 m_restAt = 0; // the run time at which it rests
    bool m_resting = false;
};
