#pragma once

#include <functional>

#include <QObject>
#include <QVariantAnimation>

// An opacity that follows its target on a linear run of a fixed time, telling its owner
// at every step so that it repaints. The wallpaper, the text displays and the icon deck
// fade this way. Values are kept within 0 to 1.
class OpacityFade : public QObject
{
    Q_OBJECT
public:
    OpacityFade(int durationMs, std::function<void()> changed, double start = 1.0,
        QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool running() const { return m_run.state() == QAbstractAnimation::Running; }

    // Runs from the value now to the target; a run already heading there goes on.
    void fadeTo(double target);
    // Takes the target at once (an element coming into view starts at its opacity).
    void jumpTo(double target);

private:
    QVariantAnimation m_run;
    std::function<void()> m_changed;
    double m_value;
    double m_from;
    double m_target;
};
