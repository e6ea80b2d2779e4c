/*
 * Moves an opacity along a straight line from m_from to m_target, driven by the progress of m_run.
 */
#include "screen/OpacityFade.h"

#include <algorithm>

#include "screen/Easing.h"

OpacityFade::OpacityFade(
    int durationMs, std::function<void()> changed, double start, QObject *parent)
    : QObject(parent)
    , m_changed(std::move(changed))
    , m_value(std::clamp(start, 0.0, 1.0))
    , m_from(m_value)
    , m_target(m_value)
{
    setUpProgress(m_run, durationMs, QEasingCurve::Linear);
    connect(&m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        // From 0.2 to 0.8, a progress of 0.5 gives 0.5.
        m_value = m_from + (m_target - m_from) * progress.toDouble();
        if (m_changed) {
            m_changed();
        }
    });
}

void OpacityFade::fadeTo(double target)
{
    target = std::clamp(target, 0.0, 1.0);
    if (target == m_target && (running() || m_value == target)) {
        return;
    }
    m_run.stop();
    // Starting from the value now keeps a fade reversed midway from jumping.
    m_from = m_value;
    m_target = target;
    if (m_value == target) {
        return;
    }
    m_run.start();
}

void OpacityFade::jumpTo(double target)
{
    // The changed callback is not called here; the caller sees to its own repaint.
    m_run.stop();
    m_value = m_from = m_target = std::clamp(target, 0.0, 1.0);
}
