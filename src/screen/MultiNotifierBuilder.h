#pragma once

#include <functional>
#include <vector>

#include <QObject>

#include "core/Observable.h"

// Rebuilds a screen part from several change-notifying values: a change of any of them
// asks for one rebuild, which runs once per event-loop turn and reads every value as it
// is then, so values that change together are seen together. It keeps no copies and
// compares nothing. Listening stops when the builder is destroyed.
class MultiNotifierBuilder : public QObject
{
    Q_OBJECT
public:
    explicit MultiNotifierBuilder(std::function<void()> build, QObject *parent = nullptr);
    ~MultiNotifierBuilder() override;

    template <typename T> MultiNotifierBuilder &listen(Observable<T> &value)
    {
        m_listeners.follow(value, [this] { requestBuild(); });
        return *this;
    }

    // Runs the build now (the first build, and tests).
    void buildNow();
    bool buildPending() const { return m_pending; }

private:
    void requestBuild();

    std::function<void()> m_build;
    Subscriptions m_listeners;
    bool m_pending = false;
};
