#pragma once

#include <functional>
#include <utility>

#include "core/ListenerList.h"
#include "core/Subscription.h"

// A change-notifying value holder: listeners hear of a new value only when it differs
// from the old one, in the order they subscribed. Each listener stays while the handle
// subscribe returned lives.
template <typename T> class Observable
{
public:
    using Listener = std::function<void(const T &)>;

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
        // The listeners of this moment: one may subscribe or unsubscribe while being told.
        m_listeners.tell(m_value);
        return true;
    }
    Observable &operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    [[nodiscard]] Subscription subscribe(Listener listener)
    {
        return m_listeners.add(std::move(listener));
    }
    int listenerCount() const { return m_listeners.count(); }

    // Sets a value without telling anyone (start values and test resets).
    void reset(T value) { m_value = std::move(value); }

private:
    T m_value {};
    ListenerList<T> m_listeners;
};
