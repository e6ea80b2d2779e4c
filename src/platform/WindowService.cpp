#include "platform/WindowService.h"

Subscription WindowService::addListener(WindowEventListener listener)
{
    return m_listeners.add(std::move(listener));
}

void WindowService::notifyListeners(const QString &eventName)
{
    // A listener may remove itself, or another, while it is told.
    m_listeners.tell(eventName);
}
