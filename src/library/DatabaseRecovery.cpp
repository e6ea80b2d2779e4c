/*
 * Brings the media database's file into a state that can be opened, or says why it must be left
 * alone. prepareLiveDatabase drives it: it clears a leftover partial copy, lets
 * finishInterruptedSwap settle the swap name, and only then judges the live file, first by
 * existence and size and then by its content. Repairs go through restoreNewestBackup, which copies
 * a checked backup beside the live file and renames it over. The shared state is the set of files
 * on disk, so each step looks at what the step before it left there.
 */
#include "library/DatabaseRecovery.h"

#include <cstdio>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "colors/Palette.h"
#include "core/Log.h"
#include "library/MediaDatabase.h"
#include "library/MediaDbWorker.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"

namespace {

// Shared by both ways of restoring without a damaged file: from a backup and from the swap copy.
const QString restoredTitle = QStringLiteral("The media database was restored");

QString quoted(const QString &text) { return u'"' + text + u'"'; }

void logLevel1(const QString &text) { logAtLevel(dbTag + text, 1); }

// std::rename replaces an existing target in one step, where QFile::rename refuses when the target
// exists. Both paths must lie on one file system.
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Compares device and inode, so two hard links to one file count as the same although their paths
// differ. False when either path cannot be examined.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// A missing path or a folder is passed over, so callers need not test first.
void removeIfFile(const QString &path)
{
    if (QFileInfo(path).isFile()) {
        QFile::remove(path);
    }
}

// A copy of a backup being put in place of the live file.
QString restoringPath() { return mediaDatabasePath() + QStringLiteral("_restoring"); }

// The journal of a live file that is gone or replaced: played into the file put in its
// place, it would damage that file.
void dropJournal(const QString &live) { removeIfFile(live + QStringLiteral("-journal")); }

// The look of every notice about the database: the owner must be able to read it.
NoticeBuilder databaseNotice(const QString &title)
{
    return errorNotice(QChar(Glyphs::error), title)
        .titleLook(Palette::amber, 24)
        .slides(500, 8000, 1500);
}

// Copies the file over the live one in one step: a copy cut short never becomes the live
// file.
bool copyInPlace(const QString &from, const QString &live)
{
    const QString part = restoringPath();
    // QFile::copy does not overwrite, so a part left by an earlier attempt would make this copy
    // fail.
    removeIfFile(part);
    if (!QFile::copy(from, part)) {
        removeIfFile(part);
        return false;
    }
    // The journal goes only once the copy is complete, so a failed copy leaves the live file and
    // its journal together. It goes before the rename, so that a stop between the two steps cannot
    // leave the restored file beside a foreign journal.
    dropJournal(live);
    if (!renameOver(part, live)) {
        removeIfFile(part);
        return false;
    }
    return true;
}

bool isJukeboxBackup(const QString &backup)
{
    return QFileInfo(backup).isFile() && checkDatabaseFile(backup).isJukeboxDatabase();
}

bool hasJukeboxBackup()
{
    return isJukeboxBackup(firstBackupPath()) || isJukeboxBackup(secondBackupPath());
}

// The newest backup that is a sound jukebox database, copied in place of the live file; its
// path, or nothing.
QString restoreNewestBackup(const QString &live)
{
    // Newest first. With a damaged first backup and a sound second one, the first is skipped and
    // the path of the second is returned; a sound backup that fails to copy is logged and the next
    // one is tried.
    for (const QString &backup : { firstBackupPath(), secondBackupPath() }) {
        if (!isJukeboxBackup(backup)) {
            continue;
        }
        if (copyInPlace(backup, live)) {
            return backup;
        }
        logLevel1(QStringLiteral("💾❌\tERROR:\tThe backup ") + quoted(backup)
            + QStringLiteral(" cannot be copied to ") + quoted(live) + u'.');
    }
    return {};
}

// A live file that holds nothing: the newest backup takes its place. False without one.
bool restoreInPlaceOf(const QString &live, const QString &state, const QString &shownState)
{
    // The state completes the log sentence after the file's name ("is missing"), while shownState
    // is a whole sentence for the notice.
    const QString backup = restoreNewestBackup(live);
    if (backup.isEmpty()) {
        return false;
    }
    logLevel1(QStringLiteral("💾\tThe media database ") + quoted(live) + u' ' + state
        + QStringLiteral("; it was restored from the backup ") + quoted(backup) + u'.');
    MediaDbWorker::showNotice(
        databaseNotice(restoredTitle)
            .line2(QStringLiteral("From the backup ") + QFileInfo(backup).fileName(),
                Palette::greenAccent, 16)
            .line3(shownState, Palette::greenAccent, 16));
    return true;
}

// A live file that cannot be used as it is: kept aside, and replaced by the newest backup or
// by a new database.
void replaceUnusable(const QString &live, const QString &state, const QString &title)
{
    const QString aside = damagedDatabasePath();
    const QString journal = live + QStringLiteral("-journal");
    // QFile::rename fails if the target exists, so a file already kept under that name is not
    // overwritten. After a failure no backup is put in place, since that would replace the only
    // copy of the unusable file.
    if (!QFile::rename(live, aside)) {
        logLevel1(QStringLiteral("❌\tERROR:\tThe media database ") + quoted(live) + u' ' + state
            + QStringLiteral(" and cannot be moved aside."));
        return;
    }
    // A journal belongs to the file set aside; left here it would be played into the next.
    if (QFileInfo(journal).isFile()) {
        QFile::rename(journal, aside + QStringLiteral("-journal"));
    }
    logLevel1(QStringLiteral("❌\tERROR:\tThe media database ") + quoted(live) + u' ' + state
        + QStringLiteral("; it is kept as ") + quoted(aside) + u'.');
    NoticeBuilder notice = databaseNotice(title);
    notice.line3(QFileInfo(aside).fileName(), Palette::greenAccent, 16);
    // The live name is free by now. If no backup can be placed there it stays free, and the open
    // then creates a new database.
    const QString backup = restoreNewestBackup(live);
    if (!backup.isEmpty()) {
        logLevel1(QStringLiteral("💾\tThe media database was restored from the backup ")
            + quoted(backup) + u'.');
        notice.line2(QStringLiteral("Restored from the backup ") + QFileInfo(backup).fileName(),
            Palette::greenAccent, 16);
    } else {
        logLevel1(QStringLiteral("\tNo sound backup; a new media database is created and the "
                                 "media folders are scanned."));
        notice.line2(
            QStringLiteral("A new one is made from the media folders"), Palette::greenAccent, 16);
    }
    MediaDbWorker::showNotice(notice);
}

} // namespace

void finishInterruptedSwap()
{
    const QString swap = swapPath();
    if (!QFileInfo(swap).isFile()) {
        return;
    }
    const QString live = mediaDatabasePath();
    const QString first = firstBackupPath();
    const QString stopped
        = QStringLiteral("💾\tThe last exit stopped while it swapped in the backup: ");
    if (!QFileInfo::exists(live)) {
        // Checked before it gets the live name. When the copy fails the check, the live file stays
        // missing, and prepareLiveDatabase goes on to try the backups.
        if (!checkDatabaseFile(swap).isJukeboxDatabase()) {
            logLevel1(QStringLiteral("💾⚠️\tWARNING:\tThe copy ") + quoted(swap)
                + QStringLiteral(" an interrupted exit left does not check out; it is left as "
                                 "it is."));
            return;
        }
        dropJournal(live);
        if (!renameOver(swap, live)) {
            logLevel1(QStringLiteral("❌\tERROR:\t") + quoted(swap)
                + QStringLiteral(" cannot be renamed to ") + quoted(live) + u'.');
            return;
        }
        logLevel1(stopped + quoted(swap) + QStringLiteral(" is the media database ") + quoted(live)
            + QStringLiteral(" again."));
        MediaDbWorker::showNotice(
            databaseNotice(restoredTitle)
                .line2(
                    QStringLiteral("From the copy made at the last exit"), Palette::greenAccent, 16)
                .line3(QStringLiteral("The database file was missing."), Palette::greenAccent, 16));
        return;
    }
    if (!QFileInfo::exists(first)) {
        if (renameOver(swap, first)) {
            logLevel1(stopped + quoted(swap) + QStringLiteral(" is the first backup ")
                + quoted(first) + QStringLiteral(" again."));
        }
        return;
    }
    // All three names exist here. Removing one of two names of the same file leaves its data under
    // the live name; a swap file with content of its own is kept.
    if (sameFile(swap, live)) {
        QFile::remove(swap);
        logLevel1(stopped + QStringLiteral("nothing was renamed yet; the second name ")
            + quoted(swap) + QStringLiteral(" of the media database is removed."));
        return;
    }
    logLevel1(QStringLiteral("💾⚠️\tWARNING:\t") + quoted(swap)
        + QStringLiteral(" is left from an earlier exit; it is kept as it is."));
}

// A refusal with reason none means the open may go ahead, also after a repair or when there was
// nothing to restore.
LiveDatabaseRefusal prepareLiveDatabase()
{
    const QString live = mediaDatabasePath();
    removeIfFile(restoringPath());
    finishInterruptedSwap();
    // Read after the swap is finished, because that step can create the live file.
    const QFileInfo info(live);
    if (!info.exists()) {
        restoreInPlaceOf(
            live, QStringLiteral("is missing"), QStringLiteral("The database file was missing."));
        return {};
    }
    if (!info.isFile()) {
        return {}; // the open says what it is
    }
    if (info.size() == 0) {
        restoreInPlaceOf(
            live, QStringLiteral("is empty"), QStringLiteral("The database file was empty."));
        return {};
    }
    const DatabaseCheck check = checkDatabaseFile(live, true);
    switch (check.health) {
    // Nothing is moved or replaced while another program holds the file.
    case DatabaseCheck::Health::locked:
        return { LiveDatabaseRefusal::Reason::locked, check.problem };
    case DatabaseCheck::Health::damaged:
        replaceUnusable(live, QStringLiteral("is damaged (") + check.problem + u')',
            QStringLiteral("The media database was damaged"));
        return {};
    case DatabaseCheck::Health::unknown:
        return {}; // the open says what is wrong
    case DatabaseCheck::Health::sound:
        break;
    }
    if (!check.holdsTables) {
        // Without a restored backup, a file with no tables but version 5, say, is removed so that
        // the open starts afresh; with version 0 it can stay, as the open makes the schema in it.
        if (!restoreInPlaceOf(live, QStringLiteral("holds no tables"),
                QStringLiteral("The database file held no data."))
            && check.userVersion != 0) {
            // Nothing in it, yet a version: the open would not make the schema.
            QFile::remove(live);
            dropJournal(live);
        }
        return {};
    }
    if (check.userVersion == 0) {
        // Either sign is enough: the jukebox's own tables, or a sound backup to put in place. With
        // neither, the tables are taken as another program's and stay.
        if (check.holdsJukeboxTables || hasJukeboxBackup()) {
            replaceUnusable(live, QStringLiteral("holds tables but no schema version"),
                QStringLiteral("The media database had no version"));
        }
        return {};
    }
    if (!check.holdsJukeboxTables) {
        return { LiveDatabaseRefusal::Reason::foreign,
            QStringLiteral("it holds no Tracks table with the jukebox's columns") };
    }
    // Older and newer versions are refused alike. With version 3 where 4 is expected, the problem
    // reads "its schema version is 3, not 4".
    if (check.userVersion != mediaSchemaVersion) {
        return { LiveDatabaseRefusal::Reason::foreign,
            QStringLiteral("its schema version is %1, not %2")
                .arg(check.userVersion)
                .arg(mediaSchemaVersion) };
    }
    return {};
}

void showDatabaseLockedNotice()
{
    showSnackbar(
        databaseNotice(QStringLiteral("The media database is locked"))
            .line2(QStringLiteral("Another program is using it."), Palette::greenAccent, 16)
            .line3(QStringLiteral("The jukebox tries again every few seconds."),
                Palette::greenAccent, 16));
}

// The problem is shown unchanged as the second line, so it must be a phrase the owner can read,
// like those prepareLiveDatabase returns.
void showDatabaseRefusedNotice(const QString &problem)
{
    showSnackbar(databaseNotice(QStringLiteral("The media database cannot be used"))
                     .line2(problem, Palette::greenAccent, 16)
                     .line3(QFileInfo(mediaDatabasePath()).fileName(), Palette::greenAccent, 16));
}

void showDatabaseReadOnlyNotice()
{
    showSnackbar(databaseNotice(QStringLiteral("The media database is read-only"))
                     .line2(QStringLiteral("Play counts are not kept."), Palette::greenAccent, 16)
                     .line3(QFileInfo(mediaDatabasePath()).fileName(), Palette::greenAccent, 16));
}
