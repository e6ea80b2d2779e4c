#pragma once

#include <functional>
#include <utility>
#include <vector>

// A listener's place at a source (an Observable, a BroadcastStream, the window's events):
// the listener is told while the handle lives, and destroying, resetting or overwriting
// the handle unsubscribes it. Handles move but never copy, so each listener has exactly
// one owner. A handle holds only a weak link to its source: one that outlives its source
// does nothing when it goes.
//
// Keep the handle in the object whose members the listener touches, so the listener
// cannot outlive what it uses.
class [[nodiscard]] Subscription
{
public:
    Subscription() = default;
    // The source's own step that removes the listener; called once at most.
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    Subscription(Subscription &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { reset(); }

    // Unsubscribes now; the handle is empty afterwards.
    void reset()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr)) {
            cancel();
        }
    }
    // Whether the handle still holds a listener's place (moved-from and reset handles do not).
    explicit operator bool() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// Listeners that end together: every handle added is kept until clear() or the destructor.
class Subscriptions
{
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions &) = delete;
    Subscriptions &operator=(const Subscriptions &) = delete;
    ~Subscriptions() { clear(); }

    void add(Subscription subscription) { m_handles.push_back(std::move(subscription)); }
    // Subscribes to a source whose values themselves do not matter: any change calls changed.
    template <typename Source> void follow(Source &source, std::function<void()> changed)
    {
        add(source.subscribe([changed = std::move(changed)](const auto &) { changed(); }));
    }
    // Follows each source with the one listener, in the order given.
    template <typename... Sources>
    void followAll(const std::function<void()> &changed, Sources &...sources)
    {
        (follow(sources, changed), ...);
    }
    void clear()
    {
        // Moved out first: an unsubscription that adds or clears finds an empty group.
        auto handles = std::move(m_handles);
        m_handles.clear();
        handles.clear();
    }
    bool empty() const { return m_handles.empty(); }

private:
    std::vector<Subscription> m_handles;
};
