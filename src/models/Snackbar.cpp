#include "models/Snackbar.h"

#include "core/Log.h"
#include "settings/Settings.h"

Observable<bool> snackbarsSuppressed(true);
const QColor snackbarInfoColor(0x21, 0x21, 0x21, 0xE6);
const QColor snackbarErrorColor(0xB7, 0x1C, 0x1C, 0xE6);

namespace {
constexpr int gapBetweenMs = 50;
}

SnackbarQueue::SnackbarQueue()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_gap) {
            m_gap = false;
            showNext();
            return;
        }
        m_current.reset();
        Q_EMIT currentChanged();
        m_gap = true;
        m_timer.start(gapBetweenMs);
    });
}

void SnackbarQueue::show(SnackbarRequest request)
{
    if (m_current && m_current->sameTextAs(request)) {
        return;
    }
    m_waiting.push_back(std::move(request));
    if (!m_current && !m_timer.isActive()) {
        showNext();
    }
}

void SnackbarQueue::showNext()
{
    if (m_waiting.empty()) {
        return;
    }
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    Q_EMIT currentChanged();
    m_timer.start(qMax(0, m_current->slideInMs) + qMax(0, m_current->holdMs)
                  + qMax(0, m_current->slideOutMs));
}

void SnackbarQueue::clear()
{
    m_waiting.clear();
    m_timer.stop();
    m_gap = false;
    m_current.reset();
    Q_EMIT currentChanged();
}

SnackbarQueue &snackbarQueue()
{
    static SnackbarQueue queue;
    return queue;
}

void showSnackbar(SnackbarRequest request)
{
    // [Display] NotificationsEnabled off means no notification at all; log lines stay.
    if (!notificationsEnabled.value() || snackbarsSuppressed.value()) {
        logAtLevel(QStringLiteral("[SNACKBAR]: 🪶 Notification skipped: \"") + request.title + u'"', 5);
        return;
    }
    snackbarQueue().show(std::move(request));
}
