#include "core/Log.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/ProductInfo.h"
#include "core/StartValues.h"

int debugLevel = -1;
const QString logFileName = QStringLiteral("JBDEBUG.LOG");
QString logFilePath;
bool logOpen = false;
QString startupLogBuffer;

namespace {

constexpr int flushAttempts = 20;
constexpr int bannerWidth = 79;

struct LogSink
{
    std::unique_ptr<QFile> file;
    bool everOpened = false;
    // Guards the file and logOpen; taken for every entry, so the time stamp and the write
    // of one entry are never split by another thread's.
    std::recursive_mutex lock;
};

LogSink &sink()
{
    static LogSink instance;
    return instance;
}

// The product short name in block letters, six rows, one column group a letter.
const QStringList &bannerLetters()
{
    static const QStringList rows = {
        QStringLiteral(" ██████╗ ██████╗ ██╗   ██╗███████╗██╗     ██╗     ███████╗"),
        QStringLiteral("██╔═══██╗██╔══██╗██║   ██║██╔════╝██║     ██║     ██╔════╝"),
        QStringLiteral("██║   ██║██████╔╝██║   ██║█████╗  ██║     ██║     █████╗  "),
        QStringLiteral("██║   ██║██╔══██╗╚██╗ ██╔╝██╔══╝  ██║     ██║     ██╔══╝  "),
        QStringLiteral("╚██████╔╝██║  ██║ ╚████╔╝ ███████╗███████╗███████╗███████╗"),
        QStringLiteral(" ╚═════╝ ╚═╝  ╚═╝  ╚═══╝  ╚══════╝╚══════╝╚══════╝╚══════╝"),
    };
    return rows;
}

QString framedLine(const QString &inner)
{
    const int space = bannerWidth - 2 - static_cast<int>(inner.size());
    const int left = space / 2;
    return QStringLiteral("*") + QString(left, u' ') + inner + QString(space - left, u' ')
        + QStringLiteral("*\n");
}

// Entries are not flushed one by one; a flush shortly after a burst of entries keeps the file
// current for someone reading it while the jukebox runs. The timer lives on the event loop's
// thread whichever thread wrote the entry.
void scheduleFlush()
{
    static std::atomic<bool> scheduled = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || scheduled.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [app] {
            QTimer::singleShot(250, app, [] {
                scheduled = false;
                flushLogFile();
            });
        },
        Qt::QueuedConnection);
}

// The lines a LogCapture of this thread notes, or nothing.
thread_local LogLines *capturedLines = nullptr;

} // namespace

LogCapture::LogCapture(LogLines &into)
    : m_previous(capturedLines)
{
    capturedLines = &into;
}

LogCapture::~LogCapture() { capturedLines = m_previous; }

bool logMessage(const QString &message)
{
    if (debugLevel < 1) {
        return false;
    }
    if (capturedLines) {
        capturedLines->append({ 1, message });
        return true;
    }
    LogSink &s = sink();
    bool written = false;
    {
        const std::lock_guard guard(s.lock);
        QFile *file = s.file.get();
        if (!logOpen || !file || !file->isOpen()) {
            return false;
        }
        const QByteArray entry
            = (Clock::nowText() + QStringLiteral(": ") + message + u'\n').toUtf8();
        written = file->write(entry) == entry.size();
    }
    scheduleFlush();
    return written;
}

void logAtLevel(const QString &message, int level)
{
    if (debugLevel >= level) {
        if (capturedLines) {
            capturedLines->append({ level, message });
            return;
        }
        logMessage(message);
    }
}

void logTraceMessage(const QString &message) { logAtLevel(message, 6); }

void writeLogLines(const LogLines &lines)
{
    for (const LogLine &line : lines) {
        logAtLevel(line.text, line.level);
    }
}

bool openLogFile(const QString &path)
{
    LogSink &s = sink();
    const std::lock_guard guard(s.lock);
    if (s.everOpened) {
        return false;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    s.file = std::move(file);
    s.everOpened = true;
    logOpen = true;
    return true;
}

bool flushLogFile()
{
    const std::lock_guard guard(sink().lock);
    QFile *file = sink().file.get();
    if (!file || !file->isOpen()) {
        return false;
    }
    for (int attempt = 0; attempt < flushAttempts; ++attempt) {
        if (file->flush()) {
            return true;
        }
    }
    return false;
}

bool closeLogFile()
{
    const std::lock_guard guard(sink().lock);
    flushLogFile();
    logAtLevel(QStringLiteral("🛑Logging terminated."), 5);
    if (logOpen) {
        QFile *file = sink().file.get();
        if (file) {
            file->close();
            if (file->error() != QFileDevice::NoError) {
                logOpen = true;
                return false;
            }
        }
    }
    logOpen = false;
    return true;
}

void deleteLogFile(const QString &path)
{
    if (fileExists(path)) {
        deleteFile(path);
    }
}

void appendStartupLog(const QString &text) { startupLogBuffer += Clock::nowText() + text; }

QString logBanner()
{
    // The letters and their frame never change; the version line is read at each call, so
    // a banner taken before the product texts are set is not kept.
    static const QString stars(bannerWidth, u'*');
    static const QString lettering = [] {
        const QString empty = framedLine(QString());
        QString text = QStringLiteral("\n\n") + stars + u'\n' + empty;
        for (const QString &row : bannerLetters()) {
            text += framedLine(row);
        }
        return text + empty + stars + u'\n';
    }();
    return lettering + versionText + u'\n' + stars + u'\n' + stars + QStringLiteral("\n\n");
}

const QString &logSeparator()
{
    static const QString separator(80, QChar(0x2014));
    return separator;
}

namespace {

const StartValues startValues { logOpen, debugLevel, logFilePath, startupLogBuffer };

} // namespace

void resetLogForTesting()
{
    LogSink &s = sink();
    const std::lock_guard guard(s.lock);
    if (s.file) {
        s.file->close();
    }
    s.file.reset();
    s.everOpened = false;
    startValues.restore();
}
