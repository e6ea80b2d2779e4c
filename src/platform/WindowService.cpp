#include "platform/WindowService.h"

int WindowService::addListener(WindowEventListener listener)
{
    const int id = ++m_lastListenerId;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void WindowService::removeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
}

void WindowService::notifyListeners(const QString &eventName)
{
    // Copy first: a listener may remove itself while it is told.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        listener(eventName);
    }
}
