/*
 * Turns rows of the media database into track, album and artist records, and parses the dates and
 * durations they carry. Two track readers share one helper for the identity fields: one fills the
 * full record and takes the duration as a real number, the other fills only those fields and a
 * duration that may also be stored as text. An optional value that is absent stays an empty
 * optional, so callers can tell it from zero.
 */
#include "library/MediaRecords.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "core/Log.h"
#include "library/MediaDatabase.h"

QString DBGenres::toString() const
{
    // The name goes in last, so a percent sign followed by a digit in it is not taken for a place
    // marker.
    return QStringLiteral("DBGenres(genreID: %1, name: %2)")
        .arg(genreID)
        .arg(name.value_or(QStringLiteral("null")));
}

std::optional<QDateTime> parseDateOrNull(const QString &text)
{
    // The time, its seconds, the fraction and the zone may each be left out; the anchors refuse
    // text with anything else around the date.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
        "\\s*(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Padded and cut to milliseconds: "5" becomes "5000", then 500, while "123456" becomes 123,
    // cut rather than rounded.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    // A group that did not match is empty and converts to 0, so a date alone means midnight.
    const QTime time(
        m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    // The pattern checks digits only; a month 13 or an hour 25 is refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        // Without a zone the value is taken as local time.
        return QDateTime(date, time);
    }
    if (zone == u'Z') {
        return QDateTime(date, time, QTimeZone::utc());
    }
    const int sign = zone.startsWith(u'-') ? -1 : 1;
    // Both spellings become plain digits: "+05:30" gives "0530", so 5 * 3600 + 30 * 60 = 19800
    // seconds. With "+05" the minutes are empty and count as 0.
    const QString digits = zone.mid(1).remove(u':');
    const int offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
    return QDateTime(date, time, QTimeZone(sign * offset));
}

std::optional<double> parseDurationValue(const SqlValue &value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        return std::nullopt;
    }
    if (const double *real = std::get_if<double>(&value)) {
        return *real;
    }
    if (const qint64 *integer = std::get_if<qint64>(&value)) {
        return static_cast<double>(*integer);
    }
    const QString text = describeSqlValue(value);
    // The word null stored as text, in any case, counts as no duration and is not logged as an
    // error.
    if (text.toLower() == QStringLiteral("null")) {
        return std::nullopt;
    }
    bool ok = false;
    // Takes plain numbers such as "215.4"; a clock form such as "3:35" fails, is logged and gives
    // no duration.
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tProblem parsing duration:\n\"")
                + QStringLiteral("not a number: ") + text + u'"',
            1);
        return std::nullopt;
    }
    return parsed;
}

namespace {

// A text that is no valid date gives the same empty result as a missing one, without a log entry.
std::optional<QDateTime> optionalDate(const SqlRow &row, const QString &column)
{
    const std::optional<QString> text = optionalText(row, column);
    return text ? parseDateOrNull(*text) : std::nullopt;
}

// The fields that both track readers take the same way.
TrackRecord trackIdentityFromRow(const SqlRow &row)
{
    TrackRecord track;
    // The one field here read as required; the others may be absent.
    track.trackId = requiredInt(row, QStringLiteral("TrackID"));
    track.trackTitle = optionalText(row, QStringLiteral("TrackTitle"));
    track.filename = optionalText(row, QStringLiteral("Filename"));
    track.artistId = optionalInt(row, QStringLiteral("ArtistId"));
    track.albumId = optionalInt(row, QStringLiteral("AlbumId"));
    track.mediaTypeId = optionalInt(row, QStringLiteral("MediaTypeId"));
    track.trackPlayCount = optionalInt(row, QStringLiteral("TrackPlayCount"));
    return track;
}

} // namespace

TrackRecord trackRecordFromRow(const SqlRow &row)
{
    TrackRecord track = trackIdentityFromRow(row);
    track.trackNumber = optionalInt(row, QStringLiteral("TrackNumber"));
    track.partOfSet = optionalInt(row, QStringLiteral("PartOfSet"));
    track.setSize = optionalInt(row, QStringLiteral("SetSize"));
    track.mediaFiletype = optionalText(row, QStringLiteral("MediaFiletype"));
    track.genreId = optionalInt(row, QStringLiteral("GenreId"));
    track.trackDuration = optionalReal(row, QStringLiteral("TrackDuration"));
    track.trackReleaseYear = optionalInt(row, QStringLiteral("TrackReleaseYear"));
    track.trackDateAdded = optionalDate(row, QStringLiteral("TrackDateAdded"));
    track.trackChecksum = optionalText(row, QStringLiteral("TrackChecksum"));
    // Read with their kinds so a damaged row is refused, though the record has no place
    // for them.
    optionalText(row, QStringLiteral("TrackComposer"));
    optionalInt(row, QStringLiteral("TrackRating"));
    optionalInt(row, QStringLiteral("IsAvailable"));
    optionalBytes(row, QStringLiteral("TrackCoverArt"));
    optionalText(row, QStringLiteral("TrackComments"));
    optionalDate(row, QStringLiteral("TrackLastUpdated"));
    return track;
}

AlbumRecord albumRecordFromRow(const SqlRow &row)
{
    AlbumRecord album;
    album.albumId = requiredInt(row, QStringLiteral("AlbumID"));
    album.albumTitle = requiredText(row, QStringLiteral("AlbumTitle"));
    album.albumArtistId = optionalInt(row, QStringLiteral("AlbumArtistID"));
    // Read only for the check of its kind; the value is dropped.
    optionalInt(row, QStringLiteral("AlbumReleaseYear"));
    return album;
}

ArtistRecord artistRecordFromRow(const SqlRow &row)
{
    return ArtistRecord { optionalInt(row, QStringLiteral("ArtistID")),
        optionalText(row, QStringLiteral("ArtistName")) };
}

TrackRecord availableTrackFromRow(const SqlRow &row)
{
    TrackRecord track = trackIdentityFromRow(row);
    const SqlValue *duration = row.find(QStringLiteral("TrackDuration"));
    // A row without the column gives no duration, as a null value does.
    track.trackDuration = duration ? parseDurationValue(*duration) : std::nullopt;
    return track;
}
