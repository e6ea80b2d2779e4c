/*
 * Keeps the icon deck's size, geometry, colour and opacity in shared observables and refits the
 * deck to the wallpaper. A change of the wallpaper's rect or scale starts a debounce timer, whose
 * timeout passes the wallpaper's size to setIconDeckSize; that clamps it and publishes a new
 * geometry if the size differs. initIconDeck sets the starting values and then enables the deck.
 */
#include "screen/IconDeckController.h"

#include <algorithm>

#include <QDir>
#include <QTimer>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "playback/WallpaperController.h"
#include "screen/ButtonAction.h"
#include "settings/SettingsValues.h"

const QString blankIconImagePath
    = QDir::toNativeSeparators(QStringLiteral("assets/images/blank.png"));

namespace {
const QString deckTag = QStringLiteral("[ICONDECK]: 📅");
} // namespace

IconDeckController::IconDeckController()
{
    // The wallpaper controller is made first, so that it outlives this one's listeners.
    wallpaperController();
}

IconDeckController::~IconDeckController() = default;

void IconDeckController::followWallpaper()
{
    // Dropping the old listeners first means a second call replaces them instead of handling each
    // change twice.
    m_wallpaperChanges.clear();
    WallpaperController &wallpaper = wallpaperController();
    m_wallpaperChanges.follow(wallpaper.rect, [this] { wallpaperChanged(); });
    m_wallpaperChanges.follow(wallpaper.scale, [this] { wallpaperChanged(); });
}

void IconDeckController::stopFollowingWallpaper()
{
    m_wallpaperChanges.clear();
    // A resize still waiting is cancelled too, or it would fire after the deck's clean-up.
    m_resize.reset();
}

// The timer object remains after it has fired, so the pointer alone would not tell.
bool IconDeckController::resizePending() const { return m_resize && m_resize->isActive(); }

void IconDeckController::wallpaperChanged()
{
    // A new timer for every change: only the last change of a burst resizes.
    m_resize = std::make_unique<QTimer>();
    m_resize->setSingleShot(true);
    m_resize->setInterval(resizeDebounceMs);
    // The rect is read at the timeout, so the resize uses the size the wallpaper has by then.
    QObject::connect(m_resize.get(), &QTimer::timeout,
        [] { setIconDeckSize(wallpaperController().rect.value().size()); });
    m_resize->start();
}

namespace {
// Set once the deck's controller exists, so that a test reset never makes one (it would
// make the wallpaper controller with it).
IconDeckController *madeIconDeck = nullptr;
} // namespace

IconDeckController &iconDeck()
{
    static IconDeckController controller;
    madeIconDeck = &controller;
    return controller;
}

void initIconDeck()
{
    setIconDeckSize(QSizeF(800, 600));
    clearIconDeckColour();
    // setIconDeckSize skips the geometry when the size is unchanged, so it is computed here in any
    // case.
    iconDeckGeometry = computeIconDeckGeometry();
    iconDeck().followWallpaper();
    clearIconDeckColour();
    resetIconDeckOpacity();
    // Enabled last: IconDeck rebuilds on this flag and should find the other values set.
    iconDeckEnabled = true;
    logAtLevel(QStringLiteral("ICONDECK_INIT:\tComplete."), 4);
}

double resetIconDeckOpacity()
{
    iconDeckOpacity = 1.0;
    return 1.0;
}

QColor clearIconDeckColour()
{
    const QColor transparent(Qt::transparent);
    iconDeckColour = transparent;
    return transparent;
}

void setIconDeckSize(QSizeF requested)
{
    const QSizeF area = wallpaperController().rect.value().size();
    // A request of 800 x 600 in an area of 1280 x 500 gives 800 x 500. The inner max keeps the
    // upper bound from falling below 0, which std::clamp requires.
    const QSizeF size(std::clamp(requested.width(), 0.0, std::max(area.width(), 0.0)),
        std::clamp(requested.height(), 0.0, std::max(area.height(), 0.0)));
    if (size != iconDeckSize.value()) {
        iconDeckSize = size;
        iconDeckGeometry = computeIconDeckGeometry();
    }
    logAtLevel(deckTag + QStringLiteral("🎛️📏 Size Updated:\t") + realText(size.width())
            + QStringLiteral(" * ") + realText(size.height()),
        5);
}

IconDeckGeometry computeIconDeckGeometry()
{
    const WallpaperController &wallpaper = wallpaperController();
    const IconDeckGeometry geometry { iconDeckPosition.value(), iconDeckSize.value(),
        wallpaper.scale.value().across, wallpaper.scale.value().down, wallpaper.rect.value() };
    // The inputs are read afresh on each call, so a match only spares the log line.
    if (lastIconDeckGeometry && *lastIconDeckGeometry == geometry) {
        return *lastIconDeckGeometry;
    }
    lastIconDeckGeometry = geometry;
    logAtLevel(deckTag + QStringLiteral("📐 DeckGeometry:\t")
            + describeRect(QRectF(geometry.position, geometry.size)),
        5);
    return geometry;
}

// The icon is taken by value, so the coroutine keeps its own copy if the skin's list changes while
// the action runs.
QCoro::Task<> runIconAction(SkinIcon icon)
{
    auto action = ButtonAction(icon.action);
    co_await action;
}

void resetIconDeckForTesting()
{
    if (madeIconDeck) {
        madeIconDeck->stopFollowingWallpaper();
    }
    resetIconDeckPlacementForTesting();
}
