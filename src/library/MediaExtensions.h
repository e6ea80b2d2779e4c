#pragma once

#include <QString>
#include <QStringList>

// How the library tells media files from other files. The supported lists themselves are
// settings constants (core/Settings.h); mediaExtensions is the configured choice.

extern const QStringList ignoredExtensions; // jpg, png, ini, xml, itc2, itdb, itl, plist

// The text after the last "." of the whole text; empty without a "." or when it ends in one.
QString fileExtensionOf(const QString &text);
// The extension of the file name itself (not of a folder), lower-cased.
QString fileNameExtension(const QString &path);
// Whether the scan takes the file: its own extension, in any case, is one of
// mediaExtensions and not one of the ignored ones.
bool isAcceptedMediaFile(const QString &path);

enum class MediaKind { audio, video, other };
// By the file name's extension in any case: the built-in audio list gives audio, the
// built-in video list (m4a included) video; an extension outside both is what the
// configured list that names it says; anything else other.
MediaKind mediaKindOf(const QString &path);
qint64 mediaTypeIdOf(MediaKind kind); // 1, 2 or 3
QString mediaTypeNameOf(MediaKind kind); // "audio", "video", "undefined"

// Sets isAudioMedia and isVideoMedia for the file the player is about to open.
void GetMediaType(const QString &path);
