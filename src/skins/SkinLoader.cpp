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
    logAtLevel(skinTag + QStringLiteral("⚠️ File not found: ") + quoted(skn) + QStringLiteral(". Trying ")
                   + quoted(ini) + QStringLiteral("..."),
               2);
    if (auto path = findSkinResource(ini)) {
        return path;
    }
    logAtLevel(skinTag + QStringLiteral("⚠️ File not found: ") + quoted(ini) + QStringLiteral(". Trying ")
                   + quoted(name) + QStringLiteral("..."),
               2);
    return findSkinResource(name);
}

QSize primaryDisplaySize()
{
    const QRectF primary = userPrimaryRect.value();
    return QSize(int(primary.width()), int(primary.height()));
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

double scaleFactor(double screen, double design)
{
    const double factor = screen / design;
    return factor > 0 ? factor : 1.0;
}

}  // namespace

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
        return std::nullopt;  // a broken file simply has no known size
    }
}

QCoro::Task<> applySkinBackground()
{
    QString file;
    if (skinBackgroundPath.isEmpty()) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: No background image specified."), 1);
    } else if (!fileExists(skinBackgroundPath)) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Background image - file not found."), 1);
    } else {
        file = skinBackgroundPath;
    }

    QSize size;
    if (file.isEmpty()) {
        wallpaperIsVideo = false;
        size = primaryDisplaySize();
    } else if (supportedVideoExtensions.contains(QFileInfo(file).suffix())) {
        wallpaperIsVideo = true;
        auto reading = QtConcurrent::run([file] { return readVideoSize(file); });
        const std::optional<QSize> videoSize = co_await reading;
        size = videoSize.value_or(QSize(defaultVideoWidth, defaultVideoHeight));
        if (!videoSize) {
            logAtLevel(skinTag + QStringLiteral("📽️⚠️ Video wallpaper:\tVideo (dimensions) metadata not found. Using default."), 3);
        }
        logAtLevel(skinTag + QStringLiteral("📽️ Video wallpaper:\tWidth: ") + QString::number(size.width())
                       + QStringLiteral(", Height: ") + QString::number(size.height()),
                   3);
    } else {
        wallpaperIsVideo = false;
        QImageReader reader(file);
        size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            // An image that cannot be decoded is no background at all.
            logAtLevel(skinTag + QStringLiteral("❌ ERROR: Background image - cannot be read: ") + quoted(file)
                           + QStringLiteral(" (") + reader.errorString() + u')',
                       1);
            file.clear();
            size = primaryDisplaySize();
        }
    }
    size = usableDesignSize(size);

    skinDesignSize = QSizeF(size);
    logAtLevel(skinTag + QStringLiteral("🖼️ Image dimensions:\t") + QString::number(size.width())
                   + QStringLiteral(" (w) X ") + QString::number(size.height()) + QStringLiteral(" (h)"),
               3);
    skinWallpaperFile = file;
    const QRectF primary = userPrimaryRect.value();
    const SkinScale scale { scaleFactor(primary.width(), size.width()), scaleFactor(primary.height(), size.height()) };
    // A first factor for the layout before the main screen is up. From then on the
    // wallpaper controller keeps the scale of its own area (and follows the design size):
    // the display's factor would move every part of the skin off the wallpaper in a window
    // of another size.
    if (!mainUiReady().isCompleted()) {
        skinScale = scale;
    }
    logAtLevel(skinTag + QStringLiteral("🖼️ Background image - original dimensions:\t\t\tw:")
                   + QString::number(size.width()) + QStringLiteral("\th:") + QString::number(size.height()),
               4);
    logAtLevel(skinTag + QStringLiteral("📐 Background image - (initial) scaling factor:\tw:")
                   + realText(scale.across) + QStringLiteral("\th:") + realText(scale.down),
               4);
}

QCoro::Task<bool> processSkinIni()
{
    logAtLevel(u'\n' + logSeparator() + QStringLiteral("\n(Process skin.ini)\n") + logSeparator(), 4);
    if (currentSkinNumber < 1 || currentSkinNumber > skinNames.size()) {
        co_return false;
    }
    currentSkinName = skinNames.at(currentSkinNumber - 1);
    logAtLevel(skinTag + QStringLiteral("Processing Skin#: ") + quoted(currentSkinName) + QStringLiteral(" (Skin# ")
                   + QString::number(currentSkinNumber) + u')',
               2);
    const QString skinsPath = resourcePaths.isEmpty() ? QStringLiteral("skins") : resourcePaths.first();
    skinsFolder = normalizePath(appFolder + u'/' + skinsPath);
    // Files are sought first where the last one was found: that must be this skin's.
    lastResourceFolder.clear();
    logAtLevel(skinTag + QStringLiteral("Processing: ") + quoted(skinsFolder) + QStringLiteral("..."), 2);

    const std::optional<QString> path = findSkinFile(currentSkinName);
    if (!path || !fileExists(*path)) {
        co_return false;
    }
    logAtLevel(skinTag + QStringLiteral("File found: ") + quoted(*path), 2);
    if (QFileInfo(*path).size() > maxSkinFileBytes) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Skin file refused: ") + quoted(*path)
                       + QStringLiteral(" is larger than 1 MiB."),
                   1);
        co_return false;
    }
    IniLoadResult loaded = loadIniFile(*path);
    if (loaded.status != IniLoadResult::Status::Loaded || !loaded.document) {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Skin file refused: ") + loaded.error, 1);
        co_return false;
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
    auto background = applySkinBackground();
    co_await background;

    // The order matters: [Fonts] before [TitleStrips], the grid after the strips and
    // the design size.
    if (!readSelectionSection(*skinIni)) {
        co_return false;
    }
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
