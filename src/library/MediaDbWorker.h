#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include <QFuture>
#include <QList>
#include <QPromise>

#include "core/Log.h"
#include "models/Snackbar.h"

// The media database's background worker: one thread that runs the database's jobs one at
// a time in the order they were queued, so the one connection, which lives on it, sees every
// write before any statement queued after it. The event loop hands work over and receives
// the finished results; it never waits on the disk.
//
// A job logs as the rest of the program does, but its lines (and any notice it raises) are
// kept with its result and written on the event loop when the result is delivered, in the
// order the jobs ran. Results are delivered on the event loop (a queued call), or at once by
// a caller that waits (now) and by stop.
class MediaDbWorker
{
public:
    MediaDbWorker() = default;
    ~MediaDbWorker();
    MediaDbWorker(const MediaDbWorker &) = delete;
    MediaDbWorker &operator=(const MediaDbWorker &) = delete;

    // True on the worker thread.
    static bool onWorkerThread();

    // Queues work; the future finishes on the event loop once the job ran and its lines are
    // written. An exception the job throws finishes the future with it.
    template <typename F> QFuture<std::invoke_result_t<F>> later(F work);

    // Queues work and waits for it: the results of the jobs before it are delivered, then
    // its own lines are written and its result returned (an exception it threw is thrown
    // here). On the worker thread itself the work simply runs.
    template <typename F> std::invoke_result_t<F> now(F work);

    // A notice raised by a job: shown when the job's result is delivered (at once off the
    // worker).
    static void showNotice(const SnackbarRequest &notice);

    // Lets the queued jobs run, ends the thread and joins it, then delivers every result. A
    // job queued afterwards starts the thread again.
    void stop();

    // Delivers the results of finished jobs, in order, on the calling thread.
    void deliverFinished();

private:
    struct Effects
    {
        LogLines lines;
        QList<SnackbarRequest> notices;
    };

    // Queues a job; its number counts the jobs ever queued.
    quint64 post(std::function<void()> job);
    // Called on the worker when a job ran: completion delivers it.
    void finished(std::function<void()> completion);
    static void apply(const Effects &effects);
    void run();

    // Runs work on the worker with its lines and notices captured into effects.
    template <typename F> static auto captured(F &work, Effects &effects);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_jobs;
    std::deque<std::function<void()>> m_finished;
    std::thread m_thread;
    bool m_stopping = false;
    quint64 m_postedCount = 0;
    quint64 m_finishedCount = 0;
};

// The one worker of the media database.
MediaDbWorker &mediaDbWorker();

namespace mediadbworker_detail {
// The notices of the job running on this thread, or nothing.
QList<SnackbarRequest> *&capturedNotices();
}

template <typename F> auto MediaDbWorker::captured(F &work, Effects &effects)
{
    LogCapture capture(effects.lines);
    QList<SnackbarRequest> *const previous = mediadbworker_detail::capturedNotices();
    mediadbworker_detail::capturedNotices() = &effects.notices;
    struct Restore
    {
        QList<SnackbarRequest> *previous;
        ~Restore() { mediadbworker_detail::capturedNotices() = previous; }
    } restore { previous };
    return work();
}

template <typename F> QFuture<std::invoke_result_t<F>> MediaDbWorker::later(F work)
{
    using Result = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    post([this, promise, work = std::move(work)]() mutable {
        auto effects = std::make_shared<Effects>();
        std::exception_ptr error;
        if constexpr (std::is_void_v<Result>) {
            try {
                captured(work, *effects);
            } catch (...) {
                error = std::current_exception();
            }
            finished([promise, effects, error] {
                apply(*effects);
                if (error) {
                    promise->setException(error);
                }
                promise->finish();
            });
        } else {
            auto result = std::make_shared<std::optional<Result>>();
            try {
                *result = captured(work, *effects);
            } catch (...) {
                error = std::current_exception();
            }
            finished([promise, effects, result, error] {
                apply(*effects);
                if (error) {
                    promise->setException(error);
                } else {
                    promise->addResult(std::move(**result));
                }
                promise->finish();
            });
        }
    });
    return future;
}

template <typename F> std::invoke_result_t<F> MediaDbWorker::now(F work)
{
    using Result = std::invoke_result_t<F>;
    if (onWorkerThread()) {
        return work();
    }
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    std::optional<Stored> result;
    std::exception_ptr error;
    bool delivered = false;
    // The job's own completion runs in deliverFinished below, on this thread, so it may
    // write into the locals.
    const quint64 number = post([&, this] {
        Effects effects;
        try {
            if constexpr (std::is_void_v<Result>) {
                captured(work, effects);
                result = true;
            } else {
                result = captured(work, effects);
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished([&, effects = std::move(effects)] {
            apply(effects);
            delivered = true;
        });
    });
    {
        std::unique_lock guard(m_lock);
        m_done.wait(guard, [&] { return m_finishedCount >= number; });
    }
    deliverFinished();
    Q_ASSERT(delivered);
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<Result>) {
        return std::move(*result);
    }
}

// The first line of a database operation that may be called off the worker: there it runs
// the call on the worker and waits for its turn (the call's own lines are written on return).
#define MEDIA_DB_ON_WORKER(call)                                                                   \
    if (!MediaDbWorker::onWorkerThread()) {                                                        \
        return mediaDbWorker().now([&] { return call; });                                          \
    }
