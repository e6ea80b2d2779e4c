/*
 * Lets coroutines wait for a one-time event or a delay, and runs work whose escaped exceptions end
 * up in the log. A waiter parks its handle in a State shared with its wakers; wake stores the
 * value and posts the resumption, and the Wakeup's destructor empties the handle, so either side
 * may go first. CompletionSignal holds its waiters weakly, and waitFor lets completion and a timer
 * compete for one State.
 */
#include "core/Async.h"

#include <exception>

#include <QTimer>

#include "core/Log.h"

struct Wakeup::State
{
    std::coroutine_handle<> handle; // set while the coroutine waits
    // Stays set after the first wake, so an await that begins later goes on at once.
    bool woken = false;
    bool value = false;
};

Wakeup::Wakeup()
    : m_state(std::make_shared<State>())
{
}

Wakeup::~Wakeup()
{
    // A resumption posted earlier finds no handle and does nothing.
    m_state->handle = {};
}

void Wakeup::wake(const std::shared_ptr<State> &state, QObject *context, bool value)
{
    if (state->woken) {
        return;
    }
    state->woken = true;
    state->value = value;
    QMetaObject::invokeMethod(
        context,
        [state]() {
            // The handle is taken out before resuming, since the resumed coroutine may destroy its
            // Wakeup; the captured state outlives the call.
            if (std::coroutine_handle<> handle = std::exchange(state->handle, {})) {
                handle.resume();
            }
        },
        Qt::QueuedConnection);
}

bool Wakeup::Awaiter::await_ready() const noexcept { return state->woken; }

void Wakeup::Awaiter::await_suspend(std::coroutine_handle<> handle) noexcept
{
    state->handle = handle;
}

bool Wakeup::Awaiter::await_resume() const noexcept { return state->value; }

void CompletionSignal::complete()
{
    if (m_completed) {
        return;
    }
    m_completed = true;
    // Coroutines resume on a later turn, while slots connected directly to completed run inside
    // this call.
    for (const std::weak_ptr<Wakeup::State> &waiter : std::exchange(m_waiters, {})) {
        if (std::shared_ptr<Wakeup::State> state = waiter.lock()) {
            Wakeup::wake(state, this, true);
        }
    }
    Q_EMIT completed();
}

void CompletionSignal::addWaiter(const Wakeup &waiter)
{
    // Abandoned and timed-out waits leave expired entries; pruning them here keeps the list from
    // growing.
    std::erase_if(m_waiters, [](const std::weak_ptr<Wakeup::State> &w) { return w.expired(); });
    m_waiters.push_back(waiter.state());
}

QCoro::Task<> CompletionSignal::wait()
{
    if (m_completed) {
        co_return;
    }
    Wakeup wakeup;
    addWaiter(wakeup);
    co_await wakeup;
}

QCoro::Task<bool> CompletionSignal::waitFor(int limitMs)
{
    if (m_completed) {
        co_return true;
    }
    Wakeup wakeup;
    addWaiter(wakeup);
    // With a limit of 500 and completion at 300, the wake at 500 finds woken set and returns, so
    // the result stays true.
    QTimer::singleShot(
        limitMs, this, [state = wakeup.state(), this]() { Wakeup::wake(state, this, false); });
    const bool completedInTime = co_await wakeup;
    co_return completedInTime;
}

void CompletionSignal::resetForTesting()
{
    m_completed = false;
    m_waiters.clear();
}

namespace {
void logEscapedFailure(const QString &what, const std::exception *error)
{
    if (error) {
        logAtLevel(QStringLiteral("ERROR:\t") + what + QStringLiteral(" failed: ")
                + QString::fromUtf8(error->what()),
            1);
    } else {
        logAtLevel(QStringLiteral("ERROR:\t") + what + QStringLiteral(" failed."), 1);
    }
}

// Both parameters are taken by value and so live in this coroutine's frame, which can outlast the
// startDetached call.
QCoro::Task<> runGuarded(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception &error) {
        logEscapedFailure(what, &error);
    } catch (...) {
        logEscapedFailure(what, nullptr);
    }
}
} // namespace

void runLogged(const std::function<void()> &work, const QString &what)
{
    try {
        work();
    } catch (const std::exception &error) {
        logEscapedFailure(what, &error);
    } catch (...) {
        logEscapedFailure(what, nullptr);
    }
}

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
