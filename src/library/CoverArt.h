#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "library/CombinedMetadata.h"

// The cover-art cache: one picture per album in albumArtFolder, named from the album
// artist and the album title. Every cache file ends in ".png" whatever the picture's type.

inline const QString artworkFileExtension = QStringLiteral("png");

// A file name safe on every file system: path and shell characters and control characters
// become the replacement, as do names made of dots, reserved device names and trailing dots
// and blanks; the result fits maxBytes of UTF-8 (cut on a character boundary).
QString sanitizeFileName(const QString &name, const QString &replacement, int maxBytes = 255);
// The cache file of a cover name "<album artist>-<album>".
QString coverArtCacheFileForName(const QString &coverName);
// The cache file of an album.
QString coverArtCacheFile(const QString &albumArtist, const QString &album);

// Writes the bytes to a temporary name beside the path and renames it into place, so a
// reader never sees half a picture. False with a level-1 line when the write fails.
bool writeArtworkFile(const QByteArray &bytes, const QString &path);

// What the search of one folder found: the picture's path (empty when none) and the text
// its "Found image" line shows.
struct FolderArtSearch
{
    QString picture;
    QString shown;
};
// Searches already made, by folder: the files of one folder share the outcome instead of
// listing the folder once per file. One cache serves one thread.
using FolderArtCache = QHash<QString, FolderArtSearch>;

// The picture of a media file's folder: coverArt1, cover.jpg, an AlbumArt_{GUID}_Large.jpg,
// then the first .jpg and the first .png. Safe off the event loop: it logs into lines.
// With a cache, a folder searched before is not searched again (the lines are the same).
std::optional<QByteArray> findFolderCoverArt(
    const QString &mediaPath, LogLines &lines, FolderArtCache *cache = nullptr);
std::optional<QByteArray> readFileBytes(const QString &path, LogLines &lines);
// Whether the cache already knows that the media file's folder holds no picture: then
// findFolderCoverArt finds nothing and notes lines of level 4 only.
bool folderKnownWithoutPicture(const QString &mediaPath, const FolderArtCache *cache);

// CoverArt1 is a bare file name; a value with a separator or ".." falls back to folder.jpg.
QString coverArtFileName();

// Whether the cache file at the path holds a picture. An empty file (the picture of no bytes
// that an MP4 file may carry, stored by an earlier scan) holds none, so the next picture
// found for the album replaces it.
bool hasCoverArtFile(const QString &path);
