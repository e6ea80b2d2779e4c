/*
 * Helpers shared by the test programs: waits that keep the event loop turning, file and ffmpeg
 * helpers, and a temporary application folder for each test. The waits call processEvents in a
 * loop, so timers and queued calls go on running while a test waits. The application's globals are
 * the shared state here: AppFolderTest points them into its folder in SetUp and resets them in
 * TearDown. A test that reads logText calls openLog first.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStyleHints>

#include "FloorResets.h"

#include "app/AppReset.h"
#include "colors/ColorsReset.h"
#include "core/AppFolders.h"
#include "core/CoreReset.h"
#include "core/Log.h"
#include "display/DisplayReset.h"
#include "library/LibraryReset.h"
#include "models/ModelsReset.h"
#include "playback/PlaybackReset.h"
#include "savers/SaversReset.h"
#include "screen/ScreenReset.h"
#include "settings/SettingsReset.h"
#include "skins/SkinsReset.h"

int boundUnderLoad(int timeoutMs)
{
    double load = 0;
    // getloadavg returns how many samples it filled in, or -1; without a load figure the timeout
    // stays as given.
    if (::getloadavg(&load, 1) != 1) {
        return timeoutMs;
    }
    // The cores this process may run on (taskset, a container's CPU set), not all the
    // machine has: the load of the whole machine crowds onto them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int usable = ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0
        ? CPU_COUNT(&allowed)
        : int(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when it cannot tell, so at least one core is assumed and
    // the division below holds.
    const double cores = std::max(1, usable);
    // With a timeout of 5000 and 4 usable cores, a load of 12 gives 3 and so 15000 ms; a load of 2
    // gives 0.5, raised to 1, so 5000 ms; a load of 64 gives 16, cut to 8, so 40000 ms.
    return int(timeoutMs * std::clamp(load / cores, 1.0, 8.0));
}

void runEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const int bound = boundUnderLoad(timeoutMs);
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock. One that already holds needs no event loop turn,
    // and one that comes true during a slow last turn still counts although the bound has passed.
    while (!condition()) {
        if (timer.elapsed() > bound) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The initialisers save the current intervals before the body overwrites them. The style hints
// belong to the whole process, so nested objects must end in reverse order, as scopes do.
GestureTimes::GestureTimes(int longPressMs, int doubleClickMs)
    : m_longPressMs(QGuiApplication::styleHints()->mousePressAndHoldInterval())
    , m_doubleClickMs(QGuiApplication::styleHints()->mouseDoubleClickInterval())
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(longPressMs);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClickMs);
}

GestureTimes::~GestureTimes()
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(m_longPressMs);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_doubleClickMs);
}

Clock::TimePoint localTimePoint(
    int year, int month, int day, int hour, int minute, int second, long microseconds)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that date; 0 would
    // shift summer times by the offset.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm))
        + std::chrono::microseconds(microseconds);
}

QString runFfmpeg(const QString &folder, QStringList arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    arguments = QStringList { "-loglevel", "error", "-y" } + arguments;
    process.start(QStringLiteral("ffmpeg"), arguments);
    // This is also false when ffmpeg could not be started at all; errorString then says so.
    if (!process.waitForFinished(60000)) {
        return QStringLiteral("ffmpeg did not finish: ") + process.errorString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString error = QString::fromUtf8(process.readAllStandardError());
        // An empty result means success, so a silent failure needs a text of its own.
        return error.isEmpty() ? QStringLiteral("ffmpeg failed") : error;
    }
    return {};
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString readFileText(const QString &path) { return QString::fromUtf8(readFileBytes(path)); }

// A failed ASSERT leaves only this helper, not the test that called it.
void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void resetEveryFloorForTesting()
{
    resetCoreFloorForTesting();
    resetColorsFloorForTesting();
    resetSettingsFloorForTesting();
    resetModelsFloorForTesting();
    resetDisplayFloorForTesting();
    resetLibraryFloorForTesting();
    resetSkinsFloorForTesting();
    resetPlaybackFloorForTesting();
    resetScreenFloorForTesting();
    resetSaversFloorForTesting();
    resetAppFloorForTesting();
}

void AppFolderTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    setAppFolderForTesting(m_dir.path());
}

// Runs before m_dir is destroyed, so the reset happens while the temporary folder still exists.
void AppFolderTest::TearDown() { resetEveryFloorForTesting(); }

void AppFolderTest::openLog(int level)
{
    debugLevel = level;
    ASSERT_TRUE(openLogFile(logFilePath));
}

QString AppFolderTest::logText() const
{
    // Lines may still sit in the log's buffer, so they are written out before the file is read.
    flushLogFile();
    return readFileText(logFilePath);
}
