#include "library/CoverArt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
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

FolderArtSearch searchFolder(const QString &folder)
{
    for (const QString &name : { coverArtFileName(), QStringLiteral("cover.jpg") }) {
        const QString candidate = normalizePath(folder + u'/' + name);
        if (QFileInfo(candidate).isFile()) {
            return { candidate, candidate };
        }
    }
    if (!QFileInfo(folder).isDir()) {
        return {};
    }
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    static const QRegularExpression guidName(
        QStringLiteral("^AlbumArt_\\{.{8}-.{4}-.{4}-.{4}-.{12}\\}_Large\\.jpg$"));
    for (const QString &name : files) {
        if (guidName.match(name).hasMatch()) {
            return { normalizePath(folder + u'/' + name), name };
        }
    }
    for (const char *suffix : { ".jpg", ".png" }) {
        for (const QString &name : files) {
            const QString path = folder + u'/' + name;
            if (path.toLower().endsWith(QLatin1String(suffix))) {
                return { path, path };
            }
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
