#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "library/FileStamps.h"

// The library load at start-up and the scan of the media folders.

// Selectable titles: never more than mediaList holds, so every index below it is valid.
extern int trackCount;
// Loaded (or scanned) and not empty.
extern bool mediaLibraryReady;
// The scan commits its writes every so many tracks; a batch the database refuses is stored
// once more before the scan gives up on it.
extern int scanTracksPerCommit;
// How the scan shares out its work, each at least 1: the files one reader task reads, the
// files the database worker stores and hands back to the event loop at a time, and the
// reader threads (0: one a core). The rows a scan stores do not depend on them.
extern int scanFilesPerRead;
extern int scanFilesPerHandOff;
extern int scanReaderThreads;
// How long the load waits before it opens a media database another program holds locked
// once more.
extern int databaseRetryMs;

QCoro::Task<> initMediaLibrary();
bool needsLibraryScan();
QCoro::Task<> updateMediaLibrary();
QCoro::Task<int> scanMediaFolders();
QCoro::Task<int> addMediaFromFolder(QString path);
void reportEmptyLibrary();
// A scan found nothing: names the media folders and what each held, in the log and in a
// notice (shown once notices can show).
void reportFoldersLookedIn();

// Every entry below the folder, depth first in name order, following links. A folder
// reached again (same device and inode, as through a link loop) is not walked twice.
// Empty with error set when the folder cannot be listed. Entries that cannot be taken (a
// folder that cannot be read, a name that is not valid UTF-8, a path longer than the
// system allows) are listed in skipped with the reason.
struct SkippedEntry
{
    QString path;
    QString reason;
};
struct FolderListing
{
    QStringList files;
    QList<FileStamp> stamps; // of the files, in their order
    // Which file each is (device and inode), in their order: a scan takes a file reached
    // through two song paths once.
    std::vector<std::pair<quint64, quint64>> fileIds;
    qsizetype entryCount = 0; // files and folders
    QStringList loops; // folders skipped because they were already walked
    QList<SkippedEntry> skipped;
    QString error;
};
FolderListing listMediaFolder(const QString &path);

void resetMediaLibraryForTesting();
