#include "screen/MainLayer.h"

#include <algorithm>
#include <cmath>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "playback/WallpaperController.h"
#include "screen/CardDeck.h"
#include "screen/FirstFrame.h"
#include "screen/IconDeck.h"
#include "screen/KeyOverlay.h"
#include "screen/MultiNotifierBuilder.h"
#include "screen/WallpaperLayer.h"
#include "skins/SkinGlobals.h"

namespace {
const QString mainTag = QStringLiteral("[MAINUI]: ⚓");
} // namespace

QRect scaledDesignRect(const QRectF &designRect, const SkinScale &scale)
{
    // A skin's numbers may lie beyond what a widget can stand at: kept within the widest
    // widget Qt makes, they never wrap around.
    const auto screenPixel = [](double value) {
        constexpr double far = QWIDGETSIZE_MAX / 2;
        return qRound(std::isfinite(value) ? std::clamp(value, -far, far) : 0.0);
    };
    const int left = screenPixel(designRect.left() * scale.across);
    const int top = screenPixel(designRect.top() * scale.down);
    const int right = screenPixel(designRect.right() * scale.across);
    const int bottom = screenPixel(designRect.bottom() * scale.down);
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect scaledDesignRect(const QRectF &designRect)
{
    return scaledDesignRect(designRect, skinScale.value());
}

MainLayer::MainLayer(QWidget *parent)
    : QWidget(parent)
{
    auto *wallpaper = new WallpaperLayer(wallpaperController(), nullptr, this);
    wallpaper->setPlacedAtOrigin(true);
    m_wallpaper = wallpaper;
    m_parts = new QWidget(this);
    m_parts->setObjectName(QStringLiteral("mainLayerParts"));
    // The skin's icons, on the wallpaper under every other part.
    m_iconDeck = new IconDeck(m_parts);
    place(MainLayerPlace::iconDeck, m_iconDeck);
    // The title strips: the deck covers the parts' area, the skin's canvas, from its origin.
    m_cardDeck = new CardDeck(m_parts);
    place(MainLayerPlace::cardDeck, m_cardDeck);
    // The recent keys, over every other part.
    m_keyOverlay = new KeyOverlay(m_parts);
    place(MainLayerPlace::keyOverlay, m_keyOverlay);

    m_builder = new MultiNotifierBuilder([this] { build(); }, this);
    m_builder->listen(wallpaperController().active).listen(wallpaperController().rect);
    m_scaleListener = skinScale.subscribe([this](const SkinScale &) { layoutParts(); });
    build();

    QPointer<MainLayer> self(this);
    afterFirstFrame(this, [self] {
        auto ready = [](QPointer<MainLayer> layer) -> QCoro::Task<> {
            auto waiting = mainUiReady().wait();
            co_await waiting;
            if (layer) {
                logAtLevel(mainTag + QStringLiteral("🟢 Ready."), 5);
            }
        };
        startDetached(ready(self), QStringLiteral("The main layer's start"));
    });
    logAtLevel(mainTag + QStringLiteral("🪞 Initialized."), 5);
}

MainLayer::~MainLayer()
{
    m_scaleListener.reset();
    logAtLevel(mainTag + QStringLiteral("🪞🗑️ Shut down initiated."), 5);
    if (m_wallpaper) {
        m_wallpaper->release();
    }
    logAtLevel(mainTag + QStringLiteral("🪞🗑️ Resources cleaned up."), 5);
}

void MainLayer::build()
{
    const bool active = wallpaperController().active.value() && !homeDisposing;
    // The wallpaper controller's area, which the skin scale is computed from: the
    // wallpaper and the parts on it can never part. A skin without a wallpaper file still
    // has this area (its design canvas is the display's), and its titles, displays and
    // buttons stand there on black: a screen that says it is ready shows what it offers.
    m_wallpaperRect = wallpaperController().rect.value();
    m_built = active && !m_wallpaperRect.isEmpty();
    if (!m_built) {
        m_wallpaper->hide();
        m_parts->hide();
        return;
    }
    logAtLevel(mainTag + QStringLiteral("🏗️ ") + describeRect(m_wallpaperRect), 5);
    const QRect local(QPoint(0, 0), m_wallpaperRect.size().toSize());
    m_wallpaper->setGeometry(local);
    m_wallpaper->refresh();
    m_parts->setGeometry(local);
    m_wallpaper->show();
    m_parts->show();
    layoutParts();
}

void MainLayer::resizeEvent(QResizeEvent *)
{
    // The area's own change rebuilds the layer; a resize alone only follows it when the
    // wallpaper's area has not been taken from it yet.
    if (!m_built || m_wallpaper->size() != m_wallpaperRect.size().toSize()) {
        m_builder->buildNow();
    }
}

void MainLayer::place(MainLayerPlace where, QWidget *part, std::optional<QRectF> designRect)
{
    if (!part) {
        return;
    }
    part->setParent(m_parts);
    m_placed.push_back({ where, part, designRect });
    restack();
    layoutParts();
    part->show();
}

std::vector<QWidget *> MainLayer::partsAt(MainLayerPlace where) const
{
    std::vector<QWidget *> found;
    for (const Placed &placed : m_placed) {
        if (placed.where == where && placed.part) {
            found.push_back(placed.part);
        }
    }
    return found;
}

void MainLayer::restack()
{
    std::erase_if(m_placed, [](const Placed &placed) { return !placed.part; });
    std::stable_sort(m_placed.begin(), m_placed.end(),
        [](const Placed &a, const Placed &b) { return int(a.where) < int(b.where); });
    // raise() puts a widget on top of its siblings: raising in order leaves the last
    // place uppermost.
    for (const Placed &placed : m_placed) {
        placed.part->raise();
    }
}

void MainLayer::layoutParts()
{
    for (const Placed &placed : m_placed) {
        if (!placed.part) {
            continue;
        }
        placed.part->setGeometry(
            placed.designRect ? scaledDesignRect(*placed.designRect) : m_parts->rect());
    }
}
