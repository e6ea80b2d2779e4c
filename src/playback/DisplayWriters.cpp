#include "playback/DisplayWriters.h"

#include <cmath>
#include <memory>
#include <utility>

#include <QtConcurrent/QtConcurrentRun>

#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "models/DisplayLines.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackModes.h"
#include "playback/QueueRunner.h"
#include "playback/TrackPlayer.h"
#include "settings/Settings.h"

double queueTotalMs = 0.0;
double trackDurationMs = 0.0;
std::optional<QString> lastDisplayFileText;

namespace {

// What the message line shows without a message: the Up Next line, or nothing while the
// idle text is up.
QString regularMessageLine()
{
    const int waiting = int(playQueue.size()) - queuePosition - 1;
    if (idleTextShown || waiting <= 0) {
        return QString();
    }
    return QStringLiteral("Up Next: ") + QString::number(waiting) + u' '
        + (waiting == 1 ? QStringLiteral("song") : QStringLiteral("songs"))
        + QStringLiteral(". Total: ")
        + formatMillisecondsAsTime(queueTotalMs).value_or(QStringLiteral("--:--"));
}

void showRegularMessageLine() { updateDisplayLine(1, nowPlayingLineCount, regularMessageLine()); }

// The one timer of the message line: a new message restarts it, so an earlier message's
// time never cuts a later one short. While it runs the message has the line: the regular
// writers (the Up Next line of every position event) leave it alone until the time is up.
// Replaced in tests so no timer outlives its test.
std::unique_ptr<QTimer> messageTimer;

QTimer &messageLineTimer()
{
    if (!messageTimer) {
        messageTimer = std::make_unique<QTimer>();
        messageTimer->setSingleShot(true);
        QObject::connect(messageTimer.get(), &QTimer::timeout, [] { showRegularMessageLine(); });
    }
    return *messageTimer;
}

bool messageLineHeld() { return messageTimer && messageTimer->isActive(); }

// The message (or button) whose text holds the line: only its own empty text (its lamp
// going off) ends it early; another's leaves it its time.
QString messageLineOwner;

// The now-playing file is written on a worker, one write at a time; the newest content
// that arrives meanwhile waits and is written next.
struct DisplayFileWrites
{
    std::optional<QString> inFlight;
    std::optional<QString> waiting;
    bool failing = false; // the last write failed (logged once until one succeeds)
    quint64 generation = 0;
};

DisplayFileWrites &displayFileWrites()
{
    static DisplayFileWrites writes;
    return writes;
}

QCoro::Task<> writeDisplayFileInBackground(QString path, QString content)
{
    DisplayFileWrites &writes = displayFileWrites();
    const quint64 generation = writes.generation;
    writes.inFlight = content;
    // A reader never sees half a file, a failed write keeps the last text, and a pipe or a
    // device is written into. The result is empty when written, else why not.
    auto saving = QtConcurrent::run([path, bytes = content.toUtf8()] {
        return writeFileSafely(path, bytes).value_or(QString());
    });
    co_await saving;
    if (generation != writes.generation) {
        co_return; // reset by a test meanwhile
    }
    writes.inFlight.reset();
    const QString error = saving.result();
    if (error.isEmpty()) {
        lastDisplayFileText = content;
        writes.failing = false;
    } else if (!writes.failing) {
        writes.failing = true;
        logAtLevel(QStringLiteral("Position: \t❌ Unable to write \"") + path
                + QStringLiteral("\" (") + error
                + QStringLiteral("); it keeps what it held. Trying again at the next change."),
            1);
    }
    if (writes.waiting) {
        const QString next = *writes.waiting;
        writes.waiting.reset();
        if (next != lastDisplayFileText) {
            startDetached(writeDisplayFileInBackground(displayOutputFile, next),
                QStringLiteral("The now-playing file"));
        }
    }
}

QString twoDigits(long long value) { return QString::number(value).rightJustified(2, u'0'); }

} // namespace

QString getAudioDuration(PlayerTimeSpan span)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    const long long minutes = seconds / 60;
    const long long hours = minutes / 60;
    const QString text = twoDigits(minutes - 60 * hours) + u':' + twoDigits(seconds - 60 * minutes);
    return hours > 0 ? twoDigits(hours) + u':' + text : text;
}

std::optional<QString> formatMillisecondsAsTime(std::optional<double> milliseconds)
{
    if (!milliseconds || *milliseconds == 0.0) {
        return QStringLiteral("00:00");
    }
    if (!std::isfinite(*milliseconds)) {
        return std::nullopt;
    }
    const auto whole = static_cast<long long>(std::trunc(*milliseconds));
    return getAudioDuration(std::chrono::milliseconds(whole));
}

void showNowPlaying()
{
    const QueueItem &item = nowPlaying.value();
    updateDisplayLine(1, 1, item.title);
    updateDisplayLine(1, 2, item.artist);
    updateDisplayLine(1, 3, item.album);
    showUpNextLine();
}

void showUpNextLine()
{
    if (!messageLineHeld()) {
        showRegularMessageLine();
    }
}

void showDisplayMessage(QString text, int milliseconds)
{
    const QString owner = std::exchange(currentMessageName, QStringLiteral("MSG_DISPLAY"));
    if (text.isEmpty()) {
        if (!messageLineHeld() || owner == messageLineOwner) {
            messageLineTimer().stop();
            showRegularMessageLine();
        }
        return;
    }
    messageLineOwner = owner;
    updateDisplayLine(1, nowPlayingLineCount, text);
    messageLineTimer().start(milliseconds < 1 ? 1000 : milliseconds);
}

void updateQueueDisplay()
{
    if (popularMode) {
        startDetached(raiseMsgPopular(), QStringLiteral("raiseMsgPopular"));
        return;
    }
    queueTotalMs = 0.0;
    if (queuePosition > playQueue.size()) {
        queuePosition = int(playQueue.size());
    }
    // The whole list in one update: a display of many lines would otherwise be copied
    // and redrawn once a line.
    QList<std::optional<QString>> lines;
    lines.reserve(std::max(queueDisplayLineCount, 0));
    for (int line = 1; line <= queueDisplayLineCount; ++line) {
        const int index = queuePosition + line;
        lines.append(
            index >= 0 && index < playQueue.size() ? playQueue.at(index).title : QString());
    }
    updateDisplayLines(2, 1, lines);
    if (playQueue.isEmpty()) {
        return;
    }
    for (int index = qMax(0, queuePosition + 1); index < playQueue.size(); ++index) {
        queueTotalMs += playQueue.at(index).duration.value_or(0.0);
    }
    showUpNextLine();
    raiseMsgQueue();
}

void updateCreditDisplay()
{
    const QString text = twoDigits(creditCount.value() + freePlayCreditBonus);
    logAtLevel(
        5, [&] { return QStringLiteral("Update credit display:\t new value:\t\"") + text + u'"'; });
    displayLines(4).set(QStringList { text });
    showCreditLamp();
}

void resetRunTimeLine(int queueIndex)
{
    logAtLevel(5, [&] {
        return QStringLiteral("UPDATE:\tTrack info:\tQueue Item# to process:\t")
            + QString::number(queueIndex) + u'.';
    });
    QString text = QStringLiteral("Run Time: --:--");
    if (queueIndex >= 0 && !playQueue.isEmpty()) {
        const std::optional<double> duration = nowPlaying.value().duration;
        trackDurationMs = duration.value_or(0.0);
        if (const std::optional<QString> shown = formatMillisecondsAsTime(duration)) {
            text = QStringLiteral("Run Time: 00:00/") + *shown;
        } else {
            logAtLevel(1, [&] {
                return QStringLiteral(
                           "UPDATE:\tERROR:\tUnable to update display for Queue Item#:\t")
                    + QString::number(queueIndex)
                    + QStringLiteral("\n\"the duration is not a number\"");
            });
        }
    }
    updateDisplayLine(1, 4, text);
    showNowPlaying();
}

void updatePlayPositionDisplay()
{
    if (isPlayerIdle()) {
        return;
    }
    followSongPause();
    const QueueItem &item = nowPlaying.value();
    // A duration that is no number shows as unknown; the position still counts.
    const QString duration
        = formatMillisecondsAsTime(item.duration).value_or(QStringLiteral("--:--"));
    const QString position = !item.position || item.position->count() == 0
        ? QStringLiteral("00:00")
        : getAudioDuration(*item.position);
    const QString text = QStringLiteral("Run Time: ") + position + u'/' + duration;
    if (!idleTextShown) {
        showNowPlaying();
        updateDisplayLine(1, nowPlayingLineCount - 1, text);
    }
    writeDisplayFile(text);
}

bool writeDisplayFile(const QString &runTimeText)
{
    if (!writeDisplayTxt || displayOutputFile.isEmpty()) {
        return false;
    }
    const QueueItem &item = nowPlaying.value();
    const QString content
        = item.title + u'\n' + item.artist + u'\n' + runTimeText + u'\n' + item.album + u'\n';
    DisplayFileWrites &writes = displayFileWrites();
    if (lastDisplayFileText == content || writes.inFlight == content || writes.waiting == content) {
        return false;
    }
    logAtLevel(QStringLiteral("Position: \twrite to \"display.txt\"."), 5);
    if (writes.inFlight) {
        writes.waiting = content;
    } else {
        startDetached(writeDisplayFileInBackground(displayOutputFile, content),
            QStringLiteral("The now-playing file"));
    }
    return true;
}

bool displayFileWriteRunning() { return displayFileWrites().inFlight.has_value(); }

namespace {

const StartValues startValues { queueTotalMs, trackDurationMs, lastDisplayFileText };

} // namespace

void resetDisplayWritersForTesting()
{
    startValues.restore();
    messageTimer.reset();
    messageLineOwner.clear();
    DisplayFileWrites &writes = displayFileWrites();
    writes.inFlight.reset();
    writes.waiting.reset();
    writes.failing = false;
    ++writes.generation;
}
