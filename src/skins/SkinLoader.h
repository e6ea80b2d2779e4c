#pragma once

#include <optional>

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

// Loading the current skin: find its file, read every section into the skin models and
// globals, and set the design canvas from its background.

// Skin files larger than this are refused: a skin is a short text file.
inline constexpr qint64 maxSkinFileBytes = 1024 * 1024;

// Loads skin currentSkinNumber. True when its file was found and every section was
// read. A file that is missing, too large or not UTF-8 text, or a [Selection] without its
// keys, changes nothing: the skin loaded before stays as it was.
QCoro::Task<bool> processSkinIni();
// The same for the skin of that name, listed or not (the shipped default skin when no
// listed one loads); currentSkinNumber stays as it is.
QCoro::Task<bool> processNamedSkin(QString name);
// The skin the jukebox ships (unpacked into the skins folder with the others).
inline const QString shippedSkinName = QStringLiteral("Default");

// The design canvas a background may give: a smaller one would blow every skin
// coordinate up to many screens, a larger one shrink the skin into a corner.
inline constexpr int minDesignSide = 100;
inline constexpr int maxDesignSide = 16384;
// Why a background of this size gives no design canvas (smaller than minDesignSide or
// larger than maxDesignSide on a side, or more than the picture decoder takes); none
// when it is a sane canvas.
std::optional<QString> designCanvasProblem(QSize size);

// Sets wallpaperIsVideo, skinDesignSize, skinWallpaperFile and skinScale from
// skinBackgroundPath (the primary display's size when there is no usable background: a
// picture that cannot be decoded, or whose size is no sane canvas, counts as none; a
// video of such a size takes the default size). backgroundName is the skin's [skin]
// background as written, which tells a background that was not found from none named.
QCoro::Task<> applySkinBackground(std::optional<QString> backgroundName = std::nullopt);

// The pixel size of a video stored in the file, from its own tags; none when the tag
// reader finds no size. Safe to run off the event loop (it does not log).
std::optional<QSize> readVideoSize(const QString &path);
