#include "library/CoverArt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/FolderEntries.h"
#include "core/Log.h"
#include "library/TagReadBudget.h"
#include "settings/Settings.h"

namespace {

const QString artTag = QStringLiteral("[METADATA]: 🏷️🖼️");

bool isControl(char16_t c) { return c < 32 || (c >= 128 && c <= 159); }

QString foundLine(const QString &what)
{
    return artTag + QStringLiteral("\tCOVER ART:\tFound image:\t\"") + what + QStringLiteral("\".");
}

} // namespace

QString sanitizeFileName(const QString &name, const QString &replacement, int maxBytes)
{
    static const QString illegal = QStringLiteral("/?<>\\:*|\"");
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        result += (illegal.contains(c) || isControl(c.unicode())) ? replacement : QString(c);
    }
    static const QRegularExpression onlyDots(QStringLiteral("^\\.+$"));
    static const QRegularExpression reserved(
        QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(QStringLiteral("[. ]+$"));
    if (onlyDots.match(result).hasMatch()) {
        result = replacement;
    }
    if (reserved.match(result).hasMatch()) {
        result = replacement;
    }
    result.replace(trailing, replacement);
    // Cut by UTF-8 bytes so that a name of many multi-byte letters still opens.
    while (result.toUtf8().size() > maxBytes) {
        result.chop(result.size() >= 2 && result.at(result.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return result;
}

QString coverArtCacheFileForName(const QString &coverName)
{
    const int room = 255 - int(artworkFileExtension.size()) - 1;
    return normalizePath(albumArtFolder + u'/'
        + sanitizeFileName(coverName, QStringLiteral("-"), room) + u'.' + artworkFileExtension);
}

QString coverArtCacheFile(const QString &albumArtist, const QString &album)
{
    return coverArtCacheFileForName(albumArtist + u'-' + album);
}

bool writeArtworkFile(const QByteArray &bytes, const QString &path)
{
    // A cover that exists is never written again: a cut-off one would stay for good.
    if (const std::optional<QString> error = writeFileSafely(normalizePath(path), bytes)) {
        logAtLevel(QStringLiteral("[METADATA]:🏷️❌\tERROR: Artwork not stored:\t\"") + path
                + QStringLiteral("\"\n\t") + *error,
            1);
        return false;
    }
    return true;
}

QString coverArtFileName()
{
    const QString name = coverArt1.trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QLatin1String(".."))) {
        return QStringLiteral("folder.jpg");
    }
    return name;
}

bool hasCoverArtFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.size() > 0;
}

std::optional<QByteArray> readFileBytes(const QString &path, LogLines &lines)
{
    lines.append(
        { 2, QStringLiteral("FILEREAD:\tOpening file \"") + path + QStringLiteral("\".") });
    QFile file(path);
    // A picture larger than a tag read may hold is not a cover worth the memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > TagReadBudget::sourceByteLimit) {
        lines.append({ 1, QStringLiteral("FILEREAD:\tERROR:\tCould not read file.") });
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        lines.append({ 1, QStringLiteral("FILEREAD:\tERROR:\tCould not read file.") });
        return std::nullopt;
    }
    lines.append({ 4,
        QStringLiteral("FILEREAD:\tRead ") + QString::number(bytes.size())
            + QStringLiteral(" bytes from file.") });
    return bytes;
}

namespace {

bool isFileAt(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolderAt(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether QDir's file listing (QDir::Files) takes the entry: a regular file, or a link to
// something there that is no folder. The entry's type comes from the listing where it
// tells it, as QDir takes it; a link is followed by the name as QDir spells it.
bool listedAsFile(int folder, const QString &name, unsigned char type)
{
    if (type == DT_REG) {
        return true;
    }
    if (type != DT_LNK && type != DT_UNKNOWN) {
        return false;
    }
    const QByteArray spelt = QFile::encodeName(name);
    struct stat info
    {
    };
    if (type == DT_UNKNOWN) {
        if (::fstatat(folder, spelt.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            return S_ISREG(info.st_mode);
        }
    }
    return ::fstatat(folder, spelt.constData(), &info, 0) == 0 && !S_ISDIR(info.st_mode);
}

// The search of one folder, asked for most folders of a scan. It takes the first name (in
// QDir::Name order) of each kind among the files QDir(folder).entryList(QDir::Files) lists,
// from one pass over the folder's entries: the names that can be of no kind are not looked
// at further.
FolderArtSearch searchFolder(const QString &folder)
{
    for (const QString &name : { coverArtFileName(), QStringLiteral("cover.jpg") }) {
        const QString candidate = normalizePath(folder + u'/' + name);
        if (isFileAt(candidate)) {
            return { candidate, candidate };
        }
    }
    if (!isFolderAt(folder)) {
        return {};
    }
    const int dir = openFolder(QFile::encodeName(folder).constData());
    if (dir < 0) {
        return {};
    }
    static const QRegularExpression guidName(
        QStringLiteral("^AlbumArt_\\{.{8}-.{4}-.{4}-.{4}-.{12}\\}_Large\\.jpg$"));
    std::optional<QString> guid;
    std::optional<QString> kinds[2]; // the first .jpg and the first .png
    const char *const suffixes[2] = { ".jpg", ".png" };
    const auto first = [](std::optional<QString> &kept, const QString &name) {
        if (!kept || name.compare(*kept) < 0) {
            kept = name;
        }
    };
    forEachFolderEntry(dir, [&](const char *entry, unsigned char type) {
        if (entry[0] == '.') {
            return; // hidden
        }
        const QString name = QFile::decodeName(entry);
        const bool maybeGuid = name.startsWith(QLatin1String("AlbumArt_"));
        const QString lower = name.toLower();
        const bool maybeKind[2] = { lower.endsWith(QLatin1String(suffixes[0])),
            lower.endsWith(QLatin1String(suffixes[1])) };
        if ((!maybeGuid && !maybeKind[0] && !maybeKind[1]) || !listedAsFile(dir, name, type)) {
            return;
        }
        if (maybeGuid && guidName.match(name).hasMatch()) {
            first(guid, name);
        }
        for (int kind = 0; kind < 2; ++kind) {
            if (maybeKind[kind]
                && (folder + u'/' + name).toLower().endsWith(QLatin1String(suffixes[kind]))) {
                first(kinds[kind], name);
            }
        }
    });
    ::close(dir);
    if (guid) {
        return { normalizePath(folder + u'/' + *guid), *guid };
    }
    for (const std::optional<QString> &kind : kinds) {
        if (kind) {
            const QString path = folder + u'/' + *kind;
            return { path, path };
        }
    }
    return {};
}

} // namespace

bool folderKnownWithoutPicture(const QString &mediaPath, const FolderArtCache *cache)
{
    if (!cache) {
        return false;
    }
    const auto known = cache->constFind(QFileInfo(mediaPath).path());
    return known != cache->cend() && known->picture.isEmpty();
}

std::optional<QByteArray> findFolderCoverArt(
    const QString &mediaPath, LogLines &lines, FolderArtCache *cache)
{
    const QString folder = QFileInfo(mediaPath).path();
    // Asked for most files of a scan: the texts are built only when their level is logged.
    noteLogLine(lines, 4, [&] {
        return artTag + QStringLiteral("\tART:\tFetching for file:\t\"") + mediaPath
            + QStringLiteral("\".");
    });
    noteLogLine(lines, 4, [&] {
        return artTag + QStringLiteral("\tCOVER ART:\tScanning:\t\"") + folder
            + QStringLiteral("\".");
    });

    FolderArtSearch found;
    if (const auto known = cache ? cache->constFind(folder) : FolderArtCache::const_iterator();
        cache && known != cache->cend()) {
        found = *known;
    } else {
        found = searchFolder(folder);
        if (cache) {
            cache->insert(folder, found);
        }
    }
    if (found.picture.isEmpty()) {
        noteLogLine(lines, 4, [] { return artTag + QStringLiteral("❌\tCOVER ART:\tNOT FOUND."); });
        return std::nullopt;
    }
    lines.append({ 4, foundLine(found.shown) });
    return readFileBytes(found.picture, lines);
}
