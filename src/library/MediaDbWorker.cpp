/*
 * Runs queued jobs on one thread and hands their results back through a second queue. post adds a
 * job and starts the thread if none is running; run takes jobs in order, and each job ends by
 * passing its completion to finished. That wakes waiting callers and asks the event loop to call
 * deliverFinished, which runs the completions in order. m_lock guards both queues, the counters
 * and m_stopping.
 */
#include "library/MediaDbWorker.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
thread_local bool isWorkerThread = false;
}

QList<SnackbarRequest> *&mediadbworker_detail::capturedNotices()
{
    thread_local QList<SnackbarRequest> *notices = nullptr;
    return notices;
}

MediaDbWorker &mediaDbWorker()
{
    static MediaDbWorker worker;
    return worker;
}

MediaDbWorker::~MediaDbWorker()
{
    std::unique_lock guard(m_lock);
    m_stopping = true;
    m_wake.notify_all();
    guard.unlock();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool MediaDbWorker::onWorkerThread() { return isWorkerThread; }

void MediaDbWorker::showNotice(const SnackbarRequest &notice)
{
    if (QList<SnackbarRequest> *notices = mediadbworker_detail::capturedNotices()) {
        notices->append(notice);
        return;
    }
    showSnackbar(notice);
}

quint64 MediaDbWorker::post(std::function<void()> job)
{
    std::unique_lock guard(m_lock);
    if (!m_thread.joinable()) {
        m_stopping = false;
        m_thread = std::thread([this] { run(); });
    }
    m_jobs.push_back(std::move(job));
    m_wake.notify_one();
    return ++m_postedCount;
}

void MediaDbWorker::run()
{
    isWorkerThread = true;
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            return; // stopping, with every job done
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Released while the job runs, because the job calls finished, which takes the same
        // non-recursive mutex.
        guard.unlock();
        job();
        guard.lock();
    }
}

void MediaDbWorker::finished(std::function<void()> completion)
{
    {
        const std::lock_guard guard(m_lock);
        m_finished.push_back(std::move(completion));
        // Raised under the same lock as the push, so a caller in now that sees its number reached
        // also finds its completion queued.
        ++m_finishedCount;
    }
    m_done.notify_all();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [this] { deliverFinished(); }, Qt::QueuedConnection);
    }
}

void MediaDbWorker::deliverFinished()
{
    for (;;) {
        std::function<void()> completion;
        {
            const std::lock_guard guard(m_lock);
            if (m_finished.empty()) {
                return;
            }
            completion = std::move(m_finished.front());
            m_finished.pop_front();
        }
        // Run without the lock, so a completion may itself queue a job.
        completion();
    }
}

void MediaDbWorker::apply(const Effects &effects)
{
    writeLogLines(effects.lines);
    for (const SnackbarRequest &notice : effects.notices) {
        showSnackbar(notice);
    }
}

void MediaDbWorker::stop()
{
    {
        std::unique_lock guard(m_lock);
        m_stopping = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    {
        const std::lock_guard guard(m_lock);
        m_stopping = false;
    }
    deliverFinished();
}
