#pragma once

#include <memory>

#include <QColor>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/Observable.h"
#include "models/IconDeckPlacement.h"
#include "skins/SkinModels.h"

class QTimer;

// The icon deck's set-up, run by every skin layout: its size follows the wallpaper area
// (a burst of area or scale changes makes one size update, 50 ms after the last), and
// its geometry is handed out only when it differs from the last one.

// The picture of an icon without one of its own (a transparent placeholder).
extern const QString blankIconImagePath;

// Size 800 x 600 (clamped to the wallpaper), a transparent fill, the geometry, the
// wallpaper listeners, full opacity; then the deck is enabled.
void initIconDeck();
// Sets the deck's opacity to 1 and returns it.
double resetIconDeckOpacity();
// Sets the deck's fill to transparent and returns it.
QColor clearIconDeckColour();
// Clamps the size to the wallpaper area and stores it; a new size gives a new geometry.
void setIconDeckSize(QSizeF requested);
// The geometry from the deck's position and size and the wallpaper's scale and area;
// the last one handed out when nothing differs.
IconDeckGeometry computeIconDeckGeometry();
// Runs the icon's action as a button action and waits for it.
QCoro::Task<> runIconAction(SkinIcon icon);

// The deck's one controller: the wallpaper listeners and the pending size update.
class IconDeckController
{
public:
    static constexpr int resizeDebounceMs = 50;

    IconDeckController();
    ~IconDeckController();

    // Listens to the wallpaper's area and scale (again, when already listening).
    void followWallpaper();
    // Stops listening and cancels a pending size update.
    void stopFollowingWallpaper();
    bool followsWallpaper() const { return !m_wallpaperChanges.empty(); }
    bool resizePending() const;

private:
    void wallpaperChanged();

    Subscriptions m_wallpaperChanges;
    std::unique_ptr<QTimer> m_resize;
};

IconDeckController &iconDeck();

// Tests: stops the controller and puts the deck's values back to their start.
void resetIconDeckForTesting();
