#pragma once

#include <QString>
#include <QStringList>

// The settings globals: one per jukebox.ini key, named after the key in lower camel case,
// filled once at start-up by the section loaders.

// [Index]
extern QString defaultArtist;   // DefaultArtist, "Various Artists"
extern QString defaultAlbum;    // DefaultAlbum, "Singles"

// [system]
extern bool backupDBOnExit;     // BackupDBOnExit

// Restores every settings global to its built-in start value.
void resetSettingsForTesting();
