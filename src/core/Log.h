#pragma once

#include <type_traits>

#include <QList>
#include <QString>

// The one log file of the program and the functions every component writes through.
// Texts produced before the log is open go to startupLogBuffer and are written as the
// first entry when it opens.
//
// Writing is safe from any thread: one lock covers the time stamp and the write, so the
// entries of one thread keep their order and entries never interleave. Workers still
// prefer to collect LogLines and hand them back with their results, so that a file's lines
// stay together in the order the event loop finishes the files.

extern int debugLevel; // -1 until jukebox.ini is read; below 1 means off
extern const QString logFileName; // "JBDEBUG.LOG"
extern QString logFilePath; // set by createAppFolders
extern bool logOpen;
extern QString startupLogBuffer;

// Writes one time-stamped entry; false when logging is off, the log is not open or the
// write fails. Never throws.
bool logMessage(const QString &message);
// Writes the entry only when debugLevel is at least level (level 6 is never written).
void logAtLevel(const QString &message, int level);
// The same for a text that costs something to build: makeText runs only when the level is
// logged. It returns the entry's text, or a list of texts written as one entry each.
template <typename MakeText>
requires std::is_invocable_v<MakeText>
void logAtLevel(int level, MakeText &&makeText)
{
    if (debugLevel < level) {
        return;
    }
    if constexpr (std::is_convertible_v<std::invoke_result_t<MakeText>, QString>) {
        logMessage(makeText());
    } else {
        for (const QString &entry : makeText()) {
            logMessage(entry);
        }
    }
}
void logTraceMessage(const QString &message);

// Deferred log lines: work done off the event loop notes what it would log, and the event
// loop writes the lines in order once the work is back.
struct LogLine
{
    int level;
    QString text;
};
using LogLines = QList<LogLine>;
// Notes a deferred line whose text makeText builds, building it only when the level is logged.
template <typename MakeText>
requires std::is_invocable_r_v<QString, MakeText>
void noteLogLine(LogLines &lines, int level, MakeText &&makeText)
{
    if (debugLevel >= level) {
        lines.append({ level, makeText() });
    }
}
void writeLogLines(const LogLines &lines);

// While one lives, the log calls of its thread note their lines into the list instead of
// writing them (the level filter still applies): code shared by the event loop and a worker
// logs as usual, and on the worker nothing reaches the log file until the event loop writes
// the lines. Captures nest; the innermost one takes the lines.
class LogCapture
{
public:
    explicit LogCapture(LogLines &into);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

private:
    LogLines *m_previous;
};

// Opens (and empties) the log file. The sink can be opened once per process; a second
// call fails and changes nothing.
bool openLogFile(const QString &path);
// Flushes the sink, trying up to 20 times; false when every attempt failed or no sink exists.
bool flushLogFile();
// Flushes, writes the level-5 closing line and closes the sink.
bool closeLogFile();
// Deletes the log file, silently ignoring every error.
void deleteLogFile(const QString &path);
// Appends the time stamp and text to startupLogBuffer; text starts with ": ", ":\t" or
// "\t" and ends with "\n", so the buffer holds entries of the log's own form.
void appendStartupLog(const QString &text);

QString logBanner(); // with the current versionText
const QString &logSeparator(); // 80 em dashes

// Closes the sink and restores the start values, so each test starts from scratch.
void resetLogForTesting();
