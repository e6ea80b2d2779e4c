/*
 * Sorts files into audio, video or other by the text after the last dot of their name, without
 * opening them. The scan filter and the kind lookup both take their extension from
 * fileNameExtension, so letter case in a path makes no difference to either. GetMediaType
 * publishes the kind through the two shared flags, while the id and name functions turn it into
 * fixed values.
 */
#include "library/MediaExtensions.h"

#include <QFileInfo>

#include "core/Log.h"
#include "library/MediaKindFlags.h"
#include "settings/Settings.h"

const QStringList ignoredExtensions = { QStringLiteral("jpg"), QStringLiteral("png"),
    QStringLiteral("ini"), QStringLiteral("xml"), QStringLiteral("itc2"), QStringLiteral("itdb"),
    QStringLiteral("itl"), QStringLiteral("plist") };

QString fileExtensionOf(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    // A trailing dot counts as no extension: in "song." the dot is at 4 and the size is 5.
    if (dot < 0 || dot == text.size() - 1) {
        return QString();
    }
    return text.mid(dot + 1);
}

QString fileNameExtension(const QString &path)
{
    // The name is what follows the last separator, as QFileInfo::fileName takes it: asked for
    // every file of a scan, it needs no QFileInfo.
    const qsizetype dot = path.lastIndexOf(u'.');
    // In "/music/a.b/song" the last dot (8) lies before the last slash (10), so the result is
    // empty. With neither present, both are -1 and it is empty too.
    if (dot <= path.lastIndexOf(u'/') || dot == path.size() - 1) {
        return QString();
    }
    return path.mid(dot + 1).toLower();
}

bool isAcceptedMediaFile(const QString &path)
{
    const QString extension = fileNameExtension(path);
    // An ignored extension is refused even when mediaExtensions lists it.
    return !extension.isEmpty() && !ignoredExtensions.contains(extension)
        && mediaExtensions.contains(extension);
}

MediaKind mediaKindOf(const QString &path)
{
    const QString extension = fileNameExtension(path);
    if (extension.isEmpty()) {
        return MediaKind::other;
    }
    // The order decides ties: an extension in both built-in lists is audio.
    if (supportedAudioExtensions.contains(extension)) {
        return MediaKind::audio;
    }
    if (supportedVideoExtensions.contains(extension)) {
        return MediaKind::video;
    }
    // An extension the built-in lists do not know is what the owner listed it as.
    if (configuredAudioExtensions.contains(extension)) {
        return MediaKind::audio;
    }
    if (configuredVideoExtensions.contains(extension)) {
        return MediaKind::video;
    }
    return MediaKind::other;
}

qint64 mediaTypeIdOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::audio:
        return 1;
    case MediaKind::video:
        return 2;
    case MediaKind::other:
        break;
    }
    return 3;
}

QString mediaTypeNameOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::audio:
        return QStringLiteral("audio");
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::other:
        break;
    }
    return QStringLiteral("undefined");
}

void GetMediaType(const QString &path)
{
    switch (mediaKindOf(path)) {
    case MediaKind::audio:
        isAudioMedia.set(true);
        isVideoMedia.set(false);
        logAtLevel(QStringLiteral("GetMediaType:🎧\tFile is audio-only file-type."), 5);
        break;
    case MediaKind::video:
        isVideoMedia.set(true);
        isAudioMedia.set(false);
        logAtLevel(QStringLiteral("GetMediaType:🎥\tFile is video file-type."), 5);
        break;
    // Both flags are cleared, so nothing stays set from the file before.
    case MediaKind::other:
        isAudioMedia.set(false);
        isVideoMedia.set(false);
        logAtLevel(QStringLiteral("GetMediaType:❌\tFile is invalid media file-type."), 1);
        break;
    }
}
