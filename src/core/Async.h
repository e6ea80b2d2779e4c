#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

// The resumption of one waiting coroutine. A waker resumes the coroutine on a later turn
// of the event loop (never inside the call that wakes it), at most once, and only while
// the coroutine still waits there: a coroutine destroyed meanwhile is never touched.
class Wakeup
{
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;

    struct State;
    // The handle a waker keeps; waking through it after the waiter is gone does nothing.
    std::shared_ptr<State> state() const { return m_state; }
    // Wakes the waiter with the value; the resumption is posted to context and dropped
    // with it. Only the first wake counts.
    static void wake(const std::shared_ptr<State> &state, QObject *context, bool value);

    struct Awaiter
    {
        State *state;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle) noexcept;
        bool await_resume() const noexcept;
    };
    Awaiter operator co_await() const noexcept { return Awaiter { m_state.get() }; }

private:
    std::shared_ptr<State> m_state;
};

// A one-shot completion signal: completes at most once, and an await that begins after
// the completion returns at once instead of waiting for a signal that already passed.
// It keeps its waiters itself, so no wait outlives the coroutine that waits.
class CompletionSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCompleted() const { return m_completed; }
    void complete();
    QCoro::Task<> wait();
    // Waits at most limitMs; true when the signal completed.
    QCoro::Task<bool> waitFor(int limitMs);
    // Back to unfulfilled; only for tests. Coroutines still waiting are let go for good:
    // a completion in a later test never resumes them.
    void resetForTesting();

Q_SIGNALS:
    void completed();

private:
    void addWaiter(const Wakeup &waiter);

    bool m_completed = false;
    std::vector<std::weak_ptr<Wakeup::State>> m_waiters;
};

// Waits for the next emission of a signal of obj (or until obj is destroyed). Unlike a
// plain signal awaiter it is safe against a signal that repeats quickly and against the
// waiting coroutine being destroyed first.
template <typename T, typename Signal> QCoro::Task<> nextEmission(T *obj, Signal signal)
{
    QPointer<T> guard(obj);
    if (guard.isNull()) {
        co_return;
    }
    struct Connections
    {
        QMetaObject::Connection emitted;
        QMetaObject::Connection gone;
        ~Connections()
        {
            QObject::disconnect(emitted);
            QObject::disconnect(gone);
        }
    };
    Wakeup wakeup;
    std::shared_ptr<Wakeup::State> state = wakeup.state();
    // Disconnected also when the waiting coroutine is destroyed before the signal comes.
    Connections connections { QObject::connect(obj, signal, obj,
                                  [state, obj](auto &&...) { Wakeup::wake(state, obj, true); }),
        QObject::connect(
            obj, &QObject::destroyed, qApp, [state]() { Wakeup::wake(state, qApp, false); }) };
    co_await wakeup;
}

// Starts a task without waiting for it. The task runs on; an exception that escapes it
// is logged under what, never lost and never allowed to end the program.
void startDetached(QCoro::Task<> task, QString what);
// Runs work at once, for work that never waits: an exception that escapes it is logged as
// startDetached logs one, without the coroutine frames a detached task costs.
void runLogged(const std::function<void()> &work, const QString &what);

// Waits on the event loop for the given number of milliseconds.
QCoro::Task<> delayMs(int milliseconds);
