/*
 * Joins the results of the virtual getters into one line of text, so each model prints its own
 * values through the same code. The duration is not part of it.
 */
#include "tagreader/file/TagMetadata.h"

QString textOrNull(const std::optional<QString> &value)
{
    // A stored text "null" prints just like an absent value.
    return value ? *value : QStringLiteral("null");
}

QString TagMetadata::unifiedText(const QString &modelName) const
{
    // Fetched once and used for both the test and the size: a cover of 5000 bytes prints 5000, an
    // empty one 0, an absent one null.
    const std::optional<ByteView> picture = cover();
    return modelName + QStringLiteral("(album: ") + textOrNull(album())
        + QStringLiteral(", firstArtists: ") + textOrNull(firstArtists())
        + QStringLiteral(", secondArtists: ") + textOrNull(secondArtists())
        + QStringLiteral(", composer: ") + textOrNull(composer()) + QStringLiteral(", language: ")
        + textOrNull(language()) + QStringLiteral(", trackName: ") + textOrNull(trackName())
        + QStringLiteral(", trackNo: ") + textOrNull(trackNo()) + QStringLiteral(", date: ")
        + textOrNull(date()) + QStringLiteral(", lyrics: ") + textOrNull(lyrics())
        + QStringLiteral(", copyright: ") + textOrNull(copyright())
        + QStringLiteral(", publisher: ") + textOrNull(publisher()) + QStringLiteral(" genres: ")
        + textOrNull(genres()) + QStringLiteral(", cover: ")
        + (picture ? QString::number(picture->size()) : QStringLiteral("null"));
}
