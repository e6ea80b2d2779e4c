#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>

// A broadcast stream: every item added goes to each listener subscribed at that moment,
// delivered later on the same event loop (never inside add) and in the order added.
// There is no replay for later listeners. A listener that unsubscribes before a pending
// item reaches it does not get that item, so a listener may go away safely.
template <typename T> class BroadcastStream
{
public:
    using Listener = std::function<void(const T &)>;
    using SubscriptionId = int;

    BroadcastStream()
        : m_context(std::make_unique<QObject>())
    {
    }
    BroadcastStream(const BroadcastStream &) = delete;
    BroadcastStream &operator=(const BroadcastStream &) = delete;

    bool isClosed() const { return m_closed; }
    // After close, add does nothing; items added before still reach their listeners.
    void close() { m_closed = true; }

    SubscriptionId subscribe(Listener listener)
    {
        auto entry = std::make_shared<Entry>(Entry { ++m_lastId, std::move(listener), true });
        m_entries.push_back(entry);
        return entry->id;
    }
    void unsubscribe(SubscriptionId id)
    {
        std::erase_if(m_entries, [id](const auto &entry) {
            if (entry->id == id) {
                entry->active = false;
                return true;
            }
            return false;
        });
    }
    int listenerCount() const { return static_cast<int>(m_entries.size()); }

    bool add(T item)
    {
        if (m_closed) {
            return false;
        }
        if (m_entries.empty()) {
            return true;
        }
        // One queued call per item keeps the order; the context object drops calls still
        // pending when the stream is destroyed.
        QMetaObject::invokeMethod(
            m_context.get(),
            [entries = m_entries, item = std::move(item)]() {
                for (const auto &entry : entries) {
                    if (entry->active) {
                        entry->listener(item);
                    }
                }
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    struct Entry
    {
        SubscriptionId id;
        Listener listener;
        bool active;
    };

    std::unique_ptr<QObject> m_context;
    std::vector<std::shared_ptr<Entry>> m_entries;
    SubscriptionId m_lastId = 0;
    bool m_closed = false;
};
