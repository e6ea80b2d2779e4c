#pragma once

#include <functional>
#include <utility>
#include <vector>

// A change-notifying value holder: listeners hear of a new value only when it differs
// from the old one. Listeners are removed by the id that subscribe returned.
template <typename T> class Observable
{
public:
    using Listener = std::function<void(const T &)>;
    using ListenerId = int;

    Observable() = default;
    explicit Observable(T initial)
        : m_value(std::move(initial))
    {
    }
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &value() const { return m_value; }
    operator const T &() const { return m_value; }

    // Returns true when the value changed (and listeners were told).
    bool set(T newValue)
    {
        if (newValue == m_value) {
            return false;
        }
        m_value = std::move(newValue);
        // Copy first: a listener may subscribe or unsubscribe while being told.
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners) {
            if (isSubscribed(id)) {
                listener(m_value);
            }
        }
        return true;
    }
    Observable &operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    ListenerId subscribe(Listener listener)
    {
        const ListenerId id = ++m_lastId;
        m_listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void unsubscribe(ListenerId id)
    {
        std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
    }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    // Sets a value without telling anyone (start values and test resets).
    void reset(T value) { m_value = std::move(value); }

private:
    bool isSubscribed(ListenerId id) const
    {
        for (const auto &entry : m_listeners) {
            if (entry.first == id) {
                return true;
            }
        }
        return false;
    }

    T m_value {};
    std::vector<std::pair<ListenerId, Listener>> m_listeners;
    ListenerId m_lastId = 0;
};

// Listeners that end together: each follow() subscribes, and clear() or the destructor
// unsubscribes them all. The values followed must outlive the subscriptions.
class Subscriptions
{
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions &) = delete;
    Subscriptions &operator=(const Subscriptions &) = delete;
    ~Subscriptions() { clear(); }

    template <typename T> void follow(Observable<T> &value, std::function<void()> changed)
    {
        const auto id = value.subscribe([changed = std::move(changed)](const T &) { changed(); });
        m_unsubscribes.push_back([&value, id] { value.unsubscribe(id); });
    }
    void clear()
    {
        const auto unsubscribes = std::move(m_unsubscribes);
        m_unsubscribes.clear();
        for (const auto &unsubscribe : unsubscribes) {
            unsubscribe();
        }
    }
    bool empty() const { return m_unsubscribes.empty(); }

private:
    std::vector<std::function<void()>> m_unsubscribes;
};
