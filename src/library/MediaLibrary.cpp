#include "library/MediaLibrary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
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

#include "colors/Palette.h"
#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/FolderEntries.h"
#include "core/FreedMemory.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "display/ScreenAreas.h"
#include "library/DatabaseRecovery.h"
#include "library/MediaDatabase.h"
#include "library/MediaExtensions.h"
#include "library/MediaList.h"
#include "library/MetadataSources.h"
#include "library/ScanTimestamp.h"
#include "library/TrackImport.h"
#include "models/DisplayLines.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "models/ShutdownRequests.h"
#include "models/TitlePages.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

int trackCount = 0;
bool mediaLibraryReady = false;
int scanTracksPerCommit = 5000;
int scanFilesPerRead = 32;
int scanFilesPerHandOff = 128;
int scanReaderThreads = 0;
int databaseRetryMs = 5000;

namespace {

const QString mediaTag = QStringLiteral("[MEDIA]:💽");

// Tag reads run on their own pool so the scan cannot starve other background work; one
// reader a core unless scanReaderThreads says otherwise.
QThreadPool &tagReadPool()
{
    static QThreadPool pool;
    const int threads
        = scanReaderThreads > 0 ? scanReaderThreads : std::max(2, QThread::idealThreadCount());
    if (pool.maxThreadCount() != threads) {
        pool.setMaxThreadCount(threads);
    }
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

// One entry of a folder as the walk found it: its name decoded and as stored, and what a
// look at it told (error 0: info holds its kind; -1: the path is too long to look at).
struct FolderEntry
{
    QString name;
    QByteArray raw;
    struct stat info;
    int error;
};

// Reads one folder through the system's own calls, so that every entry that cannot be taken
// is reported with its reason instead of vanishing: its entries in name order, each looked at
// by its name in the open folder (the system need not walk the path again from the root for
// every file). The folder is closed before anything below it is read, so a deep tree holds
// no more than one folder open. False when it cannot be read (noted in the listing).
bool readFolder(const QByteArray &folder, const QString &folderText, FolderListing &listing,
    std::vector<FolderEntry> &entries)
{
    const int dir = openFolder(folder.constData());
    if (dir < 0) {
        listing.skipped.append(
            { folderText, QStringLiteral("folder cannot be read: ") + errnoText(errno) });
        return false;
    }
    forEachFolderEntry(dir, [&](const char *name, unsigned char) {
        ++listing.entryCount;
        const std::optional<QString> decoded = usableName(name);
        if (!decoded) {
            listing.skipped.append({ folderText + u'/' + QString::fromUtf8(name),
                QStringLiteral("the file name is not valid UTF-8") });
            return;
        }
        entries.push_back({ *decoded, QByteArray(name), {}, 0 });
    });
    std::sort(entries.begin(), entries.end(),
        [](const FolderEntry &a, const FolderEntry &b) { return a.name.compare(b.name) < 0; });
    for (FolderEntry &entry : entries) {
        if (folder.size() + 1 + entry.raw.size() >= PATH_MAX) {
            entry.error = -1;
        } else {
            entry.error = ::fstatat(dir, entry.raw.constData(), &entry.info, 0) == 0 ? 0 : errno;
        }
    }
    ::close(dir);
    return true;
}

// What the walk makes of an entry that is no folder, or that could not be looked at; false
// for a folder, which is for the caller.
bool takeEntry(const FolderEntry &entry, const QString &path, FolderListing &listing)
{
    if (entry.error == -1) {
        listing.skipped.append(
            { path, QStringLiteral("the path is longer than the system allows") });
        return true;
    }
    if (entry.error != 0) {
        if (entry.error == ELOOP) {
            listing.loops.append(path);
        } else if (entry.error != ENOENT) { // a link to nothing stays unlisted, as before
            listing.skipped.append({ path, errnoText(entry.error) });
        }
        return true;
    }
    if (S_ISDIR(entry.info.st_mode)) {
        return false;
    }
    if (S_ISREG(entry.info.st_mode)) {
        listing.files.append(path);
        listing.fileIds.emplace_back(quint64(entry.info.st_dev), quint64(entry.info.st_ino));
        listing.stamps.append({ qint64(entry.info.st_size),
            qint64(entry.info.st_mtim.tv_sec) * 1000000000 + qint64(entry.info.st_mtim.tv_nsec) });
    }
    return true;
}

// Walks one folder and everything below it that has not been walked; each folder walked is
// added to visited, and to walked when given.
void walk(const QByteArray &folder, const QString &folderText, std::set<FolderId> &visited,
    FolderListing &listing, std::vector<FolderId> *walked = nullptr)
{
    std::vector<FolderEntry> entries;
    if (!readFolder(folder, folderText, listing, entries)) {
        return;
    }
    for (const FolderEntry &entry : entries) {
        const QString path = folderText + u'/' + entry.name;
        if (takeEntry(entry, path, listing)) {
            continue;
        }
        const FolderId id(entry.info.st_dev, entry.info.st_ino);
        if (!visited.insert(id).second) {
            listing.loops.append(path);
            continue;
        }
        if (walked) {
            walked->push_back(id);
        }
        walk(folder + '/' + entry.raw, path, visited, listing, walked);
    }
}

// The folders of the top folder walked side by side on the readers' pool, each as if it
// were the first below the top, then put together in the walk's order. The walk of one
// folder depends on those before it only through the folders they walked; where a folder
// walked below one was walked below an earlier one too (a link across them), the whole
// listing is made again one folder after the other. The calling thread walks folders too,
// and waits only for those a reader has begun, so a pool with no free reader still lists.
std::optional<FolderListing> walkSideBySide(
    const QByteArray &top, const QString &topText, const FolderId &topId, QThreadPool &pool)
{
    FolderListing listing;
    std::vector<FolderEntry> entries;
    if (!readFolder(top, topText, listing, entries)) {
        return listing;
    }
    struct Part
    {
        size_t entry;
        FolderListing listing;
        std::vector<FolderId> walked;
    };
    struct Shared
    {
        std::vector<Part> parts;
        std::atomic<size_t> next { 0 };
        std::mutex lock;
        std::condition_variable doneOne;
        size_t done = 0;
    };
    auto shared = std::make_shared<Shared>();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].error == 0 && S_ISDIR(entries[i].info.st_mode)) {
            shared->parts.push_back({ i, {}, {} });
        }
    }
    if (shared->parts.size() < 2) {
        return std::nullopt;
    }
    const auto work = [shared, &entries, top, topText, topId] {
        for (size_t i = shared->next++; i < shared->parts.size(); i = shared->next++) {
            Part &part = shared->parts[i];
            const FolderEntry &entry = entries[part.entry];
            const FolderId id(entry.info.st_dev, entry.info.st_ino);
            std::set<FolderId> visited { topId, id };
            part.walked.push_back(id);
            walk(top + '/' + entry.raw, topText + u'/' + entry.name, visited, part.listing,
                &part.walked);
            const std::lock_guard guard(shared->lock);
            ++shared->done;
            shared->doneOne.notify_all();
        }
    };
    // The helpers hold the shared state only: one that starts after the walk is done finds
    // nothing left to take. They never touch the entries once every part is taken.
    const int helpers = std::min<int>(int(shared->parts.size()) - 1, pool.maxThreadCount());
    for (int i = 0; i < helpers; ++i) {
        pool.start([shared, work] {
            if (shared->next < shared->parts.size()) {
                work();
            }
        });
    }
    work();
    {
        std::unique_lock guard(shared->lock);
        shared->doneOne.wait(guard, [&] { return shared->done == shared->parts.size(); });
    }
    std::set<FolderId> visited { topId };
    size_t nextPart = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FolderEntry &entry = entries[i];
        const QString path = topText + u'/' + entry.name;
        if (takeEntry(entry, path, listing)) {
            continue;
        }
        Part &part = shared->parts[nextPart++];
        if (visited.count(part.walked.front())) {
            listing.loops.append(path);
            continue;
        }
        for (const FolderId &id : part.walked) {
            if (!visited.insert(id).second) {
                return std::nullopt;
            }
        }
        listing.files.append(std::move(part.listing.files));
        listing.stamps.append(std::move(part.listing.stamps));
        listing.fileIds.insert(
            listing.fileIds.end(), part.listing.fileIds.begin(), part.listing.fileIds.end());
        listing.entryCount += part.listing.entryCount;
        listing.loops.append(std::move(part.listing.loops));
        listing.skipped.append(std::move(part.listing.skipped));
    }
    return listing;
}

// The tracks the scan stored since its writes were last committed. When a commit is refused
// (the database is locked past the busy timeout, the disk is full) SQLite has rolled them
// back: they are stored once more, with every remembered row id forgotten, and only when
// that fails too are they given up, with a line that says so. Used on the database worker.
class ScanCommits
{
public:
    void stored(TrackRecord record)
    {
        if (m_pending.capacity() == 0) {
            // Kept for the scan: a list grown record by record would be copied again and again.
            m_pending.reserve(std::max(1, scanTracksPerCommit));
        }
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

// What one scan carries across its folders. A stored file whose size and modification time
// are those noted when it was last read needs neither a tag read nor a statement of its own:
// its row only has to be confirmed, and that is done for all such files at the end in one
// statement.
struct ScanRun
{
    struct Known
    {
        qint64 trackId = 0;
        FileStamp stamp;
    };
    QHash<QString, Known> known; // the stored files with their stamps, by path
    QList<qint64> unchanged; // track ids of the known files found as they were
    qsizetype read = 0; // files handed to the tag readers
    // The database's write count as the scan began: a scan that read no file, confirmed the
    // rest and marked none unavailable leaves the available tracks as they were loaded, so
    // they need not be loaded again.
    quint64 writesAtLoad = 0;
    quint64 writesOfScan = 0; // its own writes that change no available track
    QHash<QString, FileStamp> seen; // every file the scan took, as it found it
    // Every file the scan took, by device and inode: one reached again through another song
    // path (a link to a folder, a folder listed twice) is not taken twice.
    std::set<std::pair<quint64, quint64>> taken;
    ScanCommits commits; // on the database worker only
};

// Confirms the unchanged files as found; the next step marks every other row unavailable.
QCoro::Task<> confirmUnchanged(std::shared_ptr<ScanRun> run)
{
    QList<qint64> ids = std::move(run->unchanged);
    run->unchanged.clear();
    if (ids.isEmpty()) {
        co_return;
    }
    ++run->writesOfScan;
    QFuture<int> confirmed = MediaDatabase::later(
        [ids = std::move(ids)] { return mediaDatabase().confirmTracksAvailable(ids); });
    co_await confirmed;
}

// A stored track's id and file.
using StoredFile = std::pair<qint64, QString>;

QList<StoredFile> storedFilesOf(const QList<TrackRecord> &tracks)
{
    QList<StoredFile> files;
    files.reserve(tracks.size());
    for (const TrackRecord &track : tracks) {
        if (track.filename) {
            files.append({ track.trackId, *track.filename });
        }
    }
    return files;
}

// The run of a scan over the stored files given (those of the available tracks in the
// database when none are given), with their stamps; made on the worker.
QCoro::Task<std::shared_ptr<ScanRun>> startScanRun(std::optional<QList<StoredFile>> stored)
{
    QFuture<std::shared_ptr<ScanRun>> made = MediaDatabase::later([stored = std::move(stored)] {
        auto run = std::make_shared<ScanRun>();
        run->writesAtLoad = mediaDatabase().writeCount();
        const QList<StoredFile> tracks
            = stored ? *stored : storedFilesOf(mediaDatabase().getAvailableTracks());
        QString error;
        const FileStamps stamps = FileStamps::read(fileStampsPath(), &error);
        if (stamps.size() == 0 && !tracks.isEmpty() && QFile::exists(fileStampsPath())) {
            logAtLevel(mediaTag + QStringLiteral("⚠️\tWARNING:\tThe file stamps \"")
                    + fileStampsPath() + QStringLiteral("\" cannot be used (") + error
                    + QStringLiteral("); every media file is read."),
                2);
        }
        run->known.reserve(tracks.size());
        for (const auto &[trackId, filename] : tracks) {
            if (const std::optional<FileStamp> stamp = stamps.find(trackId, filename)) {
                run->known.insert(filename, { trackId, *stamp });
            }
        }
        return run;
    });
    co_return co_await made;
}

// Notes the stamps of the stored tracks the scan took, for the next scan; on the worker,
// after the scan's writes.
void saveFileStamps(QList<TrackRecord> stored, QHash<QString, FileStamp> seen)
{
    MediaDatabase::later([stored = std::move(stored), seen = std::move(seen)] {
        QList<TrackStamp> tracks;
        tracks.reserve(stored.size());
        for (const TrackRecord &track : stored) {
            if (!track.filename) {
                continue;
            }
            if (const auto found = seen.constFind(*track.filename); found != seen.cend()) {
                tracks.append({ track.trackId, *track.filename, *found });
            }
        }
        QString error;
        if (!FileStamps::write(fileStampsPath(), tracks, &error)) {
            logAtLevel(mediaTag + QStringLiteral("⚠️\tWARNING:\tThe file stamps \"")
                    + fileStampsPath() + QStringLiteral("\" cannot be written (") + error
                    + QStringLiteral("); the next scan reads every media file."),
                2);
        }
    });
}

// One file of a hand-off as the database worker stored it: its rows when it is a title that
// was stored (or failed to be), nothing when it is not a title.
struct ScannedFile
{
    PreparedTrack prepared;
    std::optional<StoredTrack> rows;
};

// The files of one hand-off, in listing order; stopped when the shutdown began before the
// last of them, which are then neither stored nor listed.
struct ScanHandOff
{
    QList<ScannedFile> files;
    bool stopped = false;
};

// On the database worker: the files of the reader tasks, in their order, each taken as soon
// as its task is done, with their covers and rows.
ScanHandOff storeScanReads(
    QList<QFuture<QList<PreparedTrack>>> reads, qsizetype files, ScanRun &run)
{
    ScanHandOff handOff;
    handOff.files.reserve(files);
    for (QFuture<QList<PreparedTrack>> &read : reads) {
        if (shutdownStarted()) {
            handOff.stopped = true;
            break;
        }
        // Taken, not copied: the files are moved on from here.
        read.waitForFinished();
        QList<PreparedTrack> prepared = read.takeResult();
        for (PreparedTrack &track : prepared) {
            if (shutdownStarted()) {
                handOff.stopped = true;
                break;
            }
            ScannedFile &file = handOff.files.emplaceBack();
            file.prepared = std::move(track);
            if (keepPreparedTrack(file.prepared)) {
                file.rows = storeTrackRows(file.prepared.record);
                if (file.rows->stored) {
                    LogCapture capture(file.rows->lines);
                    run.commits.stored(*file.rows->stored);
                }
            }
        }
    }
    return handOff;
}

QCoro::Task<int> addFolder(QString path, std::shared_ptr<ScanRun> run);

// Listings of the media folders started before the scan needs them: with the rescan on, the
// folders are walked while the library loads.
std::map<QString, QFuture<FolderListing>> &listingsAhead()
{
    static std::map<QString, QFuture<FolderListing>> listings;
    return listings;
}

void listAhead(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!listingsAhead().count(path)) {
            listingsAhead().emplace(path, QtConcurrent::run(&tagReadPool(), listMediaFolder, path));
        }
    }
}

// The listing started ahead for the folder, or one started now.
QFuture<FolderListing> takeListing(const QString &path)
{
    if (const auto found = listingsAhead().find(path); found != listingsAhead().end()) {
        QFuture<FolderListing> listing = std::move(found->second);
        listingsAhead().erase(found);
        return listing;
    }
    return QtConcurrent::run(&tagReadPool(), listMediaFolder, path);
}

void dropListingsAhead()
{
    for (auto &[path, listing] : listingsAhead()) {
        listing.waitForFinished();
    }
    listingsAhead().clear();
}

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
    struct stat info
    {
    };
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
    const FolderId top(info.st_dev, info.st_ino);
    if (std::optional<FolderListing> sideBySide = walkSideBySide(bytes, path, top, tagReadPool())) {
        return std::move(*sideBySide);
    }
    std::set<FolderId> visited { top };
    walk(bytes, path, visited, listing);
    return listing;
}

namespace {

QCoro::Task<int> addFolder(QString path, std::shared_ptr<ScanRun> run)
{
    logAtLevel(
        mediaTag + QStringLiteral("\tAdding media from \"") + path + QStringLiteral("\"..."), 3);
    QFuture<FolderListing> listed = takeListing(path);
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
        run->seen.reserve(run->seen.size() + listing.files.size());

        // Tags are read several files at a time, a run of files a task on the readers' pool.
        // The database worker takes each task's files straight from its readers, in listing
        // order, and stores them (covers and rows) while the readers go on, so rows and
        // TrackIDs follow the listing; the event loop gets the stored files back a hand-off
        // at a time and only shows and logs them. A few hand-offs are under way at once, so
        // the readers always have files ahead of them and never more than those in memory.
        const qsizetype filesPerRead = std::max(1, scanFilesPerRead);
        const qsizetype filesPerHandOff = std::max(1, scanFilesPerHandOff);
        constexpr size_t handOffsAhead = 4;
        mediaList.reserve(mediaList.size() + listing.files.size());
        std::deque<QFuture<std::shared_ptr<ScanHandOff>>> handOffs;
        qsizetype next = 0;
        int alreadyScanned = 0;
        // The next files to read, as a reader task: the files the scan takes, each logged as
        // it is met; the rest are skipped here. A task that holds half its files ends where a
        // folder does, so that most folders are searched for a picture by one task only.
        const auto folderOf = [](const QString &file) {
            return QStringView(file).left(std::max<qsizetype>(0, file.lastIndexOf(u'/')));
        };
        const auto nextRead = [&] {
            QList<TrackToPrepare> read;
            qsizetype lastRead = 0; // the listing's index of the last file in read
            while (next < listing.files.size() && read.size() < filesPerRead) {
                if (2 * read.size() >= filesPerRead
                    && folderOf(listing.files[next]) != folderOf(listing.files[lastRead])) {
                    break;
                }
                const FileStamp stamp = listing.stamps.value(next);
                const QString p = normalizePath(listing.files[next++]);
                // Per-file texts are built only when their level is logged.
                logAtLevel(3, [&] {
                    return mediaTag + QStringLiteral("\tProcessing item: \"") + p
                        + QStringLiteral("\".");
                });
                if (!isAcceptedMediaFile(p)) {
                    logAtLevel(mediaTag
                            + QStringLiteral("⚠️\tWARNING:\tFile name not a valid/supported "
                                             "media file: \"")
                            + p + u'"',
                        3);
                    continue;
                }
                if (size_t(next - 1) < listing.fileIds.size()
                    && !run->taken.insert(listing.fileIds[size_t(next - 1)]).second) {
                    logAtLevel(3, [&] {
                        return mediaTag
                            + QStringLiteral("\tAlready scanned through another path, skipped: \"")
                            + p + u'"';
                    });
                    ++alreadyScanned;
                    continue;
                }
                run->seen.insert(p, stamp);
                if (const auto known = run->known.constFind(p);
                    known != run->known.cend() && known->stamp == stamp) {
                    run->unchanged.append(known->trackId);
                    ++accepted;
                    continue;
                }
                logAtLevel(4, [&] {
                    return mediaTag + QStringLiteral("\tFile name to get meta data: \"") + p + u'"';
                });
                read.append({ p, ++scanTrackCounter });
                lastRead = next - 1;
                ++run->read;
            }
            return read;
        };
        const auto startHandOffs = [&] {
            while (next < listing.files.size() && handOffs.size() < handOffsAhead
                && !shutdownStarted()) {
                QList<QFuture<QList<PreparedTrack>>> reads;
                qsizetype files = 0;
                while (next < listing.files.size() && files < filesPerHandOff) {
                    QList<TrackToPrepare> read = nextRead();
                    if (!read.isEmpty()) {
                        files += read.size();
                        reads.append(QtConcurrent::run(&tagReadPool(), prepareTracks, read));
                    }
                }
                if (!reads.isEmpty()) {
                    handOffs.push_back(
                        MediaDatabase::laterOwned([run, reads = std::move(reads), files]() mutable {
                            return storeScanReads(std::move(reads), files, *run);
                        }));
                }
            }
        };
        // The scan commits by itself, every scanTracksPerCommit tracks.
        MediaWriteBatch batch(std::numeric_limits<int>::max());
        RememberedRowIds rowIds;
        startHandOffs();
        bool stopped = false;
        while (!handOffs.empty()) {
            QFuture<std::shared_ptr<ScanHandOff>> handOff = std::move(handOffs.front());
            handOffs.pop_front();
            if (!handOff.isFinished()) {
                showScanProgress(); // the display is current while the scan waits
            }
            const std::shared_ptr<ScanHandOff> done = co_await handOff;
            for (ScannedFile &file : done->files) {
                if (!file.rows) {
                    writeLogLines(file.prepared.lines); // the warning; nothing was stored
                    continue;
                }
                showPreparedTrack(file.prepared);
                finishStoredTrack(file.prepared, std::move(*file.rows));
                ++accepted;
            }
            if (done->stopped && !stopped) {
                // The reads still running end on their own; their results are dropped.
                logAtLevel(
                    mediaTag + QStringLiteral("\tScan stopped: the jukebox is shutting down."), 2);
                stopped = true;
            }
            startHandOffs();
        }
        QFuture<void> committed = MediaDatabase::later([run] { run->commits.commit(); });
        co_await committed;
        showScanProgress();
        if (alreadyScanned > 0) {
            logAtLevel(mediaTag + QStringLiteral("⚠️\tWARNING:\t")
                    + QString::number(alreadyScanned) + QStringLiteral(" files of ") + path
                    + QStringLiteral(" were scanned already through another song path (a link, "
                                     "or a folder listed twice): each is taken once."),
                2);
        }
    }
    updateDisplayLine(1, 2, QStringLiteral("Media item count:\t") + QString::number(accepted));
    for (int line = 3; line <= nowPlayingLineCount; ++line) {
        updateDisplayLine(1, line, QStringLiteral(" "));
    }
    logAtLevel(
        mediaTag + QStringLiteral("\tMedia item count:\t") + QString::number(accepted) + u'.', 4);
    co_return accepted;
}

} // namespace

QCoro::Task<int> addMediaFromFolder(QString path)
{
    auto started = startScanRun(std::nullopt);
    std::shared_ptr<ScanRun> run = co_await started;
    auto added = addFolder(path, run);
    const int accepted = co_await added;
    auto confirmed = confirmUnchanged(run);
    co_await confirmed;
    co_return accepted;
}

namespace {

QCoro::Task<int> scanFolders(std::shared_ptr<ScanRun> run)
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
        auto added = addFolder(path, run);
        sum += co_await added;
        logAtLevel(mediaTag + QStringLiteral("\tAdded ") + QString::number(sum)
                + QStringLiteral(" tracks."),
            3);
    }
    auto confirmed = confirmUnchanged(run);
    co_await confirmed;
    co_return sum;
}

} // namespace

QCoro::Task<int> scanMediaFolders()
{
    auto started = startScanRun(std::nullopt);
    std::shared_ptr<ScanRun> run = co_await started;
    auto scanned = scanFolders(run);
    co_return co_await scanned;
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
    auto started = startScanRun(storedFilesOf(mediaList));
    // A scan that finds every file as it was keeps the loaded list: it is sorted while the
    // scan runs, off the event loop, and the sort after the scan has nothing left to do.
    QList<TrackRecord> loaded = std::move(mediaList);
    mediaList = {};
    ++mediaListRevision;
    const QString presortOrder = songSort;
    QFuture<QList<TrackRecord>> presort;
    if (songSortEnabled && sortsByKeys(presortOrder)) {
        // Moved in by the lambda: QtConcurrent hands a plain function's arguments on as
        // copies, and a shared list could only be sorted by copying every record.
        presort = QtConcurrent::run([list = std::move(loaded), presortOrder]() mutable {
            return presortedMediaList(std::move(list), presortOrder);
        });
    }
    std::shared_ptr<ScanRun> run = co_await started;
    auto scan = scanFolders(run);
    const int count = co_await scan;
    if (shutdownStarted()) {
        // A scan cut short has not seen every file: the ones it did not reach keep the
        // availability the last whole scan gave them.
        co_return;
    }
    // After the scan, not before it: every row the scan touched carries the timestamp.
    ++run->writesOfScan;
    QFuture<bool> marked = MediaDatabase::later([stamp, run] {
        MediaDatabase &db = mediaDatabase();
        const int unavailable = db.markUnavailableTracks(stamp);
        return unavailable == 0 && run->read == 0
            && db.writeCount() == run->writesAtLoad + run->writesOfScan;
    });
    const bool asLoaded = co_await marked;
    if (asLoaded && presort.isValid()) {
        loaded = co_await presort;
    }
    logAtLevel(
        QStringLiteral("Media paths processed:\t") + QString::number(songPaths.size()) + u'.', 4);
    if (asLoaded) {
        mediaList = std::move(loaded);
    } else {
        QFuture<std::shared_ptr<QList<TrackRecord>>> reload
            = MediaDatabase::laterOwned([] { return mediaDatabase().getAvailableTracks(); });
        const std::shared_ptr<QList<TrackRecord>> reloaded = co_await reload;
        mediaList = std::move(*reloaded);
    }
    ++mediaListRevision;
    if (asLoaded && presort.isValid()) {
        noteMediaListSorted(presortOrder);
    }
    loaded = {};
    saveFileStamps(mediaList, std::move(run->seen));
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

namespace {

// What a media folder holds for the scan, as its owner can mend it.
QString folderState(const QString &path)
{
    const QFileInfo folder(path);
    if (!folder.exists()) {
        return QStringLiteral("not found");
    }
    if (!folder.isDir()) {
        return QStringLiteral("not a folder");
    }
    if (!folder.isReadable() || !folder.isExecutable()) {
        return QStringLiteral("cannot be read");
    }
    return QStringLiteral("no music or video files");
}

// The available tracks, once the database opens; nothing when it cannot be opened. A file
// another program holds locked is tried again until it lets go (or the jukebox stops), with
// a notice that says so.
QCoro::Task<std::optional<QList<TrackRecord>>> loadAvailableTracks()
{
    bool toldLocked = false;
    for (;;) {
        QFuture<std::shared_ptr<std::optional<QList<TrackRecord>>>> loaded
            = MediaDatabase::laterOwned([]() -> std::optional<QList<TrackRecord>> {
                  if (!mediaDatabase().getMediaDb()) {
                      return std::nullopt;
                  }
                  return mediaDatabase().getAvailableTracks();
              });
        const std::shared_ptr<std::optional<QList<TrackRecord>>> box = co_await loaded;
        if (*box) {
            if (mediaDatabase().readOnly()) {
                showDatabaseReadOnlyNotice();
            }
            co_return std::move(*box);
        }
        if (mediaDatabase().lastOpenProblem() != MediaDatabase::OpenProblem::locked
            || shutdownStarted()) {
            co_return std::nullopt;
        }
        if (!toldLocked) {
            toldLocked = true;
            showDatabaseLockedNotice();
            updateDisplayLine(1, 2, QStringLiteral("Media database locked. Trying again..."));
        }
        logAtLevel(dbTag + QStringLiteral("\tThe media database is locked; trying again in ")
                + QString::number(databaseRetryMs) + QStringLiteral(" ms."),
            2);
        auto wait = delayMs(databaseRetryMs);
        co_await wait;
        if (shutdownStarted()) {
            co_return std::nullopt;
        }
    }
}

} // namespace

void reportFoldersLookedIn()
{
    QStringList folders;
    for (const QString &path : songPaths) {
        folders.append(quoted(path) + QStringLiteral(" (") + folderState(path) + u')');
    }
    const QString where = folders.isEmpty()
        ? QStringLiteral("no folder: [Index] SongPath names none")
        : folders.join(QStringLiteral(", "));
    logAtLevel(
        mediaTag + QStringLiteral("⚠️\tThe media library is empty. Looked in ") + where + u'.',
        1);
    showSnackbarWhenAllowed(
        errorNotice(QChar(Glyphs::error), QStringLiteral("Media Library is empty!"))
            .titleLook(Palette::amber, 24)
            .line2(QStringLiteral("Looked in ") + where, Palette::greenAccent, 16)
            .line3(QStringLiteral("Set [Index] SongPath in jukebox.ini to your music folders."),
                Palette::greenAccent, 16)
            .slides(500, 8000, 1500),
        [] { return primaryArea.value(); });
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
    if (updateIndex) {
        listAhead(songPaths); // a scan follows the load for certain
    }
    auto load = loadAvailableTracks();
    std::optional<QList<TrackRecord>> available = co_await load;
    if (!available) {
        dropListingsAhead();
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tThe media database cannot be opened: ")
                + mediaDatabase().lastOpenError(),
            1);
        showDatabaseRefusedNotice(mediaDatabase().lastOpenError());
        mediaList = {};
        ++mediaListRevision;
        trackCount = 0;
        reportEmptyLibrary();
        co_return;
    }
    mediaList = std::move(*available);
    ++mediaListRevision;
    logDb(QStringLiteral("Database now contains ") + QString::number(mediaList.size())
        + QStringLiteral(" media items."));
    trackCount = int(mediaList.size());
    if (needsLibraryScan()) {
        auto update = updateMediaLibrary();
        co_await update;
        dropListingsAhead(); // those of a scan cut short
        if (shutdownStarted()) {
            co_return;
        }
    } else {
        dropListingsAhead();
        logDb(QStringLiteral("Update media database disabled."));
        mediaLibraryReady = true;
    }
    logDb(QStringLiteral("Database ready: ") + formatElapsed(startupStopwatch().elapsed()) + u'.');
    if (mediaList.isEmpty()) {
        reportEmptyLibrary();
        reportFoldersLookedIn();
        co_return;
    }
    sortMediaList();
    pageCount = titlesPerPage > 0 ? int((trackCount + titlesPerPage - 1) / titlesPerPage) : 0;
    refreshAllCards();
    // The load and the scan free far more than the library keeps (rows, tags, the lists
    // before the sort), much of it in the arenas of the worker threads: hand it back.
    handBackFreedMemory();
}

namespace {

const StartValues startValues { trackCount, scanTracksPerCommit, scanFilesPerRead,
    scanFilesPerHandOff, scanReaderThreads, mediaLibraryReady, databaseRetryMs };

} // namespace

void resetMediaLibraryForTesting()
{
    dropListingsAhead();
    startValues.restore();
    resetMediaListForTesting();
    resetTrackImportForTesting();
}
