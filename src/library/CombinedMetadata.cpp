/*
 * Compares, prints and converts metadata records, and turns raw tag values into lists of names. An
 * absent field stays visible in both output forms, as the text "null" in toString and as an
 * invalid QVariant in toMap. splitGenres resolves genre codes and then passes the result through
 * splitNameList, so genres and other names follow the same splitting rules. isMetadataEmpty is the
 * test by which the reading code decides whether a source's record wins or the next source is
 * asked.
 */
#include "library/CombinedMetadata.h"

#include <QRegularExpression>

#include "core/Log.h"
#include "tagreader/file/GenreTables.h"

namespace {

QString textOf(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}
template <typename T> QString numberOf(const std::optional<T> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}
QString listOf(const std::optional<QStringList> &value)
{
    return value ? u'[' + value->join(QStringLiteral(", ")) + u']' : QStringLiteral("null");
}
QString bytesOf(const std::optional<QByteArray> &value)
{
    // Only the size is printed, which keeps whole images out of the text.
    return value ? QStringLiteral("<%1 bytes>").arg(value->size()) : QStringLiteral("null");
}
template <typename T> QVariant variantOf(const std::optional<T> &value)
{
    // An invalid QVariant lets the reader of the map tell an absent field from one that holds 0 or
    // an empty text.
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

bool CombinedMetadata::operator==(const CombinedMetadata &o) const
{
    // Optionals are equal when both are absent or both hold equal values, so an absent album
    // differs from an empty one. The duration is compared exactly, without tolerance. The list is
    // kept by hand: a new field counts only once it is added here.
    return title == o.title && artist == o.artist && trackArtistNames == o.trackArtistNames
        && duration == o.duration && album == o.album && albumArtist == o.albumArtist
        && trackNumber == o.trackNumber && trackTotal == o.trackTotal && discNumber == o.discNumber
        && discTotal == o.discTotal && year == o.year && genres == o.genres
        && fileSize == o.fileSize && albumLength == o.albumLength && authorName == o.authorName
        && writerName == o.writerName && mimeType == o.mimeType && bitrate == o.bitrate
        && language == o.language && lyrics == o.lyrics && copyright == o.copyright
        && albumArt == o.albumArt && composer == o.composer && publisher == o.publisher;
}

QString CombinedMetadata::toString() const
{
    const QList<QPair<const char *, QString>> fields = {
        { "artist", textOf(artist) },
        { "album", textOf(album) },
        { "albumArtist", textOf(albumArtist) },
        { "trackNumber", numberOf(trackNumber) },
        { "trackTotal", numberOf(trackTotal) },
        { "discNumber", numberOf(discNumber) },
        { "discTotal", numberOf(discTotal) },
        { "year", numberOf(year) },
        { "genres", listOf(genres) },
        { "fileSize", numberOf(fileSize) },
        { "albumLength", numberOf(albumLength) },
        { "authorName", textOf(authorName) },
        { "writerName", textOf(writerName) },
        { "mimeType", textOf(mimeType) },
        { "bitrate", numberOf(bitrate) },
        { "language", textOf(language) },
        { "lyrics", listOf(lyrics) },
        { "copyright", textOf(copyright) },
        { "composer", textOf(composer) },
        { "publisher", textOf(publisher) },
        { "albumArt", bytesOf(albumArt) },
        { "picture", bytesOf(picture) },
    };
    // The title opens the text outside the list, so the loop can put a comma before each further
    // field.
    QString text = QStringLiteral("CombinedMetadata(title: ") + textOf(title);
    for (const auto &[name, value] : fields) {
        text += QStringLiteral(", ") + QLatin1String(name) + QStringLiteral(": ") + value;
    }
    return text + u')';
}

// A list of pairs keeps the keys in the order written here, where a QMap would sort them.
QList<QPair<QString, QVariant>> CombinedMetadata::toMap() const
{
    QVariant art;
    // Absent art leaves the value invalid, while art of no bytes becomes a valid, empty list.
    if (albumArt) {
        QVariantList values;
        values.reserve(albumArt->size());
        for (const char byte : *albumArt) {
            // char may be signed, so the byte goes through unsigned char first: 0xFF becomes 255
            // and not -1.
            values.append(int(static_cast<unsigned char>(byte)));
        }
        art = values;
    }
    return {
        { QStringLiteral("title"), variantOf(title) },
        { QStringLiteral("artist"), variantOf(artist) },
        { QStringLiteral("trackArtistNames"), variantOf(trackArtistNames) },
        { QStringLiteral("duration"), variantOf(duration) },
        { QStringLiteral("album"), variantOf(album) },
        { QStringLiteral("albumArtist"), variantOf(albumArtist) },
        { QStringLiteral("trackNumber"), variantOf(trackNumber) },
        { QStringLiteral("trackTotal"), variantOf(trackTotal) },
        { QStringLiteral("discNumber"), variantOf(discNumber) },
        { QStringLiteral("discTotal"), variantOf(discTotal) },
        { QStringLiteral("year"), variantOf(year) },
        { QStringLiteral("genres"), variantOf(genres) },
        { QStringLiteral("fileSize"), variantOf(fileSize) },
        { QStringLiteral("albumLength"), variantOf(albumLength) },
        { QStringLiteral("authorName"), variantOf(authorName) },
        { QStringLiteral("writerName"), variantOf(writerName) },
        { QStringLiteral("mimeType"), variantOf(mimeType) },
        { QStringLiteral("bitrate"), variantOf(bitrate) },
        { QStringLiteral("language"), variantOf(language) },
        { QStringLiteral("lyrics"), variantOf(lyrics) },
        { QStringLiteral("copyright"), variantOf(copyright) },
        { QStringLiteral("albumArt"), art },
        { QStringLiteral("picture"), QVariant() },
        { QStringLiteral("composer"), variantOf(composer) },
        { QStringLiteral("publisher"), variantOf(publisher) },
    };
}

bool isMetadataEmpty(const CombinedMetadata &record)
{
    // Spaces count as text here, so a title of one space makes the record non-empty. Year, genres,
    // duration and pictures have no say: a record with only those is still empty.
    const auto blank = [](const std::optional<QString> &v) { return !v || v->isEmpty(); };
    return blank(record.title) && blank(record.album) && blank(record.artist)
        && !record.albumArtist;
}

std::optional<QStringList> splitNameList(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    // A list is joined with commas so that both kinds of value take the same path. "[Anna, Ben /
    // null]" loses its brackets, splits into "Anna", "Ben" and "null", and returns the first two.
    QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                            : value.toString();
    text = text.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]()]"));
    static const QRegularExpression separators(QStringLiteral("\\s*[,/]\\s*"));
    // Only the bracket characters go; the text between them stays, so "Rock (Live)" becomes "Rock
    // Live".
    text.remove(brackets);
    QStringList names;
    for (const QString &piece : text.split(separators)) {
        // Still needed after the trim above, because removing brackets can expose new outer
        // spaces: "( Anna )" leaves " Anna ".
        const QString name = piece.trimmed();
        if (!name.isEmpty() && name.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0) {
            names.append(name);
        }
    }
    // A text such as "[]" or "," ends here, so a list that is returned holds at least one name.
    if (names.isEmpty()) {
        return std::nullopt;
    }
    return names;
}

std::optional<QStringList> splitGenres(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    QStringList resolved;
    // A single value is wrapped in a list of one, so the loop serves both forms.
    for (const QString &text : value.typeId() == QMetaType::QStringList
            ? value.toStringList()
            : QStringList { value.toString() }) {
        // Codes have to be resolved before splitNameList runs, since that removes the parentheses:
        // "(17)Rock" would turn into "17Rock", which no longer shows where the code ends.
        resolved.append(resolveId3Genre(text));
    }
    std::optional<QStringList> genres = splitNameList(resolved.join(u','));
    // The comparison is exact and the first occurrence keeps its place: "Rock", "Pop", "Rock"
    // becomes "Rock", "Pop", while "Rock" and "rock" both stay.
    if (genres) {
        // A tag that names a genre by its code and by its name ("(17)Rock" read as "17" and
        // "Rock") names it once.
        genres->removeDuplicates();
    }
    return genres;
}
