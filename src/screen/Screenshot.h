#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Clock.h"

// One on-screen notice about a screenshot, for the notification queue to show.
struct ScreenshotNotice
{
    bool saved = false;
    QString title; // "Screen shot saved." or "ERROR: Screenshot not saved!"
    char16_t icon = 0; // Material Icons code point
    int slideInMs = 1000;
    int holdMs = 5000;
    int slideOutMs = 3000;
    QRectF bounds; // primaryArea at the time of the screenshot
    QString path; // the file written, empty on failure
};

// Hooks other subsystems set: the notification queue shows the notice, the sound
// effects play the skin sound of the action being handled.
extern std::function<void(const ScreenshotNotice &)> screenshotNotifier;
extern std::function<void()> screenshotSoundPlayer;

// "unknownSkin" when currentSkinNumber (from 1) is outside skinNames, else that name
// with everything but letters, digits, "_" and "-" replaced by "_".
QString screenshotSkinPart(const QStringList &skinNames, int currentSkinNumber);
// Local capture time as yyyyMMdd-kkmmss; the hour runs from 1 to 24.
QString screenshotTimeText(Clock::TimePoint time);
// productShortName-appVersion+versionSuffix-time-skin (without the ".png").
QString screenshotBaseName(Clock::TimePoint time, const QString &skinPart);
// folder/baseName.png, or with "-2", "-3", ... before ".png" while that file exists.
QString uniqueScreenshotPath(const QString &folder, const QString &baseName);

// The widget rendered at three times its logical size, as PNG bytes; nothing when there
// is no widget or nothing to render.
std::optional<QByteArray> capturePng(QWidget *widget);

// Saves a screenshot of the widget in screenshotFolder and announces it. Returns the
// path written, or nothing when the capture or the write failed (logged at level 1).
QCoro::Task<std::optional<QString>> saveScreenshot(
    QPointer<QWidget> widget, QStringList skinNames, int currentSkinNumber);

void resetScreenshotForTesting();
