#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Subscription.h"
#include "screen/OpacityFade.h"
#include "skins/SkinModels.h"

class IconView;

// The icon deck: the skin's icons on the wallpaper, under the title strips and the
// displays. It covers the area its host gives it and draws, from the main layer's
// origin, a box as wide as the wallpaper area and as high less the title bar, filled with
// iconDeckColour and faded to iconDeckOpacity, holding one IconView per skin icon (later
// icons above earlier ones). It draws nothing before initIconDeck has enabled it, while
// a screen saver shows, or once it is being cleaned up. After the main screen is ready
// it loads every icon's picture, and again whenever iconListChangeNotifier changes. It
// cleans up when it is destroyed.
class IconDeck : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 1200;

    explicit IconDeck(QWidget *parent = nullptr);
    ~IconDeck() override;

    bool showing() const { return m_showing; }
    // The deck's box within the deck widget.
    QRect deckRect() const;
    std::vector<IconView *> iconViews() const;
    IconView *iconView(int number) const;
    double paintedOpacity() const { return m_fade.value(); }
    // Whether the start-up has loaded the pictures and follows the icon list.
    bool ready() const { return m_ready; }
    // How many loads of the pictures have completed.
    int loadsCompleted() const { return m_loadsCompleted; }
    bool isPrecached(const QString &path) const { return m_precached.contains(path); }

    // The decoded picture an image path names: the blank image for the blank path, a
    // missing file or a picture that cannot be decoded; none for the empty path.
    const QImage *iconImage(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> startUp(QPointer<IconDeck> deck);
    static QCoro::Task<> loadIconImages(QPointer<IconDeck> deck);
    void iconListChanged();
    void rebuild();
    void syncViews();
    void dropViews();
    void cleanUp();
    const QImage &blankImage();

    QWidget *m_surface = nullptr;
    std::vector<QPointer<IconView>> m_views;
    QList<SkinIcon> m_builtFrom; // the records the views were made from
    Subscriptions m_subscriptions;
    Subscription m_listListener;
    bool m_cleanedUp = false;
    bool m_showing = false;
    bool m_ready = false;
    int m_loadGeneration = 0;
    int m_loadsCompleted = 0;
    OpacityFade m_fade;
    std::map<QString, QImage> m_precached;
    QImage m_blank;
    bool m_blankDecoded = false;
};
