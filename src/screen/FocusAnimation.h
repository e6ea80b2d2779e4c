#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The one animation that every focus border of a card grid follows: a value from 0 to 1
// that repeats forwards and backwards (0 -> 1 -> 0, one way per period), forwards only
// (0 -> 1, then from 0 again, one run per period), or stands at 0. It runs for as long as
// something shows it, however long nobody touches the jukebox, and ticks no more often
// than the picture it drives changes: at most once a display frame, less often when the
// motion is slow (a long period, a frame that has few pictures to show in it).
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
    // How often it ticks while running: at least frameMs apart.
    void setTickInterval(int ms);
    int tickInterval() const { return m_timer.interval(); }

    // The value the mode gives after elapsedMs of running.
    static double valueAt(Mode mode, int periodMs, qint64 elapsedMs);
    // Moves the run to elapsedMs and reports the value (the ticks do the same).
    void advanceTo(qint64 elapsedMs);

    static constexpr int frameMs = 16;

Q_SIGNALS:
    void valueChanged(double value);

private:
    void tick();
    void updateTimer();
    qint64 runTime() const;

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_elapsedBefore = 0; // run time before the clock was last started
    int m_periodMs;
    Mode m_mode = Mode::backAndForth;
    double m_value = 0.0;
    bool m_shown = false;
};
