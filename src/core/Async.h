#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

// A one-shot completion signal: completes at most once, and an await that begins after
// the completion returns at once instead of waiting for a signal that already passed.
class CompletionSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCompleted() const { return m_completed; }
    void complete();
    QCoro::Task<> wait();
    // Back to unfulfilled; only for tests.
    void resetForTesting();

Q_SIGNALS:
    void completed();

private:
    bool m_completed = false;
};

// Starts a task without waiting for it. The task runs on; an exception that escapes it
// is logged under what, never lost and never allowed to end the program.
void startDetached(QCoro::Task<> task, QString what);

// Waits on the event loop for the given number of milliseconds.
QCoro::Task<> delayMs(int milliseconds);
