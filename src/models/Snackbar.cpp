#include "models/Snackbar.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "settings/Settings.h"

Observable<bool> snackbarsSuppressed(true);
const QColor snackbarInfoColor(0x31, 0x1B, 0x92);
const QColor snackbarErrorColor(0xD3, 0x2F, 0x2F);

namespace {
const QString queueTag = QStringLiteral("[SnackbarQueue]: 🍿");
} // namespace

QString SnackbarRequest::textKey() const
{
    return title.value_or(QString()) + u'|' + line2.value_or(QString()) + u'|'
        + line3.value_or(QString());
}

SnackbarQueue::SnackbarQueue()
{
    m_suppressedListener = snackbarsSuppressed.subscribe([this](bool suppressed) {
        if (!suppressed) {
            releaseDeferred();
        }
    });
    m_gap.setSingleShot(true);
    m_gap.setInterval(gapMs);
    connect(&m_gap, &QTimer::timeout, this, &SnackbarQueue::runNext);
}

SnackbarQueue::~SnackbarQueue() = default;

bool SnackbarQueue::takesPlace(Deferred &kept) const
{
    if (kept.bounds) {
        kept.request.bounds = kept.bounds();
    }
    return m_presenter && !kept.request.bounds.value_or(m_presenter->defaultBounds()).isEmpty();
}

void SnackbarQueue::showWhenAllowed(SnackbarRequest request, std::function<QRectF()> bounds)
{
    Deferred kept { std::move(request), std::move(bounds) };
    if (notificationsEnabled.value() && !snackbarsSuppressed.value() && takesPlace(kept)) {
        showSnackbar(std::move(kept.request));
        return;
    }
    logAtLevel(
        queueTag + QStringLiteral(" Kept until notifications may show: ") + kept.request.textKey(),
        4);
    m_deferred.push_back(std::move(kept));
}

void SnackbarQueue::releaseDeferred()
{
    if (m_deferred.empty()) {
        return;
    }
    if (!notificationsEnabled.value()) {
        m_deferred.clear();
        return;
    }
    if (!m_presenter) {
        return; // no window yet: they wait for the next time
    }
    // One without a place on the screen yet (the screen areas are laid out after the
    // first skin) waits for the next time as well.
    std::vector<Deferred> waiting;
    for (Deferred &kept : m_deferred) {
        if (!takesPlace(kept)) {
            waiting.push_back(std::move(kept));
        } else {
            m_pending.push_back(std::move(kept.request));
        }
    }
    m_deferred = std::move(waiting);
    runNext();
}

void SnackbarQueue::showSnackbar(SnackbarRequest request)
{
    if (!notificationsEnabled.value() || snackbarsSuppressed.value()) {
        logAtLevel(queueTag + QStringLiteral("Notifications disabled, snackbar skipped."), 3);
        return;
    }
    // Only a repeat of what is on screen is dropped: the same text again later (a second
    // screenshot) is news again.
    if (m_current && request.textKey() == m_current->textKey()) {
        logAtLevel(queueTag + QStringLiteral(" Duplicate message ignored."), 3);
        return;
    }
    if (!m_presenter) {
        return; // no window yet
    }
    if (m_showing) {
        // The newer request wins: the one on screen goes at once, without its slide-out,
        // and the new one follows as soon as it has gone.
        const int closing = m_job;
        m_presenter->closeCurrent();
        m_showing = false;
        if (closing != 0 && m_openJobs.contains(closing)) {
            m_waitingForClose.emplace_back(closing, std::move(request));
            return;
        }
    }
    m_pending.push_back(std::move(request));
    runNext();
}

void SnackbarQueue::runNext()
{
    if (m_showing || m_pending.empty()) {
        return;
    }
    SnackbarRequest request = std::move(m_pending.front());
    m_pending.pop_front();
    startJob(std::move(request));
}

void SnackbarQueue::startJob(SnackbarRequest request)
{
    if (!m_presenter) {
        return; // the window went away after the request was accepted
    }
    m_showing = true;
    const QRectF bounds = request.bounds.value_or(m_presenter->defaultBounds());
    logAtLevel(queueTag + QStringLiteral(" Effective bounds: ") + describeRect(bounds), 4);
    const int job = ++m_lastJob;
    m_job = job;
    m_openJobs.insert(job);
    m_currentText = request.textKey();
    m_current = request;
    Q_EMIT currentChanged();
    m_presenter->present(request, bounds, [this, job] { onRouteClosed(job); });
}

void SnackbarQueue::onRouteClosed(int job)
{
    if (!m_openJobs.remove(job)) {
        return; // a route reported twice, or after clear()
    }
    if (job == m_job) {
        m_job = 0;
        m_showing = false;
        m_current.reset();
        Q_EMIT currentChanged();
        m_gap.start();
    }
    // The requests that closed this one follow at once when nothing else has started
    // meanwhile; otherwise they wait their turn behind it.
    bool released = false;
    for (auto it = m_waitingForClose.begin(); it != m_waitingForClose.end();) {
        if (it->first == job) {
            m_pending.push_back(std::move(it->second));
            it = m_waitingForClose.erase(it);
            released = true;
        } else {
            ++it;
        }
    }
    if (released) {
        runNext();
    }
}

void SnackbarQueue::clear()
{
    m_pending.clear();
    m_deferred.clear();
    m_waitingForClose.clear();
    m_gap.stop();
    m_showing = false;
    m_job = 0;
    m_openJobs.clear();
    m_currentText.reset();
    m_current.reset();
    Q_EMIT currentChanged();
}

SnackbarQueue &snackbarQueue()
{
    static SnackbarQueue queue;
    return queue;
}

void showSnackbar(SnackbarRequest request) { snackbarQueue().showSnackbar(std::move(request)); }

void showSnackbarWhenAllowed(SnackbarRequest request, std::function<QRectF()> bounds)
{
    snackbarQueue().showWhenAllowed(std::move(request), std::move(bounds));
}

namespace {

const StartValues startValues { snackbarsSuppressed };

} // namespace

void resetSnackbarsForTesting()
{
    startValues.restore();
    snackbarQueue().clear();
    snackbarQueue().setPresenter(nullptr);
}
