#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Subscription.h"

// The listeners of one source in the order they subscribed, each removed by the handle
// that add() returned. A notification tells the listeners subscribed when it began, but
// skips any that unsubscribed meanwhile (a listener that goes during a notification is
// not called again, not even in the same notification). Once the list is destroyed no
// listener is told, and the handles left do nothing.
template <typename T> class ListenerList
{
    struct Entry;

public:
    using Listener = std::function<void(const T &)>;
    // The listeners of one moment; it keeps each listener alive (one that unsubscribes
    // while it is being told is not destroyed under itself).
    using Snapshot = std::vector<std::shared_ptr<Entry>>;

    ListenerList() = default;
    ListenerList(const ListenerList &) = delete;
    ListenerList &operator=(const ListenerList &) = delete;
    ~ListenerList()
    {
        for (const auto &entry : m_state->entries) {
            entry->active = false;
        }
    }

    [[nodiscard]] Subscription add(Listener listener)
    {
        auto entry = std::make_shared<Entry>(std::move(listener));
        m_state->entries.push_back(entry);
        return Subscription(
            [state = std::weak_ptr<State>(m_state), weakEntry = std::weak_ptr<Entry>(entry)] {
                const auto entry = weakEntry.lock();
                if (!entry) {
                    return;
                }
                entry->active = false;
                if (const auto live = state.lock()) {
                    std::erase(live->entries, entry);
                }
            });
    }
    int count() const { return static_cast<int>(m_state->entries.size()); }
    bool empty() const { return m_state->entries.empty(); }

    Snapshot snapshot() const { return m_state->entries; }
    static void tell(const Snapshot &listeners, const T &value)
    {
        for (const auto &entry : listeners) {
            if (entry->active) {
                entry->listener(value);
            }
        }
    }
    void tell(const T &value) const { tell(snapshot(), value); }

private:
    struct Entry
    {
        explicit Entry(Listener l)
            : listener(std::move(l))
        {
        }
        Listener listener;
        bool active = true;
    };
    struct State
    {
        std::vector<std::shared_ptr<Entry>> entries;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
