#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "core/Subscription.h"
#include "screen/WallpaperLayer.h"
#include "skins/SkinGlobals.h"

class CardDeck;
class IconDeck;
class KeyOverlay;
class MultiNotifierBuilder;

// The skin's parts that stand on the main layer, from the bottom up; a later place
// paints over an earlier one.
enum class MainLayerPlace {
    iconDeck,
    cardDeck,
    display1,
    display2,
    display4,
    display3,
    keyOverlay
};

// A rectangle of the skin's design canvas in screen pixels at the given (or the current)
// skin scale, rounded by edges, so parts that touch on the canvas touch on the screen.
QRect scaledDesignRect(const QRectF &designRect, const SkinScale &scale);
QRect scaledDesignRect(const QRectF &designRect);

// The content of the primary area: the wallpaper at the bottom and, over it, clipped to
// the wallpaper's area, the skin's parts in their places. A skin without a wallpaper file
// shows its parts on the page's black; while the wallpaper is not active it shows nothing
// at all, parts included. Destroying it releases the wallpaper.
class MainLayer : public QWidget
{
    Q_OBJECT
public:
    explicit MainLayer(QWidget *parent = nullptr);
    ~MainLayer() override;

    // Puts a part in its place. With a design rectangle the part is kept at that
    // rectangle times the skin scale; without one it fills the layer.
    void place(
        MainLayerPlace where, QWidget *part, std::optional<QRectF> designRect = std::nullopt);
    WallpaperLayer *wallpaper() const { return m_wallpaper; }
    QWidget *parts() const { return m_parts; }
    std::vector<QWidget *> partsAt(MainLayerPlace where) const;
    IconDeck *iconDeck() const { return m_iconDeck; }
    CardDeck *cardDeck() const { return m_cardDeck; }
    KeyOverlay *keyOverlay() const { return m_keyOverlay; }
    // Whether the layer shows anything: an active wallpaper with an area.
    bool built() const { return m_built; }
    // The wallpaper's area within the layer (the area the parts are clipped to).
    QRectF wallpaperRect() const { return m_wallpaperRect; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placed
    {
        MainLayerPlace where;
        QPointer<QWidget> part;
        std::optional<QRectF> designRect;
    };
    void build();
    void layoutParts();
    void restack();

    QPointer<WallpaperLayer> m_wallpaper;
    QWidget *m_parts = nullptr;
    std::vector<Placed> m_placed;
    IconDeck *m_iconDeck = nullptr;
    CardDeck *m_cardDeck = nullptr;
    KeyOverlay *m_keyOverlay = nullptr;
    MultiNotifierBuilder *m_builder = nullptr;
    Subscription m_scaleListener;
    QRectF m_wallpaperRect;
    bool m_built = false;
};
