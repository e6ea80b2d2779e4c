#pragma once

#include <memory>

#include <QColor>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/Observable.h"
#include "skins/SkinGlobals.h"

// The wallpaper's shared state: where it lies, whether and how it shows, which file, and
// the skin scale (window pixels per skin design pixel across and down) that the whole
// screen layout reads. It follows the primary display area and the skin's design size
// for as long as it lives. The file name and the scale are the skin's own values
// (skinWallpaperFile and skinScale), which the skin loader writes at every load.
class WallpaperController
{
public:
    // Starts at userPrimaryRect, listens to primaryArea, skinDesignSize and isFullscreen,
    // and starts one updateRect.
    WallpaperController();
    ~WallpaperController();
    WallpaperController(const WallpaperController &) = delete;
    WallpaperController &operator=(const WallpaperController &) = delete;

    Observable<QRectF> rect; // relative to the window
    Observable<bool> active { false }; // shown only while true
    Observable<QColor> color { QColor(0, 0, 0, 0) }; // painted behind the wallpaper
    Observable<double> opacity { 1.0 }; // 0 to 1
    Observable<QString> &filename; // full path of the wallpaper file
    Observable<SkinScale> &scale; // 1 x 1 until a skin is laid out

    // Both wait for mainUiReady first; the calls that waited run in the order they began.
    // updateRect copies primaryArea, less the title bar's height at the bottom in a window
    // (iconDeckTitleBarOffset), and then runs updateScale.
    QCoro::Task<> updateRect();
    // rect's size divided by skinDesignSize; a factor of 0, or one from a design size of
    // no width or height, becomes 1.
    QCoro::Task<> updateScale();

private:
    Subscription m_areaListener;
    Subscription m_designListener;
    Subscription m_fullscreenListener;
    // Waits for the main screen; false when the controller was destroyed meanwhile.
    QCoro::Task<bool> mainUiReadyAndAlive();

    // Dropped with the controller, so an update still waiting for the main screen ends
    // quietly when it resumes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The process's one controller, created on first use and kept to the end of the program.
WallpaperController &wallpaperController();

// The wallpaper's look before every skin layout: opacity 1, a transparent colour, shown.
void resetWallpaperLayer();

// The controller as if just made: at userPrimaryRect, hidden, and waiting for the main
// screen to take the primary area; for tests, which share the process's one controller.
void resetWallpaperControllerForTesting();

// Stops and deletes the wallpaper player (the wallpaper's clean-up at shutdown).
void disposeWallpaperPlayer();
