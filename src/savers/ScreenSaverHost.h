#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Subscription.h"
#include "screen/KeyNames.h"

class CoverArtOverlay;
class SaverWidget;
class SongInfoOverlay;

// The name of the saver the last run prepared, lower case ("" before the first run).
extern QString activeScreenSaverName;

// Shows page as a full page over the saver run that the widget from belongs to
// (ScreenSaverHost::showFullPage), or, outside a run, over the whole of from's window.
void showPageOverSaver(QWidget *page, QWidget *from);

// A key press as the saver host hands it to the key path (with the native key code, so
// a key is named by where it sits on the keyboard).
using SaverKeyPress = KeyPress;

// What a saver run shows over the primary display area: a black background, the chosen
// saver, then the optional cover-art and song-information overlays. The host is made when
// the saver overlay shows (it prepares its saver at once) and goes when the overlay is
// hidden. The first key with a bound action, mouse movement, a press or the wheel over the
// area ends the run through onStop; the bound action of the key runs as well (a screenshot
// key leaves the saver running). A press on a control of the saver (the lines saver's
// settings button) is the control's and leaves the run going. While the host shows it holds the
// keyboard focus, so the home page's own key handler hears nothing.
class ScreenSaverHost : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dismissGuardMs = 500;

    // The key path: runs the action bound to the key and gives back its name, or nothing
    // for a key without a name or a binding. Tests put a stub here.
    using KeyHandler = std::function<QCoro::Task<std::optional<QString>>(SaverKeyPress)>;
    static KeyHandler &keyHandler();
    static QCoro::Task<std::optional<QString>> runBoundKey(SaverKeyPress press);

    explicit ScreenSaverHost(std::function<void()> onStop, QWidget *parent = nullptr);
    ~ScreenSaverHost() override;

    // One entry of screenSaverNames other than "random", uniformly, from a fresh generator.
    static QString pickRandomScreenSaver();

    // Ends the run: the ready flag drops and onStop runs; further calls within 500 ms do
    // nothing.
    void dismissScreenSaver();
    bool dismissPending() const { return m_dismissPending; }

    // The area the saver was made for (primaryArea when the run was prepared).
    QRectF preparedArea() const { return m_area; }
    // The layers, bottom to top; null where the run has none.
    QWidget *saverLayer() const { return m_saverLayer; }
    CoverArtOverlay *coverArtLayer() const { return m_coverArtLayer; }
    SongInfoOverlay *songInfoLayer() const { return m_songInfoLayer; }
    // Whether the last build showed the saver (ready and active).
    bool showsSaver() const { return m_showing; }
    // Shows page as a full page over the run: over the whole of the overlay that holds the
    // host (the whole window), beneath the notifications, taking the keys; the host takes
    // them back when the page goes. The page's input leaves the run going.
    void showFullPage(QWidget *page);
    // The saver and the overlays go with their timers (the auto-cancel ended the showing);
    // the host stays for the input that ends its run.
    void releaseSaver();
    bool saverReleased() const { return m_released; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void prepareScreenSaver();
    void startScreenSaverHost();
    void buildScreenSaverHost();
    void requestScreenSaverFocus();
    QCoro::Task<> onScreenSaverKey(SaverKeyPress press);
    bool onScreen() const;
    void updateOpaqueness();
    void coverOnlyTheArea();

    std::function<void()> m_onStop;
    QRectF m_area;
    QWidget *m_saverLayer = nullptr;
    CoverArtOverlay *m_coverArtLayer = nullptr;
    SongInfoOverlay *m_songInfoLayer = nullptr;
    QPointer<QWidget> m_fullPage;
    QPointF m_lastPointer;
    bool m_dismissPending = false;
    bool m_showing = false;
    // Where the black is put together when the painter's pixels cannot be written directly.
    QImage m_blackScratch;
    bool m_focusRequestPending = false;
    bool m_released = false;
    bool m_started = false; // startScreenSaverHost has run
    Subscriptions m_listeners;
};
