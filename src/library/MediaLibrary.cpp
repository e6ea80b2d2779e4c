#include "library/MediaLibrary.h"

#include <deque>
#include <limits>
#include <set>

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "core/AppFolders.h"
#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "library/MediaDatabase.h"
#include "library/MediaExtensions.h"
#include "library/MediaList.h"
#include "library/MetadataSources.h"
#include "library/ScanTimestamp.h"
#include "library/TrackImport.h"
#include "models/ShutdownRequests.h"
#include "models/DisplayLines.h"
#include "models/TitlePages.h"
#include "settings/Settings.h"

int trackCount = 0;
bool mediaLibraryReady = false;
int scanTracksPerCommit = 200;

namespace {

const QString mediaTag = QStringLiteral("[MEDIA]:💽");

// Tag reads run on their own pool so the scan cannot starve other background work.
QThreadPool &tagReadPool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> folderId(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FolderId(info.st_dev, info.st_ino);
}

void walk(const QString &folder, std::set<FolderId> &visited, FolderListing &listing)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        ++listing.entryCount;
        if (entry.isDir()) {
            const QString path = entry.filePath();
            const auto id = folderId(path);
            if (!id || !visited.insert(*id).second) {
                listing.loops.append(path);
                continue;
            }
            walk(path, visited, listing);
        } else if (entry.isFile()) {
            listing.files.append(entry.filePath());
        }
    }
}

// The tracks the scan stored since its writes were last committed. When a commit is refused
// (the database is locked past the busy timeout, the disk is full) SQLite has rolled them
// back: they are stored once more, with every remembered row id forgotten, and only when
// that fails too are they given up, with a line that says so.
class ScanCommits
{
public:
    void stored(TrackRecord record)
    {
        m_pending.append(std::move(record));
        if (m_pending.size() >= scanTracksPerCommit) {
            commit();
        }
    }

    void commit()
    {
        MediaDatabase &db = mediaDatabase();
        if (db.commitWrites()) {
            m_pending.clear();
            return;
        }
        logAtLevel(dbTag + QStringLiteral("⚠️\tWARNING:\tThe database refused a batch of ")
                + QString::number(m_pending.size())
                + QStringLiteral(" tracks; storing them once more."),
            1);
        for (const TrackRecord &record : std::as_const(m_pending)) {
            try {
                addOrUpdateTrack(record);
            } catch (const std::exception &error) {
                logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tProblem storing \"")
                        + record.filename.value_or(QString()) + QStringLiteral("\" again: ")
                        + QString::fromUtf8(error.what()),
                    1);
            }
        }
        if (!db.commitWrites()) {
            logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tThe database refused the batch again; ")
                    + QString::number(m_pending.size())
                    + QStringLiteral(" tracks are not stored in this scan."),
                1);
            for (const TrackRecord &record : std::as_const(m_pending)) {
                logAtLevel(dbTag + QStringLiteral("❌\tNot stored:\t\"")
                        + record.filename.value_or(QString()) + u'"',
                    2);
            }
        }
        m_pending.clear();
    }

private:
    QList<TrackRecord> m_pending;
};

} // namespace

FolderListing listMediaFolder(const QString &path)
{
    FolderListing listing;
    const QFileInfo root(path);
    if (!root.exists()) {
        listing.error = QStringLiteral("folder not found");
        return listing;
    }
    if (!root.isDir() || !root.isReadable()) {
        listing.error = QStringLiteral("not a readable folder");
        return listing;
    }
    std::set<FolderId> visited;
    if (const auto id = folderId(path)) {
        visited.insert(*id);
    }
    walk(path, visited, listing);
    return listing;
}

QCoro::Task<int> addMediaFromFolder(QString path)
{
    logAtLevel(
        mediaTag + QStringLiteral("\tAdding media from \"") + path + QStringLiteral("\"..."), 3);
    QFuture<FolderListing> listed = QtConcurrent::run(&tagReadPool(), listMediaFolder, path);
    const FolderListing listing = co_await listed;
    int accepted = 0;
    if (!listing.error.isEmpty()) {
        logAtLevel(mediaTag
                + QStringLiteral("⚠️\tWARNING:\tNo media found to process in SongPath: ") + path
                + QStringLiteral(" (") + listing.error + QStringLiteral(")."),
            4);
    } else {
        logAtLevel(mediaTag + QStringLiteral("\tProcessing: ") + path + QStringLiteral(" (")
                + QString::number(listing.entryCount) + QStringLiteral(" entries)."),
            3);
        for (const QString &loop : listing.loops) {
            logAtLevel(mediaTag
                    + QStringLiteral(
                        "⚠️\tWARNING:\tFolder already scanned (link loop), skipped: \"")
                    + loop + u'"',
                2);
        }
        updateDisplayLine(1, 1, path);

        // Tags are read several files at a time; the results are stored strictly in
        // listing order on this thread, so rows and TrackIDs follow the listing.
        const qsizetype window = 2 * tagReadPool().maxThreadCount();
        std::deque<QFuture<PreparedTrack>> inFlight;
        qsizetype next = 0;
        const auto startReads = [&] {
            while (next < listing.files.size() && qsizetype(inFlight.size()) < window
                && !shutdownStarted()) {
                const QString p = normalizePath(listing.files[next++]);
                // Per-file texts are built only when their level is logged.
                if (debugLevel >= 3) {
                    logAtLevel(mediaTag + QStringLiteral("\tProcessing item: \"") + p
                            + QStringLiteral("\"."),
                        3);
                }
                if (!isAcceptedMediaFile(p)) {
                    logAtLevel(mediaTag
                            + QStringLiteral(
                                "⚠️\tWARNING:\tFile name not a valid/supported media file: \"")
                            + p + u'"',
                        3);
                    continue;
                }
                if (debugLevel >= 4) {
                    logAtLevel(
                        mediaTag + QStringLiteral("\tFile name to get meta data: \"") + p + u'"',
                        4);
                }
                inFlight.push_back(
                    QtConcurrent::run(&tagReadPool(), prepareTrack, p, ++scanTrackCounter));
            }
        };
        // The scan commits by itself, every scanTracksPerCommit tracks.
        MediaWriteBatch batch(std::numeric_limits<int>::max());
        RememberedRowIds rowIds;
        ScanCommits commits;
        startReads();
        while (!inFlight.empty()) {
            QFuture<PreparedTrack> future = std::move(inFlight.front());
            inFlight.pop_front();
            PreparedTrack prepared = co_await future;
            if (shutdownStarted()) {
                // The reads still running end on their own; their results are dropped.
                logAtLevel(mediaTag
                        + QStringLiteral("\tScan stopped: the jukebox is shutting down."),
                    2);
                break;
            }
            startReads();
            TrackRecord record = prepared.record;
            storeTrack(std::move(prepared));
            commits.stored(std::move(record));
            ++accepted;
        }
        commits.commit();
    }
    updateDisplayLine(1, 2, QStringLiteral("Media item count:\t") + QString::number(accepted));
    for (int line = 3; line <= nowPlayingLineCount; ++line) {
        updateDisplayLine(1, line, QStringLiteral(" "));
    }
    logAtLevel(
        mediaTag + QStringLiteral("\tMedia item count:\t") + QString::number(accepted) + u'.', 4);
    co_return accepted;
}

QCoro::Task<int> scanMediaFolders()
{
    initNativeTagLibrary();
    int sum = 0;
    const qsizetype total = songPaths.size();
    for (qsizetype j = 0; j < total && !shutdownStarted(); ++j) {
        const QString path = songPaths[j];
        logAtLevel(mediaTag + QStringLiteral("\tScanning media from:\t") + path
                + QStringLiteral(" (Directory ") + QString::number(j + 1) + QStringLiteral(" of ")
                + QString::number(total) + u')',
            4);
        auto added = addMediaFromFolder(path);
        sum += co_await added;
        logAtLevel(mediaTag + QStringLiteral("\tAdded ") + QString::number(sum)
                + QStringLiteral(" tracks."),
            3);
    }
    co_return sum;
}

QCoro::Task<> updateMediaLibrary()
{
    mediaLibraryReady = false;
    makeDirectory(albumArtFolder);
    updateDisplayLine(1, 1, QStringLiteral("Updating media library..."));
    logDb(QStringLiteral("Updating media database - scanning for available media."));
    const Clock::TimePoint stamp = scanTimestamp();
    logDb(QStringLiteral("Adding/updating tracks in database, as at:\t\"") + scanTimestampText()
        + u'"');
    mediaDatabase().markUnavailableTracks(stamp);
    mediaList = {};
    auto scan = scanMediaFolders();
    const int count = co_await scan;
    if (shutdownStarted()) {
        co_return;
    }
    logAtLevel(
        QStringLiteral("Media paths processed:\t") + QString::number(songPaths.size()) + u'.', 4);
    mediaList = mediaDatabase().getAvailableTracks();
    // A file reached through two song paths is one title: the count follows the list.
    trackCount = int(mediaList.size());
    logAtLevel(QStringLiteral("Song List contains:\t ") + QString::number(trackCount)
            + QStringLiteral(" media items."),
        4);
    mediaLibraryReady = true;
    logDb(QStringLiteral("Database now contains ") + QString::number(count)
        + QStringLiteral(" media items (in total) - ") + QString::number(trackCount)
        + QStringLiteral(" available."));
}

bool needsLibraryScan()
{
    if (mediaList.isEmpty()) {
        logDb(QStringLiteral(
            "No media information found. Initializing, and scanning for available media."));
        updateIndex = true;
        return true;
    }
    logDb(QStringLiteral("Available Tracks: ") + QString::number(trackCount));
    return updateIndex;
}

void reportEmptyLibrary()
{
    mediaLibraryReady = false;
    updateDisplayLine(1, 1, QStringLiteral("Media Library is empty!"));
}

QCoro::Task<> initMediaLibrary()
{
    logDb(QStringLiteral("Initializing."));
    updateDisplayLine(1, 2, QStringLiteral("Initializing database..."));
    if (!mediaDatabase().getMediaDb()) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tThe media database cannot be opened: ")
                + mediaDatabase().lastOpenError(),
            1);
        mediaList = {};
        trackCount = 0;
        reportEmptyLibrary();
        co_return;
    }
    mediaList = mediaDatabase().getAvailableTracks();
    logDb(QStringLiteral("Database now contains ") + QString::number(mediaList.size())
        + QStringLiteral(" media items."));
    trackCount = int(mediaList.size());
    if (needsLibraryScan()) {
        auto update = updateMediaLibrary();
        co_await update;
        if (shutdownStarted()) {
            co_return;
        }
    } else {
        logDb(QStringLiteral("Update media database disabled."));
        mediaLibraryReady = true;
    }
    logDb(QStringLiteral("Database ready: ") + formatElapsed(startupStopwatch().elapsed()) + u'.');
    if (mediaList.isEmpty()) {
        reportEmptyLibrary();
        co_return;
    }
    sortMediaList();
    pageCount = titlesPerPage > 0 ? int((trackCount + titlesPerPage - 1) / titlesPerPage) : 0;
    refreshAllCards();
}

void resetMediaLibraryForTesting()
{
    trackCount = 0;
    scanTracksPerCommit = 200;
    mediaLibraryReady = false;
    resetMediaListForTesting();
    resetTrackImportForTesting();
}
