#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "library/SqliteConnection.h"

// The records in which rows of the media database travel through the program.

// One media item: a Tracks row plus the joined names. Durations are in milliseconds;
// media type 1 is audio, 2 video, 3 any other kind; genre 0 means none.
struct TrackRecord
{
    qint64 trackId = 0;
    std::optional<QString> trackTitle;
    std::optional<QString> filename;
    std::optional<qint64> artistId;
    std::optional<qint64> albumId;
    std::optional<qint64> trackNumber;
    std::optional<qint64> partOfSet;
    std::optional<qint64> setSize;
    std::optional<qint64> mediaTypeId;
    std::optional<QString> mediaFiletype;
    std::optional<qint64> genreId;
    std::optional<double> trackDuration;
    std::optional<qint64> trackPlayCount;
    std::optional<qint64> trackReleaseYear;
    std::optional<QDateTime> trackDateAdded;
    std::optional<QString> trackChecksum;
    std::optional<QString> artistName;
    std::optional<QString> albumArtistName;
    std::optional<qint64> albumArtistId;
    std::optional<QString> albumName;
    std::optional<QString> genreName;
};

struct AlbumRecord
{
    qint64 albumId = 0;
    QString albumTitle;
    std::optional<qint64> albumArtistId;
};

struct ArtistRecord
{
    std::optional<qint64> artistId;
    std::optional<QString> artistName;
};

// A Genres row, or an entry of the built-in genre list.
struct DBGenres
{
    qint64 genreID = 0;
    std::optional<QString> name;

    // "DBGenres(genreID: 1, name: Blues)"
    QString toString() const;
    bool operator==(const DBGenres &) const = default;
};

// Row readers; a value of the wrong kind or a missing required value throws SqlError.
TrackRecord trackRecordFromRow(const SqlRow &row);
AlbumRecord albumRecordFromRow(const SqlRow &row);
ArtistRecord artistRecordFromRow(const SqlRow &row);
// The first stage of the available-tracks load: ids, title, file, type, duration, count.
TrackRecord availableTrackFromRow(const SqlRow &row);

// A TrackDuration value as a real: nothing for a null or the text "null" (any case);
// a text that does not parse gives nothing and a level-1 line.
std::optional<double> parseDurationValue(const SqlValue &value);
// The stored date-time text (or another ISO 8601 date-time with a blank or "T" between
// date and time) as a local date-time; nothing when it is not a valid date-time.
std::optional<QDateTime> parseDateOrNull(const QString &text);
