#pragma once

#include <chrono>
#include <optional>

#include <QRectF>
#include <QString>

// Small file, path and text operations used everywhere. They report trouble by their
// result and a log line, never by an exception.

// The platform's path form: separators unified, repeated separators and "." removed,
// ".." resolved, no trailing separator. On Linux "/" stays "/"; a backslash is an
// ordinary file-name character and is kept.
QString normalizePath(const QString &path);

bool fileExists(const QString &path);
bool fileExists(const std::optional<QString> &path);

// "File exists", "Dir exists" or "Invalid file/folder." for the normalised path.
QString pathKind(const QString &path);
inline const QString pathKindFile = QStringLiteral("File exists");
inline const QString pathKindDir = QStringLiteral("Dir exists");
inline const QString pathKindInvalid = QStringLiteral("Invalid file/folder.");

void makeDirectory(const QString &path);
bool renameFile(const QString &from, const QString &to);
bool deleteFile(const QString &path);
// Refuses an empty path, the root folder and the application folder itself.
bool deleteFolder(const QString &path);

// Writes the bytes as the whole content of the file so that a failed write never costs
// the old content: a regular file (or a missing one) is written beside and renamed into
// place only when every byte reached the disk; a named pipe or a character device (a
// program or a display that reads the text) is written into, without waiting for a
// reader; nothing else (a folder, a block device, a socket) is touched. A link is followed
// to its target. None when written, else why the file is left as it was (or the pipe did
// not take the bytes). Safe off the event loop: it does not log.
std::optional<QString> writeFileSafely(const QString &path, const QByteArray &bytes);

// Why the path cannot be looked at (a folder on the way that may not be searched, ...);
// none when it can, whether or not something is there.
std::optional<QString> pathAccessProblem(const QString &path);

// Replaces %NAME% and $NAME references when the path holds a '%', and normalises.
// Settings written on Windows use backslashes; they are read as separators here.
QString expandPath(const QString &path);
QString substituteEnvironmentVariables(const QString &text);

// "mm:ss", or "hh:mm:ss" from one hour on; "00:00" for none.
QString formatDuration(std::optional<std::chrono::microseconds> duration);
QString describeRect(const QRectF &rect, bool withArrows = true);
