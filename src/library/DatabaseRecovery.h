#pragma once

#include <QString>

// What the start makes of the media database's files before it opens them, so that a fault
// of the machine (a kill or a power cut at the exit, a file emptied or lost) never makes it
// build an empty database while the play counts are still in a backup. In this order:
//
// - a swap the last exit left half done is finished (see finishInterruptedSwap);
// - a live file that is missing, empty or holds no table is replaced by the newest backup
//   that is a sound jukebox database; without one this is a first start, and the open
//   creates the database;
// - a live file that is damaged, or holds tables under user version 0 (never the state of a
//   file the jukebox made: it writes the schema and the version in one transaction), is kept
//   aside and replaced by that backup, or by a new database when there is none (another
//   program's tables with nothing to restore stay, and the schema is made beside them);
// - another program's database (a Tracks table without the jukebox's columns, or a schema
//   version the jukebox does not know) and a file another program holds locked are refused
//   and left as they are.
//
// Every file put in place is logged at level 1 and raises a notice. Runs on the database's
// worker, before the connection is opened.
struct LiveDatabaseRefusal
{
    enum class Reason { none, locked, foreign };
    Reason reason = Reason::none;
    QString problem;
};
LiveDatabaseRefusal prepareLiveDatabase();

// The exit swaps the compacted backup in so that a live file exists at every moment: the
// live file gets a second name (the swap path), the backup is renamed over the live name in
// one step, and the swap name becomes the first backup. An exit cut short leaves the swap
// name; the next start finishes the swap:
// - no live file (left so by the three renames of earlier versions): the swap copy is the
//   database as that exit wrote and checked it, and becomes the live file again;
// - no first backup: the swap name holds the file that was live, the first backup again;
// - both there: the swap name is only a second name of the live file, and goes.
void finishInterruptedSwap();

// The notices of a media database that cannot be used as it is, saying why.
void showDatabaseLockedNotice();
void showDatabaseRefusedNotice(const QString &problem);
void showDatabaseReadOnlyNotice();
