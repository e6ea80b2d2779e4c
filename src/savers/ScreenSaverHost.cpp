#include "savers/ScreenSaverHost.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <QTimer>
#include <QWheelEvent>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "savers/ComposedPaint.h"
#include "savers/CoverArtOverlay.h"
#include "savers/SaverCatalogue.h"
#include "savers/SaverRandom.h"
#include "savers/SaverWidget.h"
#include "savers/SongInfoOverlay.h"
#include "savers/SystemScreenSaver.h"
#include "screen/FirstFrame.h"
#include "screen/KeyHandling.h"
#include "settings/SaverSettings.h"

QString activeScreenSaverName;

namespace {

const QString hostTag = QStringLiteral("[SCREENSAVE]: 🌙");

} // namespace

ScreenSaverHost::KeyHandler &ScreenSaverHost::keyHandler()
{
    static KeyHandler handler = &ScreenSaverHost::runBoundKey;
    return handler;
}

QCoro::Task<std::optional<QString>> ScreenSaverHost::runBoundKey(SaverKeyPress press)
{
    auto handled = handleKeyEvent(std::move(press));
    co_return co_await handled;
}

ScreenSaverHost::ScreenSaverHost(std::function<void()> onStop, QWidget *parent)
    : QWidget(parent)
    , m_onStop(std::move(onStop))
{
    setObjectName(QStringLiteral("screenSaverHost"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    // Qt may report a move when the host appears under a still pointer: only a real change
    // of the pointer's place ends the run.
    m_lastPointer = QPointF(QCursor::pos());
    prepareScreenSaver();
    // A saver that paints opaquely covers the host, which then never paints itself: the
    // run starts after whichever of the two paints first.
    const auto start = [this] {
        if (!m_started) {
            m_started = true;
            startScreenSaverHost();
        }
    };
    afterFirstFrame(this, start);
    if (m_saverLayer) {
        afterFirstFrame(m_saverLayer, start);
    }

    m_listeners.follow(primaryArea, [this] { buildScreenSaverHost(); });
    m_listeners.follow(screenSaverActive, [this] { buildScreenSaverHost(); });
    m_listeners.follow(screenSaverReady, [this] { buildScreenSaverHost(); });
    // Built when it shows; placed at once.
    buildScreenSaverHost();
    requestScreenSaverFocus();
}

void ScreenSaverHost::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    coverOnlyTheArea();
}

void ScreenSaverHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    coverOnlyTheArea();
}

void ScreenSaverHost::coverOnlyTheArea()
{
    // The overlay that holds the host lies over the whole page; beyond the primary area
    // the page below it stays visible and keeps its pointer input, unless a full page is
    // open over the run.
    if (QWidget *overlay = parentWidget()) {
        QRegion covered(geometry());
        if (m_fullPage && m_fullPage->isVisible()) {
            covered += m_fullPage->geometry();
        }
        overlay->setMask(covered);
    }
    updateOpaqueness();
}

namespace {

// A page that covers its parent: it follows the parent's size.
class PageFollower : public QObject
{
public:
    explicit PageFollower(QWidget *page)
        : QObject(page)
        , m_page(page)
    {
        m_page->parentWidget()->installEventFilter(this);
        m_page->setGeometry(m_page->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_page->parentWidget()) {
            m_page->setGeometry(m_page->parentWidget()->rect());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_page;
};

void coverWhole(QWidget *page, QWidget *parent)
{
    page->setParent(parent, Qt::Widget);
    page->setAutoFillBackground(true);
    new PageFollower(page);
    page->show();
    page->raise();
    // The keys go to the page's first control, as they would in a window of its own.
    QWidget *first = page->nextInFocusChain();
    while (first != page && !((first->focusPolicy() & Qt::TabFocus) && first->isVisibleTo(page))) {
        first = first->nextInFocusChain();
    }
    first->setFocus(Qt::TabFocusReason);
}

} // namespace

void showPageOverSaver(QWidget *page, QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<ScreenSaverHost *>(w); host && host->parentWidget()) {
            host->showFullPage(page);
            return;
        }
    }
    coverWhole(page, from->window());
}

void ScreenSaverHost::showFullPage(QWidget *page)
{
    m_fullPage = page;
    coverWhole(page, parentWidget());
    page->installEventFilter(this);
    connect(page, &QObject::destroyed, this, [this] {
        coverOnlyTheArea();
        requestScreenSaverFocus();
    });
    coverOnlyTheArea();
}

bool ScreenSaverHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_fullPage) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            coverOnlyTheArea();
            break;
        case QEvent::Hide:
            m_fullPage = nullptr;
            coverOnlyTheArea();
            requestScreenSaverFocus();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScreenSaverHost::updateOpaqueness()
{
    // Black over its whole area while it shows: nothing beneath it needs painting when a
    // saver or an overlay repaints. The overlay that holds it is opaque only where it is
    // masked to the host.
    setAttribute(Qt::WA_OpaquePaintEvent, m_showing);
    if (QWidget *overlay = parentWidget()) {
        overlay->setAttribute(
            Qt::WA_OpaquePaintEvent, m_showing && overlay->mask() == QRegion(geometry()));
    }
}

void ScreenSaverHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildScreenSaverHost();
}

ScreenSaverHost::~ScreenSaverHost()
{
    // The child layers (saver and overlays) go with the host and stop their own timers.
}

void ScreenSaverHost::prepareScreenSaver()
{
    m_area = primaryArea.value();
    const QSizeF areaSize(m_area.width(), m_area.height());

    if (showCoverArt) {
        m_coverArtLayer = new CoverArtOverlay(this);
        m_coverArtLayer->setGeometry(QRect(QPoint(0, 0), areaSize.toSize()));
    }
    if (showSongInfo) {
        m_songInfoLayer = new SongInfoOverlay(m_area, this);
        m_songInfoLayer->setGeometry(QRect(QPoint(0, 0), areaSize.toSize()));
    }

    QString name = screenSaver;
    if (name == QLatin1String("random")) {
        logAtLevel(hostTag + QStringLiteral(" Randomly selecting Screen saver."), 3);
        name = pickRandomScreenSaver();
    }
    logAtLevel(
        hostTag + QStringLiteral(" Preparing Screen saver:\t\"") + name + QStringLiteral("\"."), 3);
    activeScreenSaverName = name.toLower();

    if (activeScreenSaverName == QLatin1String("none")) {
        // Black, with the overlays only.
    } else if (activeScreenSaverName == QLatin1String("windows")) {
        runSystemScreenSaver();
    } else {
        const QString chosen = activeScreenSaverName;
        auto *widget = new SaverWidget(
            [chosen](SaverTimers &timers, SaverRandom &random) {
                return makeSaver(chosen, timers, random);
            },
            areaSize, this);
        if (widget->saver()) {
            widget->move(0, 0);
            widget->lower();
            // Qt delivers a move without a button only to widgets that track the mouse, and
            // stops at the first one under the pointer that does not: the saver and its
            // controls pass every move on to the host.
            widget->setMouseTracking(true);
            for (QWidget *control : widget->findChildren<QWidget *>()) {
                control->setMouseTracking(true);
            }
            if (m_songInfoLayer) {
                // The lines move every frame: on their own timer they would have the window
                // painted twice a frame, once for them and once for the saver.
                m_songInfoLayer->leaveFramesToSaver();
                widget->setFrameFollower([layer = QPointer<SongInfoOverlay>(m_songInfoLayer)] {
                    if (layer) {
                        layer->songInfoFrame();
                    }
                });
            }
            m_saverLayer = widget;
        } else {
            delete widget;
            logAtLevel(hostTag + QStringLiteral("⚠️ No (valid) Screen saver specified."), 2);
        }
    }

    logAtLevel(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 4);
    screenSaverReady = true;
}

QString ScreenSaverHost::pickRandomScreenSaver()
{
    QStringList candidates = screenSaverNames;
    candidates.removeAll(QStringLiteral("random"));
    if (candidates.isEmpty()) {
        return QString();
    }
    SaverRandom random;
    return candidates.at(random.nextInt(static_cast<int>(candidates.size())));
}

void ScreenSaverHost::releaseSaver()
{
    m_released = true;
    delete m_saverLayer;
    m_saverLayer = nullptr;
    delete m_coverArtLayer;
    m_coverArtLayer = nullptr;
    delete m_songInfoLayer;
    m_songInfoLayer = nullptr;
    buildScreenSaverHost();
}

bool ScreenSaverHost::onScreen() const { return isVisible(); }

void ScreenSaverHost::buildScreenSaverHost()
{
    const bool wasShowing = m_showing;
    m_showing = false;
    if (onScreen()) {
        if (screenSaverReady.value() && !screenSaverActive.value()) {
            // After a deactivation that left the overlay: nothing shows until it goes.
            logAtLevel(hostTag + QStringLiteral("⚠️ Screen saver already displaying."), 2);
        } else if (screenSaverReady.value()) {
            m_showing = true;
        }
    }
    const QRectF area = primaryArea.value();
    setGeometry(QRect(area.topLeft().toPoint(), QSizeF(area.width(), area.height()).toSize()));
    for (QWidget *layer : { m_saverLayer, static_cast<QWidget *>(m_coverArtLayer),
             static_cast<QWidget *>(m_songInfoLayer) }) {
        if (layer) {
            layer->setVisible(m_showing);
        }
    }
    updateOpaqueness();
    if (wasShowing != m_showing) {
        update();
    }
}

void ScreenSaverHost::paintEvent(QPaintEvent *event)
{
    if (m_showing) {
        // Beneath a saver that does not paint opaquely, each of dozens of small parts a frame
        // (the bubbles, tron's heads): written into the window's pixels a part at a time,
        // without the painter's clip of each part against all the others.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        paintComposedRects(painter, QSizeF(size()), m_blackScratch,
            [](const QRect &part, QImage &image, QPoint at) {
                fillOpaqueBlack(image, QRect(at, part.size()));
            });
    }
}

void ScreenSaverHost::startScreenSaverHost()
{
    logAtLevel(hostTag + QStringLiteral(" Starting Screen saver."), 3);
    logAtLevel(hostTag + QStringLiteral(" Bounds: ") + describeRect(primaryArea.value()), 5);
    if (onScreen() && !hasFocus() && !screenSaverDialogActive.value()) {
        setFocus(Qt::OtherFocusReason);
        logAtLevel(hostTag + QStringLiteral(" Initializing: Requesting keyboard focus."), 5);
    }
}

void ScreenSaverHost::requestScreenSaverFocus()
{
    if (m_focusRequestPending) {
        return;
    }
    m_focusRequestPending = true;
    QPointer<ScreenSaverHost> self(this);
    // After the next frame.
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        self->m_focusRequestPending = false;
        if (!self->hasFocus() && self->onScreen()) {
            logAtLevel(hostTag + QStringLiteral("⌨️ Requesting keyboard focus."), 5);
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

void ScreenSaverHost::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
        requestScreenSaverFocus();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

bool ScreenSaverHost::focusNextPrevChild(bool)
{
    // Tab is a key like any other here: the focus stays with the saver.
    return false;
}

void ScreenSaverHost::keyPressEvent(QKeyEvent *event)
{
    // Accepted, so nothing behind the saver hears the key.
    event->accept();
    SaverKeyPress press = keyPressOf(*event);
    startDetached(
        onScreenSaverKey(std::move(press)), QStringLiteral("The screen saver's key handler"));
}

void ScreenSaverHost::keyReleaseEvent(QKeyEvent *event) { event->accept(); }

QCoro::Task<> ScreenSaverHost::onScreenSaverKey(SaverKeyPress press)
{
    QPointer<ScreenSaverHost> self(this);
    // The handler (and whatever it holds) stays alive in this frame until it is done.
    const KeyHandler handler = keyHandler();
    if (!handler) {
        co_return;
    }
    auto handling = handler(std::move(press));
    const std::optional<QString> action = co_await handling;
    if (!self || !action || *action == QLatin1String("BTN_SCREENSHOT")) {
        co_return;
    }
    self->dismissScreenSaver();
}

void ScreenSaverHost::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pointer = event->globalPosition();
    // A finger is no mouse: Qt moves its pointer to where a touch lands before it presses,
    // and that press decides (on the saver it ends the run, on a control of the saver it
    // reaches the control).
    const bool touch = event->pointingDevice()
        && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
    if (event->buttons() != Qt::NoButton || pointer == m_lastPointer || touch) {
        m_lastPointer = pointer;
        return;
    }
    m_lastPointer = pointer;
    dismissScreenSaver();
}

void ScreenSaverHost::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    dismissScreenSaver();
}

void ScreenSaverHost::wheelEvent(QWheelEvent *event)
{
    event->accept();
    dismissScreenSaver();
}

void ScreenSaverHost::dismissScreenSaver()
{
    if (m_dismissPending) {
        return;
    }
    m_dismissPending = true;
    // Bound to the host: it does not fire once the host has gone.
    QTimer::singleShot(dismissGuardMs, this, [this] { m_dismissPending = false; });
    screenSaverReady = false;
    if (m_onStop) {
        // A copy: the stop may remove the host.
        const std::function<void()> stop = m_onStop;
        stop();
    }
}
