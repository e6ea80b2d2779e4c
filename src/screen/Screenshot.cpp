/*
 * Renders a widget to an enlarged image, encodes it as PNG, writes it under an unused name and
 * reports the outcome through a hook. saveScreenshot renders and picks the name on the calling
 * thread, then awaits the encoding and the writing on worker threads. Several saves can therefore
 * overlap, and the set of reserved paths keeps their names apart. The worker functions touch
 * neither that set nor the hooks, so neither needs a lock.
 */
#include "screen/Screenshot.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/StartValues.h"
#include "display/ScreenAreas.h"
#include "models/IconGlyphs.h"

// Either hook may be empty: both are tested before they are called, and a screenshot is then saved
// without a notice or a sound.
std::function<void(const ScreenshotNotice &)> screenshotNotifier;
std::function<void()> screenshotSoundPlayer;

namespace {

constexpr qreal capturePixelRatio = 3.0;
constexpr char16_t savedIcon = Glyphs::screenshot;
constexpr char16_t errorIcon = Glyphs::error;

// Paths handed out but not yet written: a second screenshot in the same second must not
// pick the name of one still being encoded.
QSet<QString> &reservedPaths()
{
    static QSet<QString> paths;
    return paths;
}

std::optional<QImage> renderAtCaptureScale(QWidget *widget)
{
    if (!widget || widget->size().isEmpty()) {
        return std::nullopt;
    }
    QImage image(widget->size() * capturePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // QImage comes out null when its memory cannot be allocated, which a large widget at nine
    // times the pixels makes possible.
    if (image.isNull()) {
        return std::nullopt;
    }
    // Must be set before rendering: the widget then paints in its logical coordinates and still
    // fills the whole enlarged image.
    image.setDevicePixelRatio(capturePixelRatio);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// Works on an image alone, without touching a widget, so it can run off the GUI thread.
std::optional<QByteArray> encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty()) {
        return std::nullopt;
    }
    return bytes;
}

void announce(bool saved, const QString &path)
{
    if (!screenshotNotifier) {
        return;
    }
    ScreenshotNotice notice;
    notice.saved = saved;
    notice.title = saved ? QStringLiteral("Screen shot saved.")
                         : QStringLiteral("ERROR: Screenshot not saved!");
    notice.icon = saved ? savedIcon : errorIcon;
    notice.holdMs = saved ? 5000 : 6000;
    notice.bounds = primaryArea.value();
    notice.path = path;
    screenshotNotifier(notice);
}

} // namespace

QString screenshotSkinPart(const QStringList &skinNames, int currentSkinNumber)
{
    // Skin numbers start at 1: number 2 of "Blue" and "Red Hot!" reads index 1 and gives
    // "Red_Hot_". The Unicode option below keeps accented letters.
    if (currentSkinNumber < 1 || currentSkinNumber > skinNames.size()) {
        return QStringLiteral("unknownSkin");
    }
    static const QRegularExpression unsafe(
        QStringLiteral("[^\\w\\-]"), QRegularExpression::UseUnicodePropertiesOption);
    QString name = skinNames.at(currentSkinNumber - 1);
    return name.replace(unsafe, QStringLiteral("_"));
}

QString screenshotTimeText(Clock::TimePoint time)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local {};
    localtime_r(&t, &local);
    // The hour field runs from 1 to 24: the hour after midnight is written 24.
    const int hour = local.tm_hour == 0 ? 24 : local.tm_hour;
    return QString::asprintf("%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, hour, local.tm_min, local.tm_sec);
}

// skinPart goes in unchanged, so it should already have come through screenshotSkinPart.
QString screenshotBaseName(Clock::TimePoint time, const QString &skinPart)
{
    return productShortName + u'-' + appVersion + versionSuffix + u'-' + screenshotTimeText(time)
        + u'-' + skinPart;
}

// Only finds a free name and does not reserve it; the caller must do that before it suspends. With
// shot.png on disk and shot-2.png reserved, the result is shot-3.png.
QString uniqueScreenshotPath(const QString &folder, const QString &baseName)
{
    const QString stem = normalizePath(folder + u'/' + baseName);
    QString path = stem + QStringLiteral(".png");
    // Two screenshots in the same second must not overwrite each other.
    for (int n = 2; QFile::exists(path) || reservedPaths().contains(path); ++n) {
        path = stem + u'-' + QString::number(n) + QStringLiteral(".png");
    }
    return path;
}

// Encodes on the calling thread and returns when done, unlike saveScreenshot.
std::optional<QByteArray> capturePng(QWidget *widget)
{
    const auto image = renderAtCaptureScale(widget);
    return image ? encodePng(*image) : std::nullopt;
}

// The parameters are taken by value because the coroutine outlives the call. The widget is used
// only before the first co_await, so it may be destroyed while the picture is encoded or written.
QCoro::Task<std::optional<QString>> saveScreenshot(
    QPointer<QWidget> widget, QStringList skinNames, int currentSkinNumber)
{
    makeDirectory(screenshotFolder);
    const Clock::TimePoint captureTime = Clock::now();
    const auto image = renderAtCaptureScale(widget.data());
    // The name is taken before the encoding, so shots get their numbers in the order
    // they were asked for.
    const QString path = uniqueScreenshotPath(screenshotFolder,
        screenshotBaseName(captureTime, screenshotSkinPart(skinNames, currentSkinNumber)));
    // Nothing is awaited between finding the name and reserving it, so another save cannot take it
    // in between.
    reservedPaths().insert(path);
    std::optional<QByteArray> bytes;
    if (image) {
        // Encoding a picture three times the screen's size takes a while; not on the
        // event loop.
        QFuture<std::optional<QByteArray>> encoding = QtConcurrent::run(encodePng, *image);
        bytes = co_await encoding;
    }
    // Catches both a failed render and a failed encoding. The name is released, or later
    // screenshots would go on avoiding a file that was never written.
    if (!bytes || bytes->isEmpty()) {
        reservedPaths().remove(path);
        announce(false, QString());
        logAtLevel(QStringLiteral("[SCREENSHOT]: ❌📸 ERROR: No screen data captured."), 1);
        co_return std::nullopt;
    }
    logAtLevel(QStringLiteral("[SCREENSHOT]: 📸 Saving to \"") + path + u'"', 4);
    // Plays once the picture is encoded but before it is written, so a failed write has already
    // made the sound.
    if (screenshotSoundPlayer) {
        screenshotSoundPlayer();
    }
    // The result is empty when written, else why not.
    QFuture<QString> writing = QtConcurrent::run(
        [path, data = *bytes] { return writeFileSafely(path, data).value_or(QString()); });
    const QString failure = co_await writing;
    // Released on success and failure alike: a written file is from now on found by QFile::exists.
    reservedPaths().remove(path);
    if (!failure.isEmpty()) {
        logAtLevel(QStringLiteral("[SCREENSHOT]: ❌📸 ERROR: Could not write \"") + path
                + QStringLiteral("\": ") + failure,
            1);
        announce(false, QString());
        co_return std::nullopt;
    }
    announce(true, path);
    co_return path;
}

namespace {

// Defined below the two hooks so that they are initialised before it is built from them.
const StartValues startValues { screenshotNotifier, screenshotSoundPlayer };

} // namespace

void resetScreenshotForTesting()
{
    startValues.restore();
    // A save that a test left unfinished would otherwise keep its name reserved.
    reservedPaths().clear();
}
