/*
 * Derives the value from measured run time instead of counting ticks, so a late tick does not slow
 * the motion. Run time is a banked total plus a clock that is valid only while shown. Each timer
 * tick puts that sum through valueAt, and listeners are told only when the result changes.
 */
#include "screen/FocusAnimation.h"

#include <algorithm>
#include <cmath>

FocusAnimation::FocusAnimation(int periodMs, QObject *parent)
    : QObject(parent)
    , m_periodMs(std::max(periodMs, 1))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameMs);
    connect(&m_timer, &QTimer::timeout, this, &FocusAnimation::tick);
}

double FocusAnimation::valueAt(Mode mode, int periodMs, qint64 elapsedMs)
{
    if (mode == Mode::stopped || periodMs < 1) {
        return 0.0;
    }
    const double runs = double(elapsedMs) / double(periodMs);
    const double fraction = runs - std::floor(runs);
    // With a period of 1000, 1250 ms is 1.25 runs: forward gives 0.25, back and forth gives 0.75
    // because run 1 is odd.
    if (mode == Mode::forward) {
        return fraction;
    }
    // Odd runs go back.
    return (static_cast<long long>(std::floor(runs)) % 2 == 0) ? fraction : 1.0 - fraction;
}

void FocusAnimation::run(Mode mode)
{
    m_mode = mode;
    m_elapsedBefore = 0;
    if (m_shown) {
        m_clock.restart();
    } else {
        m_clock.invalidate();
    }
    updateTimer();
    advanceTo(0);
}

// Elapsed time is kept, so a new period in mid-run can make the value jump at the next tick.
void FocusAnimation::setPeriod(int periodMs) { m_periodMs = std::max(periodMs, 1); }

void FocusAnimation::setTickInterval(int ms) { m_timer.setInterval(std::max(ms, int(frameMs))); }

qint64 FocusAnimation::runTime() const
{
    return m_elapsedBefore + (m_clock.isValid() ? m_clock.elapsed() : 0);
}

void FocusAnimation::setShown(bool shown)
{
    if (shown == m_shown) {
        return;
    }
    if (!shown && m_clock.isValid()) {
        // Bank the time before invalidating the clock, or the run would lose its place.
        m_elapsedBefore += m_clock.elapsed();
        m_clock.invalidate();
    } else if (shown) {
        m_clock.restart();
    }
    m_shown = shown;
    updateTimer();
}

void FocusAnimation::advanceTo(qint64 elapsedMs)
{
    const double value = valueAt(m_mode, m_periodMs, elapsedMs);
    if (value != m_value) {
        m_value = value;
        Q_EMIT valueChanged(m_value);
    }
}

void FocusAnimation::tick() { advanceTo(runTime()); }

void FocusAnimation::updateTimer()
{
    const bool run = m_shown && m_mode != Mode::stopped;
    // An active timer is left alone, since starting it again would delay its next tick.
    if (run && !m_timer.isActive()) {
        if (!m_clock.isValid()) {
            m_clock.restart();
        }
        m_timer.start();
    } else if (!run) {
        m_timer.stop();
    }
}
