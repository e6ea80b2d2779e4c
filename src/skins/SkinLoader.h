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
// read. A file that is missing, too large or not UTF-8 text changes nothing; a
// [Selection] without its keys stops the load after the header and background.
QCoro::Task<bool> processSkinIni();

// Sets wallpaperIsVideo, skinDesignSize, skinWallpaperFile and skinScale from
// skinBackgroundPath (the primary display's size when there is no usable background).
QCoro::Task<> applySkinBackground();

// The pixel size of a video stored in the file, from its own tags; none when the tag
// reader finds no size. Safe to run off the event loop (it does not log).
std::optional<QSize> readVideoSize(const QString &path);
