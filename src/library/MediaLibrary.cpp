#include "library/MediaLibrary.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <set>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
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
#include "models/DisplayLines.h"
#include "models/ShutdownRequests.h"
#include "models/TitlePages.h"
#include "settings/Settings.h"

int trackCount = 0;
bool mediaLibraryReady = false;
int scanTracksPerCommit = 5000;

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

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// An entry name as the rest of the program can use it: only a name that is valid UTF-8
// survives the trip through QString and back to the file system.
std::optional<QString> usableName(const char *name)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(QByteArrayView(name, qsizetype(std::strlen(name))));
    return decoder.hasError() ? std::nullopt : std::optional<QString>(std::move(text));
}

// Lists one folder through the system's own calls, so that every entry that cannot be
// taken is reported with its reason instead of vanishing.
void walk(const QByteArray &folder, const QString &folderText, std::set<FolderId> &visited,
    FolderListing &listing)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        listing.skipped.append({ folderText, QStringLiteral("folder cannot be read: ") + errnoText(errno) });
        return;
    }
    std::vector<std::pair<QString, QByteArray>> names; // decoded, as stored on disk
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        ++listing.entryCount;
        const std::optional<QString> decoded = usableName(name);
        if (!decoded) {
            listing.skipped.append({ folderText + u'/' + QString::fromUtf8(name),
                QStringLiteral("the file name is not valid UTF-8") });
            continue;
        }
        names.emplace_back(*decoded, QByteArray(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
        [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    for (const auto &[name, raw] : names) {
        const QString path = folderText + u'/' + name;
        const QByteArray bytes = folder + '/' + raw;
        if (bytes.size() >= PATH_MAX) {
            listing.skipped.append({ path, QStringLiteral("the path is longer than the system allows") });
            continue;
        }
        struct stat info {};
        if (::stat(bytes.constData(), &info) != 0) {
            const int error = errno;
            if (error == ELOOP) {
                listing.loops.append(path);
            } else if (error != ENOENT) { // a link to nothing stays unlisted, as before
                listing.skipped.append({ path, errnoText(error) });
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (!visited.insert(FolderId(info.st_dev, info.st_ino)).second) {
                listing.loops.append(path);
                continue;
            }
            walk(bytes, path, visited, listing);
        } else if (S_ISREG(info.st_mode)) {
            listing.files.append(path);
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
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info {};
    if (!root.isDir() || ::stat(bytes.constData(), &info) != 0) {
        listing.error = QStringLiteral("not a readable folder");
        return listing;
    }
    if (DIR *dir = ::opendir(bytes.constData())) {
        ::closedir(dir);
    } else {
        listing.error = QStringLiteral("not a readable folder: ") + errnoText(errno);
        return listing;
    }
    std::set<FolderId> visited { FolderId(info.st_dev, info.st_ino) };
    walk(bytes, path, visited, listing);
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
        for (const SkippedEntry &skipped : listing.skipped) {
            logAtLevel(mediaTag + QStringLiteral("⚠️\tWARNING:\tSkipped \"") + skipped.path
                    + QStringLiteral("\": ") + skipped.reason + u'.',
                2);
        }
        for (const QString &loop : listing.loops) {
            logAtLevel(mediaTag
                    + QStringLiteral(
                        "⚠️\tWARNING:\tFolder already scanned (link loop), skipped: \"")
                    + loop + u'"',
                2);
        }
        updateDisplayLine(1, 1, path);

        // Tags are read several files at a time, a batch of files a task; the results are
        // stored strictly in listing order on this thread, so rows and TrackIDs follow the
        // listing.
        constexpr qsizetype filesPerTask = 16;
        const qsizetype window = 2 * tagReadPool().maxThreadCount();
        std::deque<QFuture<QList<PreparedTrack>>> inFlight;
        qsizetype next = 0;
        const auto startReads = [&] {
            while (next < listing.files.size() && qsizetype(inFlight.size()) < window
                && !shutdownStarted()) {
                QList<TrackToPrepare> batch;
                while (next < listing.files.size() && batch.size() < filesPerTask) {
                    const QString p = normalizePath(listing.files[next++]);
                    // Per-file texts are built only when their level is logged.
                    logAtLevel(3, [&] {
                        return mediaTag + QStringLiteral("\tProcessing item: \"") + p
                                + QStringLiteral("\".");
                    });
                    if (!isAcceptedMediaFile(p)) {
                        logAtLevel(mediaTag
                                + QStringLiteral(
                                    "⚠️\tWARNING:\tFile name not a valid/supported media file: \"")
                                + p + u'"',
                            3);
                        continue;
                    }
                    logAtLevel(4, [&] {
                        return mediaTag + QStringLiteral("\tFile name to get meta data: \"") + p
                                + u'"';
                    });
                    batch.append({ p, ++scanTrackCounter });
                }
                if (!batch.isEmpty()) {
                    inFlight.push_back(QtConcurrent::run(&tagReadPool(), prepareTracks, batch));
                }
            }
        };
        // The scan commits by itself, every scanTracksPerCommit tracks.
        MediaWriteBatch batch(std::numeric_limits<int>::max());
        RememberedRowIds rowIds;
        ScanCommits commits;
        mediaList.reserve(mediaList.size() + listing.files.size());
        startReads();
        bool stopped = false;
        while (!inFlight.empty() && !stopped) {
            QFuture<QList<PreparedTrack>> future = std::move(inFlight.front());
            inFlight.pop_front();
            if (!future.isFinished()) {
                showScanProgress(); // the display is current while the scan waits
            }
            QList<PreparedTrack> prepared = co_await future;
            for (PreparedTrack &track : prepared) {
                if (shutdownStarted()) {
                    // The reads still running end on their own; their results are dropped.
                    logAtLevel(mediaTag
                            + QStringLiteral("\tScan stopped: the jukebox is shutting down."),
                        2);
                    stopped = true;
                    break;
                }
                if (!track.isTitle()) {
                    storeTrack(std::move(track)); // the warning; nothing is stored
                    continue;
                }
                TrackRecord record = track.record;
                storeTrack(std::move(track));
                commits.stored(std::move(record));
                ++accepted;
            }
            startReads();
        }
        commits.commit();
        showScanProgress();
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
    mediaList = {};
    auto scan = scanMediaFolders();
    const int count = co_await scan;
    if (shutdownStarted()) {
        // A scan cut short has not seen every file: the ones it did not reach keep the
        // availability the last whole scan gave them.
        co_return;
    }
    // After the scan, not before it: every row the scan touched carries the timestamp.
    mediaDatabase().markUnavailableTracks(stamp);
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
    scanTracksPerCommit = 5000;
    mediaLibraryReady = false;
    resetMediaListForTesting();
    resetTrackImportForTesting();
}
