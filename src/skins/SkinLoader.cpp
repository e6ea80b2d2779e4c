#include "skins/SkinLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/ScreenSetup.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGeneralSections.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinIconSections.h"
#include "skins/SkinLayoutSections.h"
#include "skins/SkinResources.h"
#include "tagreader/MediaTagReader.h"

namespace {

const QString skinTag = QStringLiteral("[SKIN]: ");

// A video wallpaper is read whole up to this size to find its picture size.
constexpr qint64 maxVideoBytes = 256LL * 1024 * 1024;
// Videos whose stored size is unknown are taken as portrait full HD.
constexpr int defaultVideoWidth = 1080;
constexpr int defaultVideoHeight = 1920;

std::optional<QString> findSkinFile(const QString &name)
{
    const QString skn = name + QStringLiteral(".skn");
    if (auto path = findSkinResource(skn)) {
        return path;
    }
    const QString ini = name + QStringLiteral(".ini");
    logAtLevel(skinTag + QStringLiteral("⚠️ File not found: ") + quoted(skn)
            + QStringLiteral(". Trying ") + quoted(ini) + QStringLiteral("..."),
        2);
    if (auto path = findSkinResource(ini)) {
        return path;
    }
    logAtLevel(skinTag + QStringLiteral("⚠️ File not found: ") + quoted(ini)
            + QStringLiteral(". Trying ") + quoted(name) + QStringLiteral("..."),
        2);
    return findSkinResource(name);
}

QSize primaryDisplaySize()
{
    const QRectF primary = userPrimaryRect.value();
    return QSize(int(primary.width()), int(primary.height()));
}

// Without a background the design canvas is the primary display: at the start the skin
// may load before the screen set-up has fixed it, which the window's readiness tells
// (bounded: without a display it never comes).
QCoro::Task<> primaryDisplayKnown()
{
    if (primaryDisplaySize().isEmpty()) {
        auto ready = viewportReady().waitFor(10000);
        co_await ready;
    }
}

// A design size of zero would divide every scale by zero: fall back on the primary
// display, then on the start canvas.
QSize usableDesignSize(QSize size)
{
    if (size.width() > 0 && size.height() > 0) {
        return size;
    }
    const QSize primary = primaryDisplaySize();
    if (primary.width() > 0 && primary.height() > 0) {
        return primary;
    }
    return QSize(int(defaultDesignWidth), int(defaultDesignHeight));
}

QString sizeText(QSize size)
{
    return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

// Why the reader could not read the picture. The reader calls every file it cannot open
// "not found"; the file itself tells why (a permission, ...).
QString readError(QImageReader &reader, const QString &path)
{
    if (reader.error() == QImageReader::FileNotFoundError) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return file.errorString();
        }
    }
    return reader.errorString();
}

// What a background picture gives the design canvas: its size, or why it gives none.
struct BackgroundPicture
{
    QSize size;
    QString refusal; // empty when the size is the canvas
};

// Runs on a worker: it only reads and returns.
BackgroundPicture probeBackgroundPicture(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return { QSize(), QStringLiteral("cannot be read (") + readError(reader, path) + u')' };
    }
    if (const std::optional<QString> problem = designCanvasProblem(size)) {
        return { size, *problem };
    }
    // The header may promise a picture that its data does not hold: only one that
    // decodes is a background. A small copy is enough to know.
    reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    if (reader.read().isNull()) {
        return { size, QStringLiteral("cannot be decoded (") + readError(reader, path) + u')' };
    }
    return { size, QString() };
}

} // namespace

std::optional<QSize> readVideoSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(std::min(file.size(), maxVideoBytes));
    try {
        MediaTagReader reader;
        initMediaTagReader(reader, bytes);
        const std::optional<TagMap> tags = readTagsFromBytes(reader, bytes);
        if (!tags) {
            return std::nullopt;
        }
        bool widthOk = false;
        bool heightOk = false;
        const qlonglong width = tags->value(QStringLiteral("width")).toLongLong(&widthOk);
        const qlonglong height = tags->value(QStringLiteral("height")).toLongLong(&heightOk);
        if (!widthOk || !heightOk || width <= 0 || height <= 0) {
            return std::nullopt;
        }
        return QSize(int(width), int(height));
    } catch (const std::exception &) {
        return std::nullopt; // a broken file simply has no known size
    }
}

std::optional<QString> designCanvasProblem(QSize size)
{
    if (size.width() < minDesignSide || size.height() < minDesignSide) {
        return QStringLiteral("is ") + sizeText(size)
            + QStringLiteral(" pixels, smaller than the least design canvas of ")
            + sizeText(QSize(minDesignSide, minDesignSide));
    }
    const qint64 limitMiB
        = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 128;
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (size.width() > maxDesignSide || size.height() > maxDesignSide
        || bytes > limitMiB * 1024 * 1024) {
        return QStringLiteral("is ") + sizeText(size)
            + QStringLiteral(" pixels, over the decode limit (")
            + sizeText(QSize(maxDesignSide, maxDesignSide)) + QStringLiteral(" pixels and ")
            + QString::number(limitMiB) + QStringLiteral(" MiB)");
    }
    return std::nullopt;
}

QCoro::Task<> applySkinBackground(std::optional<QString> backgroundName)
{
    QString file;
    skinBackgroundProblem.reset();
    if (skinBackgroundPath.isEmpty() && !backgroundName) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: No background image specified."), 1);
        skinBackgroundProblem = QStringLiteral("The skin names no background picture.");
    } else if (skinBackgroundPath.isEmpty() || !fileExists(skinBackgroundPath)) {
        // The search has said why (not found, refused, cannot be read).
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Background image - file not found."), 1);
        skinBackgroundProblem = quoted(backgroundName.value_or(skinBackgroundPath))
            + QStringLiteral(" is not found or cannot be read (the log says which).");
    } else {
        file = skinBackgroundPath;
    }

    QSize size;
    if (file.isEmpty()) {
        wallpaperIsVideo = false;
        auto display = primaryDisplayKnown();
        co_await display;
        size = primaryDisplaySize();
    } else if (supportedVideoExtensions.contains(QFileInfo(file).suffix())) {
        wallpaperIsVideo = true;
        auto reading = QtConcurrent::run([file] { return readVideoSize(file); });
        std::optional<QSize> videoSize = co_await reading;
        if (videoSize) {
            if (const std::optional<QString> problem = designCanvasProblem(*videoSize)) {
                logAtLevel(skinTag
                        + QStringLiteral("📽️⚠️ Video wallpaper:\t[skin] background ")
                        + quoted(file) + u' ' + *problem
                        + QStringLiteral("; the default size is used."),
                    1);
                videoSize.reset();
            }
        }
        size = videoSize.value_or(QSize(defaultVideoWidth, defaultVideoHeight));
        if (!videoSize) {
            logAtLevel(skinTag
                    + QStringLiteral("📽️⚠️ Video wallpaper:\tVideo (dimensions) metadata "
                                     "not found. Using default."),
                3);
        }
        logAtLevel(skinTag + QStringLiteral("📽️ Video wallpaper:\tWidth: ")
                + QString::number(size.width()) + QStringLiteral(", Height: ")
                + QString::number(size.height()),
            3);
    } else {
        wallpaperIsVideo = false;
        auto probing = QtConcurrent::run([file] { return probeBackgroundPicture(file); });
        const BackgroundPicture picture = co_await probing;
        size = picture.size;
        if (!picture.refusal.isEmpty()) {
            // A picture that cannot give a sane canvas is no background at all: a tiny one
            // would blow every skin coordinate up to many screens, a huge one shrink the
            // skin into a corner.
            logAtLevel(skinTag
                    + QStringLiteral("❌ ERROR: Background image refused: [skin] background ")
                    + quoted(file) + u' ' + picture.refusal
                    + QStringLiteral("; the skin has no background."),
                1);
            skinBackgroundProblem
                = quoted(QFileInfo(file).fileName()) + u' ' + picture.refusal + u'.';
            file.clear();
            auto display = primaryDisplayKnown();
            co_await display;
            size = primaryDisplaySize();
        }
    }
    size = usableDesignSize(size);
    if (skinBackgroundProblem) {
        logAtLevel(skinTag
                + QStringLiteral("⚠️ No background: the skin's titles, displays and ")
                + QStringLiteral("buttons are laid out on black at ") + sizeText(size)
                + QStringLiteral("."),
            1);
    }

    skinDesignSize = QSizeF(size);
    logAtLevel(skinTag + QStringLiteral("🖼️ Image dimensions:\t")
            + QString::number(size.width()) + QStringLiteral(" (w) X ")
            + QString::number(size.height()) + QStringLiteral(" (h)"),
        3);
    skinWallpaperFile = file;
    const QRectF primary = userPrimaryRect.value();
    const SkinScale scale { skinScaleFactor(primary.width(), size.width()),
        skinScaleFactor(primary.height(), size.height()) };
    // A first factor for the layout before the main screen is up. From then on the
    // wallpaper controller keeps the scale of its own area (and follows the design size):
    // the display's factor would move every part of the skin off the wallpaper in a window
    // of another size.
    if (!mainUiReady().isCompleted()) {
        skinScale = scale;
    }
    logAtLevel(skinTag + QStringLiteral("🖼️ Background image - original dimensions:\t\t\tw:")
            + QString::number(size.width()) + QStringLiteral("\th:")
            + QString::number(size.height()),
        4);
    logAtLevel(skinTag + QStringLiteral("📐 Background image - (initial) scaling factor:\tw:")
            + realText(scale.across) + QStringLiteral("\th:") + realText(scale.down),
        4);
}

QCoro::Task<bool> processSkinIni()
{
    logAtLevel(
        u'\n' + logSeparator() + QStringLiteral("\n(Process skin.ini)\n") + logSeparator(), 4);
    if (currentSkinNumber < 1 || currentSkinNumber > skinNames.size()) {
        co_return false;
    }
    auto named = processNamedSkin(skinNames.at(currentSkinNumber - 1));
    co_return co_await named;
}

QCoro::Task<bool> processNamedSkin(QString name)
{
    // A skin that cannot be used changes nothing: the one before it stays, its name (which
    // the search of its own sub-folder and the screenshots read) included.
    const QString previousName = currentSkinName;
    const QString previousFolder = lastResourceFolder;
    const auto refuse = [&] {
        currentSkinName = previousName;
        lastResourceFolder = previousFolder;
        return false;
    };
    currentSkinName = name;
    logAtLevel(skinTag + QStringLiteral("Processing Skin#: ") + quoted(currentSkinName)
            + QStringLiteral(" (Skin# ") + QString::number(currentSkinNumber) + u')',
        2);
    const QString skinsPath
        = resourcePaths.isEmpty() ? QStringLiteral("skins") : resourcePaths.first();
    skinsFolder = normalizePath(appFolder + u'/' + skinsPath);
    // Files are sought first where the last one was found: that must be this skin's.
    lastResourceFolder.clear();
    logAtLevel(
        skinTag + QStringLiteral("Processing: ") + quoted(skinsFolder) + QStringLiteral("..."), 2);

    const std::optional<QString> path = findSkinFile(currentSkinName);
    if (!path || !fileExists(*path)) {
        co_return refuse();
    }
    logAtLevel(skinTag + QStringLiteral("File found: ") + quoted(*path), 2);
    if (QFileInfo(*path).size() > maxSkinFileBytes) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Skin file refused: ") + quoted(*path)
                + QStringLiteral(" is larger than 1 MiB."),
            1);
        co_return refuse();
    }
    IniLoadResult loaded = loadIniFile(*path);
    if (loaded.status != IniLoadResult::Status::Loaded || !loaded.document) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Skin file refused: ") + loaded.error, 1);
        co_return refuse();
    }
    // Checked before anything of the skin is taken, its background and design canvas too.
    if (!hasSelectionKeys(*loaded.document)) {
        co_return refuse();
    }
    skinIni = std::move(loaded.document);
    ensureColorRegistry();

    const SkinHeader header = readSkinHeader(*skinIni);
    skinBackgroundPath.clear();
    if (header.background) {
        skinBackgroundPath = findSkinResource(*header.background).value_or(QString());
    }
    skinAuthor = header.author;
    skinDescription = header.description;
    auto background = applySkinBackground(header.background);
    co_await background;

    // The order matters: [Fonts] before [TitleStrips], the grid after the strips and
    // the design size.
    readSelectionSection(*skinIni);
    skinIcons = readIconSections(*skinIni);
    fontSettings = readFontsSection(*skinIni);
    actionSounds = readSoundsSection(*skinIni);
    titleStripsSettings = readTitleStripsSection(*skinIni);
    stripGridSettings = readStripGridSection(*skinIni);
    displayDefinitions = readDisplaySections(*skinIni);
    readTimersSection(*skinIni);
    logAtLevel(skinTag + QStringLiteral("✅ Finished processing ") + quoted(*path), 2);
    co_return true;
}
