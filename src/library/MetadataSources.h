#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "library/CombinedMetadata.h"

// The five metadata sources, asked in this order; the first non-empty record wins, and the
// later ones fill in the names it lacks (readMediaFileMetadataNow). Each is synchronous and
// safe to run off the event loop, several files at a time: none logs directly, and none
// lets an error escape (a source that fails gives nothing, so the next one is asked).

// Prepares the native tag library once before the first read.
void initNativeTagLibrary();

std::optional<CombinedMetadata> readNativeTagMetadata(const QString &path);
// The program's own byte-buffer reader over the file read into memory (at most its first
// 16 MiB, TagReadBudget::sourceByteLimit); with headOnly, only its first 2 MiB.
std::optional<CombinedMetadata> readEmbeddedMetadata(
    const QString &path, LogLines &lines, bool headOnly = false);
std::optional<CombinedMetadata> readId3TagMetadata(const QString &path);
std::optional<CombinedMetadata> readFormatTagMetadata(const QString &path);
std::optional<CombinedMetadata> readPlatformMediaMetadata(const QString &path, LogLines &lines);

// What the sources tell of one file, read under a TagReadBudget.
struct MediaFileMetadata
{
    // The first non-empty record of the five sources. Each name it lacks (title, artist,
    // album, album artist, year, track number, genres; an empty text is none) it takes from
    // the first later source that has that name; a name it has stays. A record without a
    // duration (a length of 0 is none) takes the stream facts (duration, bit rate, sample
    // rate, channels) of the first later source that has a duration, else of an earlier
    // one. A file without tags gives a record without names that holds the stream facts of
    // the first source that timed it. Nothing when no source could tell anything, or when
    // the read of the file was abandoned (too slow, or the shutdown began), with a line that
    // says why.
    std::optional<CombinedMetadata> record;
    // Every source was asked and none found a stream that plays: the file is no media file,
    // whatever its name says (a text or a picture named like one, an empty file).
    bool noStream = false;
};
MediaFileMetadata readMediaFileMetadataNow(const QString &path, LogLines &lines);

// The first non-empty record of readMediaFileMetadataNow, with a folder picture added when it
// has none; nothing for a file without tags.
std::optional<CombinedMetadata> readCombinedMetadataNow(const QString &path, LogLines &lines);
// The same off the event loop.
QCoro::Task<std::optional<CombinedMetadata>> readCombinedMetadata(QString path);

// A whole number from a tag value: a number, or a text of digits (blanks and a sign
// allowed). Nothing otherwise.
std::optional<qint64> tagInteger(const QVariant &value);

// The year of a date tag: a whole number, or the four digits that begin a full date such
// as "2019-05-04". Nothing otherwise.
std::optional<qint64> tagYear(const QVariant &value);

// "3/12" as 3 and 12 (the second only when there are exactly two parts), each through
// keepDigits, so "A3" reads 3.
void readDigitPair(const std::optional<QString> &text, std::optional<qint64> &first,
    std::optional<qint64> &second);
