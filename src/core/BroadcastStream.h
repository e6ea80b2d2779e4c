#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>

#include "core/ListenerList.h"
#include "core/Subscription.h"

// A broadcast stream: every item added goes to each listener subscribed at that moment,
// delivered later on the same event loop (never inside add) and in the order added.
// There is no replay for later listeners. A listener that unsubscribes before a pending
// item reaches it does not get that item, so a listener may go away safely. Each listener
// stays while the handle subscribe returned lives.
template <typename T> class BroadcastStream
{
public:
    using Listener = std::function<void(const T &)>;

    BroadcastStream()
        : m_context(std::make_unique<QObject>())
    {
    }
    BroadcastStream(const BroadcastStream &) = delete;
    BroadcastStream &operator=(const BroadcastStream &) = delete;

    bool isClosed() const { return m_closed; }
    // After close, add does nothing; items added before still reach their listeners.
    void close() { m_closed = true; }

    [[nodiscard]] Subscription subscribe(Listener listener)
    {
        return m_listeners.add(std::move(listener));
    }
    int listenerCount() const { return m_listeners.count(); }

    bool add(T item)
    {
        if (m_closed) {
            return false;
        }
        if (m_listeners.empty()) {
            return true;
        }
        // One queued call per item keeps the order; the context object drops calls still
        // pending when the stream is destroyed.
        QMetaObject::invokeMethod(
            m_context.get(),
            [listeners = m_listeners.snapshot(), item = std::move(item)]() {
                ListenerList<T>::tell(listeners, item);
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    ListenerList<T> m_listeners;
    std::unique_ptr<QObject> m_context;
    bool m_closed = false;
};
