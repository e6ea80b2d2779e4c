/*
 * Does the path and file work and reports failures as a result, a log line or a reason in words.
 * Writing goes through writeFileSafely, which follows links, asks stat what lies at the end, and
 * then either swaps a regular file whole or writes straight into a pipe or character device.
 * expandPath turns a path from the settings into a usable one by fixing separators, filling in
 * environment variables and cleaning the result. Two formatters for durations and rectangles
 * complete the set.
 */
#include "core/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AppFolders.h"
#include "core/Log.h"

QString normalizePath(const QString &path)
{
    if (path.isEmpty()) {
        return path;
    }
    // Works on the text alone, without looking at the disk: "a//b/../c/" becomes "a/c", even if b
    // is a link to somewhere else.
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    // Anything that exists and is not a folder counts, pipes and devices included. QFileInfo
    // follows links, so a link to a missing target does not count.
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool fileExists(const std::optional<QString> &path)
{
    return path.has_value() && fileExists(*path);
}

QString pathKind(const QString &path)
{
    const QFileInfo info(normalizePath(path));
    if (path.isEmpty() || !info.exists()) {
        return pathKindInvalid;
    }
    return info.isDir() ? pathKindDir : pathKindFile;
}

// Returns nothing, so a caller that depends on the folder must check for it; a failure is only
// logged. An existing folder is left alone without a log line, and missing parents are created
// too.
void makeDirectory(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(normalizePath(path)).isDir()) {
        return;
    }
    logMessage(QStringLiteral("Creating directory: ") + path);
    if (path.isEmpty() || !QDir().mkpath(path)) {
        logMessage(QStringLiteral("MAKEDIR:\tERROR:\tError creating dir: \"") + path
            + QStringLiteral("\"\t") + QStringLiteral("cannot create the folder"));
    }
}

bool renameFile(const QString &from, const QString &to)
{
    if (!fileExists(from)) {
        logAtLevel(
            4, [&] { return QStringLiteral("RENAME:\tFile does not exist: \"") + from + u'"'; });
        return false;
    }
    // QFile::rename refuses to overwrite, so an existing target has to be removed first. A folder
    // at that name is not removed here, and the rename then fails.
    if (fileExists(to)) {
        QFile target(to);
        if (!target.remove()) {
            logAtLevel(1, [&] {
                return QStringLiteral("RENAME:\tError deleting file: ") + target.errorString();
            });
            return false;
        }
        logAtLevel(
            4, [&] { return QStringLiteral("RENAME:\tDeleted existing file: \"") + to + u'"'; });
    }
    QFile source(from);
    if (!source.rename(to)) {
        logAtLevel(1, [&] {
            return QStringLiteral("RENAME:\tError renaming file: ") + source.errorString();
        });
        return false;
    }
    logAtLevel(4, [&] {
        return QStringLiteral("RENAME:\tFile \"") + from + QStringLiteral("\" renamed to: \"") + to
            + u'"';
    });
    return true;
}

bool deleteFile(const QString &path)
{
    const QString normalized = normalizePath(path);
    // A missing file and a failed removal end in the same log line and the same false.
    if (!normalized.isEmpty() && fileExists(normalized) && QFile::remove(normalized)) {
        logAtLevel(QStringLiteral("DELETEFOLDER:\tDeleted file ") + path + u'.', 4);
        return true;
    }
    logAtLevel(QStringLiteral("FILEREAD:\tERROR:\tCould not delete file."), 1);
    return false;
}

bool deleteFolder(const QString &path)
{
    const QString normalized = normalizePath(path);
    const QString absolute
        = normalized.isEmpty() ? QString() : QFileInfo(normalized).absoluteFilePath();
    // Refuses an empty path, a root and the application folder itself, since the removal below is
    // recursive. Both sides are compared as absolute text, so a relative path is caught as well;
    // folders inside appFolder are allowed.
    const bool forbidden = absolute.isEmpty() || QDir(absolute).isRoot()
        || (!appFolder.isEmpty() && absolute == QFileInfo(appFolder).absoluteFilePath());
    if (!forbidden && QFileInfo(absolute).isDir() && QDir(absolute).removeRecursively()) {
        logAtLevel(QStringLiteral("DELETEFOLDER:\tDeleted folder ") + path + u'.', 4);
        return true;
    }
    logAtLevel(QStringLiteral("FILEREAD:\tERROR:\tCould not delete folder."), 1);
    return false;
}

namespace {

QString systemError(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

// Where a write through the path lands: the end of a chain of links, which need not
// exist yet.
QString writeTarget(const QString &path)
{
    QString target = path;
    // The bound ends a ring of links such as a to b to a. The name returned is then still a link,
    // and the caller's stat on it fails and supplies the reason.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) {
            break;
        }
        target = info.symLinkTarget();
    }
    return target;
}

// QSaveFile writes to a temporary file beside the target and renames it over the target on commit,
// so a reader finds either the old content or the new, and a failure before that leaves the old
// file as it was. It also means that the folder itself must be writable.
bool replaceWhole(const QString &target, const QByteArray &bytes, QString *why)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    // Every byte must be in the new file before it takes the old one's place: the commit
    // does not report a buffered write that failed (a full disk), so it is flushed and
    // checked first.
    if (file.write(bytes) != bytes.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

// A pipe or a device is written into, never replaced: the program on its other end keeps
// reading it. Opened without blocking, so a pipe nobody reads, or a reader that has
// stopped, cannot hold the writer up.
bool writeInto(const QString &target, const QByteArray &bytes, QString *why)
{
    // There is no O_CREAT, so a pipe that has vanished gives an error instead of a regular file in
    // its place. With O_NONBLOCK, opening a pipe that has no reader fails with ENXIO.
    const int fd = ::open(
        QFile::encodeName(target).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = errno == ENXIO ? QStringLiteral("no program reads the pipe") : systemError(errno);
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes counts as an I/O error, or the loop could spin forever. The reason
        // is taken before close, which may change errno. Bytes accepted earlier have already gone
        // to the reader and cannot be taken back.
        if (written <= 0) {
            *why = written < 0 && errno == EAGAIN ? QStringLiteral("the reader does not keep up")
                                                  : systemError(written < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        // A pipe may take only part: after 65536 of 100000 bytes, the next write starts at offset
        // 65536 with 34464 left.
        done += written;
    }
    ::close(fd);
    return true;
}

} // namespace

std::optional<QString> writeFileSafely(const QString &path, const QByteArray &bytes)
{
    QString why;
    const bool written = [&] {
        if (path.isEmpty()) {
            why = QStringLiteral("no file name");
            return false;
        }
        const QString target = writeTarget(path);
        struct stat info
        {
        };
        // ENOENT means a new file, possibly at the end of a link whose target does not exist yet.
        // Other errors, such as a folder that may not be searched, are reported without trying to
        // write.
        if (::stat(QFile::encodeName(target).constData(), &info) != 0) {
            if (errno != ENOENT) {
                why = systemError(errno);
                return false;
            }
            return replaceWhole(target, bytes, &why);
        }
        if (S_ISREG(info.st_mode)) {
            return replaceWhole(target, bytes, &why);
        }
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            return writeInto(target, bytes, &why);
        }
        why = S_ISDIR(info.st_mode)
            ? QStringLiteral("it is a folder")
            : QStringLiteral("it is neither a regular file, a pipe nor a character device");
        return false;
    }();
    if (written) {
        return std::nullopt;
    }
    // The caller tells failure from success by the presence of a text, and this keeps that text
    // from being empty.
    return why.isEmpty() ? QStringLiteral("the write failed") : why;
}

std::optional<QString> pathAccessProblem(const QString &path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) == 0) {
        return std::nullopt;
    }
    // A path with nothing there is no access problem, and neither is one that runs through a
    // regular file (ENOTDIR). What remains is, for example, a parent folder without search
    // permission.
    if (errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    return systemError(errno);
}

QString expandPath(const QString &path)
{
    QString result = path;
#ifndef Q_OS_WIN
    result.replace(u'\\', u'/');
#endif
    // A path without "%" skips the substitution, so a "$" in a file name stays as written.
    // Separators are changed before this step, so backslashes inside a variable's value are kept.
    if (result.contains(u'%')) {
        result = substituteEnvironmentVariables(result);
    }
    return normalizePath(result);
}

namespace {

std::optional<QString> environmentValue(const QString &name)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The exact name wins over one that differs only in letter case. A variable that is set but
    // empty still counts as found.
    if (env.contains(name)) {
        return env.value(name);
    }
    // Settings written on Windows name variables in any letter case.
    const QStringList keys = env.keys();
    for (const QString &key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return env.value(key);
        }
    }
    return std::nullopt;
}

std::optional<QString> profileFolder()
{
#ifdef Q_OS_WIN
    return environmentValue(QStringLiteral("UserProfile"));
#else
    return environmentValue(QStringLiteral("HOME"));
#endif
}

} // namespace

// Copies the text between references and replaces each one in a single pass, so a value that
// itself contains "%" or "$" is not expanded again. Unknown names stay as written: with
// HOME=/srv/u and no UserProfile, "%HOME%/a/$NOPE" becomes "/srv/u/a/$NOPE".
QString substituteEnvironmentVariables(const QString &text)
{
    static const QRegularExpression reference(
        QStringLiteral("\\$([a-zA-Z_][a-zA-Z0-9_]*)|\\%([a-zA-Z_][a-zA-Z0-9_]*)\\%"));
    QString result;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2);
        const QString folded = name.toLower();
        std::optional<QString> value;
        // Either name, in any letter case, means the user's folder: UserProfile if it is set,
        // otherwise the platform's own variable. That lets a path written with %USERPROFILE% work
        // where only HOME exists.
        if (folded == QStringLiteral("home") || folded == QStringLiteral("userprofile")) {
            value = environmentValue(QStringLiteral("UserProfile"));
            if (!value) {
                value = profileFolder();
            }
        } else {
            value = environmentValue(name);
        }
        result += value ? *value : match.captured(0);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QString formatDuration(std::optional<std::chrono::microseconds> duration)
{
    if (!duration) {
        return QStringLiteral("00:00");
    }
    // A negative duration is shown by its size with a leading sign, never with
    // negative remainders.
    long long t = duration->count();
    const bool negative = t < 0;
    if (negative) {
        t = -t;
    }
    // Fractions of a second are cut, not rounded: 61900000 microseconds read 01:01, and the same
    // below zero reads -01:01. From one hour on the hours are added, so 3725 seconds read
    // 01:02:05.
    const long long minutes = t / 60000000LL;
    const long long hours = t / 3600000000LL;
    const long long mm = minutes % 60;
    const long long ss = (t / 1000000LL) % 60;
    QString text;
    if (hours < 1) {
        text = QString::asprintf("%02lld:%02lld", mm, ss);
    } else {
        text = QString::asprintf("%02lld:%02lld:%02lld", hours, mm, ss);
    }
    return negative ? u'-' + text : text;
}

QString describeRect(const QRectF &rect, bool withArrows)
{
    auto whole = [](double v) { return QString::number(qRound64(v)); };
    const QString left = withArrows ? QStringLiteral("⬅️") : QString();
    const QString up = withArrows ? QStringLiteral("⬆️") : QString();
    const QString across = withArrows ? QStringLiteral("↔️") : QString();
    const QString down = withArrows ? QStringLiteral("↕️") : QString();
    // The size is rounded from the exact difference, not from rounded edges: left 0.4 and right
    // 10.6 give a width of 10, although the edges alone would round to 0 and 11.
    return QStringLiteral("Position: ") + left + whole(rect.left()) + u',' + up + whole(rect.top())
        + QStringLiteral("\tSize: ") + across + whole(rect.right() - rect.left())
        + QStringLiteral(" x ") + down + whole(rect.bottom() - rect.top());
}
