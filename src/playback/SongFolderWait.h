#pragma once

#include <optional>

#include <QString>

// A title whose file is missing because its whole media folder is gone (a disk unplugged, a
// share lost, a folder moved away for a moment) waits for that folder instead of being
// skipped, so paid selections are not used up and the jukebox does not fall silent: the
// queue holds the title (play state reconnecting, so selections queue behind it and nothing
// else starts), display 1 and a notice name the folder, the folder is looked at again every
// few seconds, and the same title plays once it is back. A file missing from a folder that
// is there is skipped as before. A skip, a stop or any other start ends the wait.

// The folder of [Index] SongPath that holds the file and is gone (missing, or empty as a
// mount point without its disk is); nothing when that folder is there, or when the file lies
// in none of them.
std::optional<QString> missingSongFolder(const QString &file);
// Holds the item at the queue position until the folder is back.
void waitForSongFolder(int position, const QString &folder);
bool waitingForSongFolder();

// How often a missing folder is looked at, in milliseconds.
extern int songFolderCheckMs;

void resetSongFolderWaitForTesting();
