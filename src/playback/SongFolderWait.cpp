/*
 * Keeps a queued title waiting while its media folder is away. missingSongFolder tells which
 * folder is gone; waitForSongFolder records it with the queue position, sets the play state to
 * reconnecting and starts a repeating timer. Each tick runs checkFolder, which drops the wait when
 * the queue or the play state has moved on, and otherwise replays the title once the folder has
 * content.
 */
#include "playback/SongFolderWait.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "colors/Palette.h"
#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "display/ScreenAreas.h"
#include "models/DisplayLines.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "playback/DisplayWriters.h"
#include "playback/PlayQueue.h"
#include "playback/PlayState.h"
#include "playback/QueueRunner.h"
#include "playback/TrackPlayer.h"
#include "settings/Settings.h"

int songFolderCheckMs = 3000;

namespace {

const QString playQueuedTag = QStringLiteral("[PLAYQUEUED]:🚦\t");

struct FolderWait
{
    int position = -1;
    QString folder;
};
std::optional<FolderWait> folderWait;

// A folder with nothing in it is no media folder: a mount point whose disk or share is
// gone is left empty.
bool folderIsThere(const QString &folder)
{
    const QDir dir(folder);
    // Hidden and system entries count as content; "." and ".." must not, or an existing empty
    // folder would look filled.
    return dir.exists()
        && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void checkFolder();

QTimer &checkTimer()
{
    // Made at the first call and then kept; it repeats until it is stopped, so one start covers
    // the whole wait.
    static QTimer *timer = [] {
        auto *t = new QTimer;
        QObject::connect(t, &QTimer::timeout, [] { checkFolder(); });
        return t;
    }();
    return *timer;
}

void endWait()
{
    folderWait.reset();
    checkTimer().stop();
}

void checkFolder()
{
    // Whatever moved the queue on, or stopped it, ends the wait.
    if (!folderWait || queuePosition != folderWait->position
        || playState.value() != PlayState::reconnecting) {
        endWait();
        return;
    }
    if (!folderIsThere(folderWait->folder)) {
        return;
    }
    // Copied because endWait empties folderWait; the log line below needs the folder before that,
    // too.
    const int position = folderWait->position;
    logAtLevel(playQueuedTag + QStringLiteral("The media folder \"") + folderWait->folder
            + QStringLiteral("\" is back; the title that waited for it plays."),
        1);
    endWait();
    startDetached(replayWaitingItem(position), QStringLiteral("replayWaitingItem"));
}

void showWaitingTitle(const QueueItem &item, const QString &folder)
{
    // A copy, so the play position shown goes back to 0 while the item in the queue stays as it
    // is.
    QueueItem shown = item;
    shown.position = PlayerTimeSpan(0);
    nowPlaying.set(shown);
    showNowPlaying();
    updateDisplayLine(1, 4,
        QStringLiteral("Waiting for the folder \"") + QFileInfo(folder).fileName()
            + QStringLiteral("\""));
}

} // namespace

std::optional<QString> missingSongFolder(const QString &file)
{
    const QString path = normalizePath(file);
    for (const QString &songPath : songPaths) {
        const QString folder = normalizePath(songPath);
        // The added slash keeps "/music" from claiming "/music2/a.mp3". The first folder that
        // holds the file decides, and later ones are not looked at.
        if (folder.isEmpty() || !path.startsWith(folder + u'/')) {
            continue;
        }
        return folderIsThere(folder) ? std::nullopt : std::optional<QString>(folder);
    }
    return std::nullopt;
}

void waitForSongFolder(int position, const QString &folder)
{
    if (position < 0 || position >= playQueue.size()) {
        return;
    }
    const QueueItem &item = playQueue.at(position);
    // Worked out before folderWait is overwritten: another call for the same folder during a wait
    // moves the position but brings no second notice.
    const bool sameFolder = folderWait && folderWait->folder == folder;
    folderWait = FolderWait { position, folder };
    playState.set(PlayState::reconnecting);
    logAtLevel(playQueuedTag + QStringLiteral("⏸️ The media folder \"") + folder
            + QStringLiteral("\" is missing; \"") + item.filename
            + QStringLiteral("\" waits until it is back."),
        1);
    showWaitingTitle(item, folder);
    if (!sameFolder) {
        showSnackbar(errorNotice(QChar(Glyphs::error), QStringLiteral("Music folder not found"))
                         .titleLook(Palette::amber, 24)
                         .line2(folder, Palette::cyan, 18)
                         .line3(QStringLiteral("The selection plays when it is back."),
                             Palette::greenAccent, 16)
                         .within(primaryArea.value())
                         .slides(500, 8000, 1500));
    }
    // Starting a running timer begins its interval anew, so the next look comes a full
    // songFolderCheckMs from now.
    checkTimer().start(songFolderCheckMs);
}

bool waitingForSongFolder() { return folderWait.has_value(); }

namespace {

const StartValues startValues { songFolderCheckMs, folderWait };

} // namespace

void resetSongFolderWaitForTesting()
{
    startValues.restore();
    checkTimer().stop();
}
