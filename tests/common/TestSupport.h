#pragma once

#include <functional>

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "core/Clock.h"

// Runs a task to its end on the event loop and returns its result.
template <typename T> T runTask(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
inline void runTask(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Runs the event loop for the given time, however loaded the machine: for what must (or
// must not) happen within a time.
void runEventsFor(int milliseconds);

// A wait's bound stretched by how far the machine is over-committed (the load average per
// core, up to eight times): tests wait for a state, and the bound only says when to give
// up, so a loaded machine must not make a sound run fail.
int boundUnderLoad(int timeoutMs);

// A local date and time as a clock time point, for fixed time stamps in tests.
Clock::TimePoint localTimePoint(
    int year, int month, int day, int hour, int minute, int second, long microseconds = 0);

// Runs ffmpeg quietly in the folder (overwriting outputs); returns its error text, empty
// on success. For media fixtures made at test time.
QString runFfmpeg(const QString &folder, QStringList arguments);

QByteArray readFileBytes(const QString &path);
QString readFileText(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Counts the events of one type that reach the object it is installed on, and passes them on.
struct EventCounter : QObject
{
    explicit EventCounter(QEvent::Type counted)
        : type(counted)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == type;
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

// The platform's long-press and double-click times for one test, put back afterwards.
class GestureTimes
{
public:
    GestureTimes(int longPressMs, int doubleClickMs);
    ~GestureTimes();
    GestureTimes(const GestureTimes &) = delete;
    GestureTimes &operator=(const GestureTimes &) = delete;

private:
    int m_longPressMs;
    int m_doubleClickMs;
};

// A fresh application folder for one test: appFolder and its derived paths point into a
// temporary folder, logging starts closed, and everything is reset afterwards.
class AppFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }
    // Opens the log in the application folder at the given level.
    void openLog(int level);
    QString logText() const;

    QTemporaryDir m_dir;
};
