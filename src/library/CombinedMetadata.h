#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/Log.h"

// The tag metadata of one media file as every metadata source reports it. Each field may
// be absent; a source fills only the fields it knows, and the record that wins takes only
// the names it lacks and the stream facts from the others (readMediaFileMetadataNow).
struct CombinedMetadata
{
    std::optional<QString> title;
    std::optional<QString> artist; // several artists separated by ","
    std::optional<QStringList> trackArtistNames;
    std::optional<double> duration; // milliseconds
    std::optional<QString> album;
    std::optional<QString> albumArtist;
    std::optional<qint64> trackNumber;
    std::optional<qint64> trackTotal;
    std::optional<qint64> discNumber;
    std::optional<qint64> discTotal;
    std::optional<qint64> year;
    std::optional<QStringList> genres;
    std::optional<qint64> fileSize;
    std::optional<qint64> albumLength;
    std::optional<QString> authorName;
    std::optional<QString> writerName;
    std::optional<QString> mimeType;
    std::optional<qint64> bitrate;
    std::optional<QString> language;
    std::optional<QStringList> lyrics;
    std::optional<QString> copyright;
    std::optional<QByteArray> albumArt; // an encoded image file
    std::optional<QByteArray> picture; // never set
    std::optional<QString> composer;
    std::optional<QString> publisher;
    std::optional<QString> userText;
    std::optional<QString> comment;
    std::optional<qint64> width;
    std::optional<qint64> height;
    // Stream facts beside duration and bitrate: a record whose own source knows no
    // duration takes all four from another source (see readMediaFileMetadataNow).
    std::optional<qint64> sampleRate; // Hz
    std::optional<qint64> channels;
    // Whether the source found a stream that plays (sound, or moving pictures) in the file; a
    // cover picture is none. Only the sources that read streams look: the native tag library
    // and the media retriever.
    bool streamFound = false;

    // Fields title to publisher count; picture, userText, comment, width, height,
    // sampleRate, channels and streamFound do not.
    bool operator==(const CombinedMetadata &other) const;
    // "CombinedMetadata(title: ..., artist: ..., ...)"
    QString toString() const;
    // The map form, keys in field order, albumArt as its list of byte values.
    QList<QPair<QString, QVariant>> toMap() const;
};

// No title, album or artist text and no album artist at all (an empty album artist that
// is present still counts as a value).
bool isMetadataEmpty(const CombinedMetadata &record);

// A name list from a tag text: brackets and parentheses removed, split at "," or "/",
// pieces trimmed, empty pieces and "null" dropped. Nothing when no piece is left.
std::optional<QStringList> splitNameList(const QVariant &value);
// The same for genres, after ID3v1 genre codes in the text ("17", "(17)", "(17)Rock") are
// resolved to their names, whatever the format that carried them; each genre once.
std::optional<QStringList> splitGenres(const QVariant &value);
