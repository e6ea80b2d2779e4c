#include "screen/FocusAnimation.h"

#include <cmath>

FocusAnimation::FocusAnimation(int periodMs, QObject *parent)
    : QObject(parent)
    , m_periodMs(std::max(periodMs, 1))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameMs);
    m_restAt = restTimeAfter(0);
    connect(&m_timer, &QTimer::timeout, this, &FocusAnimation::tick);
}

double FocusAnimation::valueAt(Mode mode, int periodMs, qint64 elapsedMs)
{
    if (mode == Mode::stopped || periodMs < 1) {
        return 0.0;
    }
    const double runs = double(elapsedMs) / double(periodMs);
    const double fraction = runs - std::floor(runs);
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
    m_resting = false;
    m_restAt = restTimeAfter(0);
    updateTimer();
    advanceTo(0);
}

void FocusAnimation::setPeriod(int periodMs)
{
    m_periodMs = std::max(periodMs, 1);
    m_restAt = restTimeAfter(runTime());
}

void FocusAnimation::setRestAfter(int ms)
{
    m_restAfterMs = std::max(ms, 0);
    m_restAt = restTimeAfter(runTime());
}

void FocusAnimation::wake()
{
    if (m_resting) {
        // From value 0, where it rests: the run goes on without a jump.
        run(m_mode);
        return;
    }
    m_restAt = restTimeAfter(runTime());
}

qint64 FocusAnimation::runTime() const
{
    return m_elapsedBefore + (m_clock.isValid() ? m_clock.elapsed() : 0);
}

qint64 FocusAnimation::restTimeAfter(qint64 runTime) const
{
    // Back and forth the value is 0 again after two periods, forwards after one.
    const qint64 cycle = m_mode == Mode::forward ? m_periodMs : 2 * qint64(m_periodMs);
    const qint64 earliest = runTime + m_restAfterMs;
    return (earliest + cycle - 1) / cycle * cycle;
}

void FocusAnimation::setShown(bool shown)
{
    if (shown == m_shown) {
        return;
    }
    if (!shown && m_clock.isValid()) {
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

void FocusAnimation::tick()
{
    const qint64 elapsed = runTime();
    if (elapsed >= m_restAt) {
        advanceTo(m_restAt);
        m_resting = true;
        updateTimer();
        return;
    }
    advanceTo(elapsed);
}

void FocusAnimation::updateTimer()
{
    const bool run = m_shown && m_mode != Mode::stopped && !m_resting;
    if (run && !m_timer.isActive()) {
        if (!m_clock.isValid()) {
            m_clock.restart();
        }
        m_timer.start();
    } else if (!run) {
        m_timer.stop();
    }
}
