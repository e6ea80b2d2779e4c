/*
 * Keeps the wallpaper's rectangle and scale in step with the primary area, the skin's design size
 * and full screen. Changes start detached coroutines that wait for the main UI before they touch
 * anything. updateRect sets the rectangle and then runs updateScale, which reads it back; a new
 * design size needs updateScale alone. The functions at the end work on one shared controller and
 * on the wallpaper player.
 */
#include "playback/WallpaperController.h"

#include <cmath>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "playback/MediaPlayer.h"
#include "skins/SkinGlobals.h"

namespace {

const QString tag = QStringLiteral("[WALLPAPER]: Controller: 🪞🎛️");

bool isFiniteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

} // namespace

WallpaperController::WallpaperController()
    : rect(userPrimaryRect.value())
    , filename(skinWallpaperFile)
    , scale(skinScale)
{
    m_areaListener = primaryArea.subscribe([this](const QRectF &) {
        startDetached(updateRect(), QStringLiteral("The wallpaper rectangle update"));
    });
    m_designListener = skinDesignSize.subscribe([this](const QSizeF &) {
        startDetached(updateScale(), QStringLiteral("The wallpaper scale update"));
    });
    // Full screen and back: the title bar's height comes or goes.
    m_fullscreenListener = isFullscreen.subscribe([this](const bool &) {
        startDetached(updateRect(), QStringLiteral("The wallpaper rectangle update"));
    });
    // The constructor's values hold only until this first update gets past its wait for the main
    // UI.
    startDetached(updateRect(), QStringLiteral("The wallpaper rectangle update"));
}

WallpaperController::~WallpaperController() = default;

QCoro::Task<bool> WallpaperController::mainUiReadyAndAlive()
{
    // Taken before the wait and kept in the coroutine's own frame, so it can still be asked after
    // the controller is gone. No member may be used after the co_await.
    std::weak_ptr<bool> alive = m_alive;
    if (!mainUiReady().isCompleted()) {
        auto ready = mainUiReady().wait();
        co_await ready;
    }
    co_return !alive.expired();
}

QCoro::Task<> WallpaperController::updateRect()
{
    auto ready = mainUiReadyAndAlive();
    // False means the controller no longer exists: return without reading a member.
    if (!co_await ready) {
        co_return;
    }
    logAtLevel(tag + QStringLiteral("👣 Wallpaper:\t") + describeRect(userPrimaryRect.value()), 4);
    // Read after the wait, so an update that was held up uses the newest area, not the one that
    // started it.
    const QRectF area = primaryArea.value();
    if (!isFiniteRect(area)) {
        logAtLevel(tag + QStringLiteral("⚠️ Failed to compute relative coordinates: ")
                + QStringLiteral("the primary area is not a finite rectangle"),
            1);
        rect.set(userPrimaryRect.value());
        co_return;
    }
    // In a window the title bar's height stays free at the bottom (the icon deck's offset):
    // the wallpaper and every part of the skin are laid out in what is left, so all of the
    // skin shows and its parts stay on their places of the wallpaper.
    QRectF skinArea = area;
    // The top edge stays and the bottom moves up: a height of 1080 with an offset of 40 leaves
    // 1040. An offset larger than the area gives 0, not a negative height.
    skinArea.setHeight(std::max(0.0, area.height() - iconDeckTitleBarOffset()));
    rect.set(skinArea);
    logAtLevel(tag + QStringLiteral("🎯 Relative:\t") + describeRect(skinArea), 4);
    // Must follow rect.set, as the scale is worked out from the rectangle's new size.
    auto scaling = updateScale();
    co_await scaling;
}

QCoro::Task<> WallpaperController::updateScale()
{
    auto ready = mainUiReadyAndAlive();
    if (!co_await ready) {
        co_return;
    }
    const QSizeF design = skinDesignSize.value();
    const double x = skinScaleFactor(rect.value().width(), design.width());
    const double y = skinScaleFactor(rect.value().height(), design.height());
    scale.set(SkinScale { x, y });
    logAtLevel(tag + QStringLiteral("📐 Scale:\t\t") + QString::number(x) + QStringLiteral(", ")
            + QString::number(y) + u'.',
        4);
}

WallpaperController &wallpaperController()
{
    // Built at the first call, which is also when it subscribes and starts its first update.
    static WallpaperController controller;
    return controller;
}

void disposeWallpaperPlayer()
{
    delete wallpaperPlayer;
    // Cleared so that a second call deletes a null pointer, which does nothing.
    wallpaperPlayer = nullptr;
}

void resetWallpaperControllerForTesting()
{
    WallpaperController &controller = wallpaperController();
    controller.rect.reset(userPrimaryRect.value());
    controller.active.reset(false);
    controller.color.reset(QColor(0, 0, 0, 0));
    controller.opacity.reset(1.0);
    startDetached(controller.updateRect(), QStringLiteral("The wallpaper rectangle update"));
}

void resetWallpaperLayer()
{
    WallpaperController &controller = wallpaperController();
    controller.opacity = 1.0;
    controller.color = QColor(0, 0, 0, 0);
    // Set last, so whatever reacts to active finds the opacity and colour already reset.
    controller.active = true;
}
