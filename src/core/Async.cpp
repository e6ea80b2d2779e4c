#include "core/Async.h"

#include <exception>

#include <QCoreApplication>
#include <QTimer>

#include "core/Log.h"

void CompletionSignal::complete()
{
    if (m_completed) {
        return;
    }
    m_completed = true;
    Q_EMIT completed();
}

void CompletionSignal::resetForTesting()
{
    // The waiters resume through queued calls. Those of the last completion run first: a
    // second completion before they ran would resume a waiter twice, the second time after
    // its frame has gone.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_completed = false;
}

QCoro::Task<> CompletionSignal::wait()
{
    if (m_completed) {
        co_return;
    }
    auto done = qCoro(this, &CompletionSignal::completed);
    co_await done;
}

namespace {
QCoro::Task<> runGuarded(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception &error) {
        logAtLevel(QStringLiteral("ERROR:\t") + what + QStringLiteral(" failed: ")
                       + QString::fromUtf8(error.what()),
                   1);
    } catch (...) {
        logAtLevel(QStringLiteral("ERROR:\t") + what + QStringLiteral(" failed."), 1);
    }
}
}  // namespace

void startDetached(QCoro::Task<> task, QString what)
{
    // A QCoro task that nobody awaits keeps its frame alive until it finishes.
    runGuarded(std::move(task), std::move(what));
}

QCoro::Task<> delayMs(int milliseconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(milliseconds);
    co_await timer;
}
