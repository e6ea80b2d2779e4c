/*
 * Builds, paints and removes the pop-up menu. showOptionsMenu() closes the menu that is up and
 * creates an OptionsMenuLayer, which makes the OptionsMenu as its child, sizes it from the
 * computed geometry and watches the application's mouse events. An entry's click, a tap outside
 * and a replacement all come to OptionsMenu::close(), which takes the layer away and runs the
 * close callback. g_openEntry names the layer that is up, and g_closing bars a new menu while an
 * old one is being replaced.
 */
#include "screen/OptionsMenu.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "core/Async.h"
#include "core/Log.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "models/ShutdownRequests.h"
#include "platform/WindowService.h"
#include "screen/ExitQuestion.h"
#include "screen/FocusAnimation.h"
#include "screen/FocusBorderPainters.h"
#include "screen/TapGesture.h"
#include "settings/SaverSettings.h"

namespace {

const QColor borderColour(0xFF, 0x52, 0x52); // red accent A200
const QColor titleColour(0x1B, 0x5E, 0x20); // green 900
const QColor dividerColour(0x44, 0x8A, 0xFF); // blue accent A200
// The light theme's raised card and its text: the title's dark green needs a light card.
const QColor cardColour(0xF7, 0xF2, 0xFA);
const QColor textColour(0x1C, 0x1B, 0x1F);
constexpr double cardRadius = 16.0;
constexpr double dividerThickness = 2.0;
constexpr double titleLineFactor = 1.25;
// One frame, so that the toggle runs after the screen without the menu has been drawn.
constexpr int frameMs = 16;

QString toggleFullscreenLabel() { return QStringLiteral("Toggle Fullscreen"); }
QString exitLabel() { return QStringLiteral("Exit"); }

bool multiScreenActive()
{
    // Existence is asked first; without a watcher the menu is built as for one monitor.
    return displayWatcherExists() && displayWatcher().isMultiScreenActive();
}

// A point is 1/72 inch, so 15 pixels at 96 dpi become 11.25 points.
QFont fontOfPixels(double pixels, double dpi, int weight)
{
    QFont font = QApplication::font();
    // Qt takes whole pixel sizes only; a point size keeps the fraction.
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The layer of one open menu over the page: it covers the menu's area and takes input
// only on the box; a tap anywhere else on the window closes the menu and still reaches
// what it was meant for.
class OptionsMenuLayer : public QWidget
{
public:
    OptionsMenuLayer(QWidget *context, QPointF position);
    ~OptionsMenuLayer() override;

    OptionsMenu *menu() const { return m_menu; }
    // Off the screen at once, destroyed on the next turn (an entry's own click may be
    // what removes it).
    void remove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OptionsMenu *m_menu = nullptr;
    // Set by a left press outside the menu. A release without it is ignored, so letting go of a
    // press that began before the menu opened leaves the menu up.
    bool m_pressOutside = false;
    bool m_removed = false;
};

// A guarded pointer: it turns null by itself when the page is destroyed together with the layer.
QPointer<OptionsMenuLayer> g_openEntry;
bool g_closing = false;

OptionsMenuLayer::OptionsMenuLayer(QWidget *context, QPointF position)
    : QWidget(context)
{
    setObjectName(QStringLiteral("optionsMenuLayer"));
    const QRectF area = primaryArea.value();
    const bool bounded = !area.isNull() && !area.isEmpty();
    std::optional<QRectF> bounds;
    if (bounded) {
        bounds = area;
        setGeometry(area.toRect());
    } else {
        setGeometry(context->rect());
    }
    QPointer<OptionsMenuLayer> self(this);
    m_menu = new OptionsMenu(
        position, bounds,
        [self] {
            // A layer that has already been replaced finds another value here and must leave it
            // alone.
            if (g_openEntry == self) {
                g_openEntry = nullptr;
            }
        },
        this);
    // The box is relative to the area, as is the layer, so it serves as child geometry unchanged.
    // Rounding outward keeps fractional edges, such as a height of 360.4, from being cut off.
    m_menu->setGeometry(m_menu->layoutGeometry().box.toAlignedRect());
    // Outside the mask the layer is no mouse target, so clicks there go to the page below.
    setMask(QRegion(m_menu->geometry()));
    // Presses outside the mask are delivered to other widgets, so only a filter on the application
    // sees them.
    qApp->installEventFilter(this);
}

OptionsMenuLayer::~OptionsMenuLayer() { qApp->removeEventFilter(this); }

void OptionsMenuLayer::remove()
{
    if (m_removed) {
        return;
    }
    m_removed = true;
    // Taken off at once, not at the deferred deletion, so that no further tap is handled for a
    // menu that is gone.
    qApp->removeEventFilter(this);
    hide();
    deleteLater();
}

bool OptionsMenuLayer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // Mouse events also pass the filter on their way to the native window object, which is no
    // widget and is skipped. Widgets of other windows and those inside the layer do not count as
    // outside.
    if (!widget || widget->window() != window() || widget == this || isAncestorOf(widget)) {
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        m_pressOutside = true;
    } else if (m_pressOutside) {
        // An event ignored by a widget is offered to its parent and passes the filter again;
        // clearing the flag makes one tap schedule one close.
        m_pressOutside = false;
        // After the release has reached its widget.
        QPointer<OptionsMenu> menu(m_menu);
        // The menu may be closed another way before the timer fires, hence the guarded pointer.
        // With the layer as context, the call is dropped if the layer is destroyed first.
        QTimer::singleShot(0, this, [menu] {
            if (menu) {
                closeOptionsMenu(menu);
            }
        });
    }
    // The event is never consumed, so it carries on to its widget.
    return false;
}

} // namespace

QRectF OptionsMenuGeometry::entry(int index) const
{
    return QRectF(card.left(), divider.bottom() + index * entryHeight, card.width(), entryHeight);
}

OptionsMenuGeometry optionsMenuGeometry(QSizeF area, QPointF anchor)
{
    OptionsMenuGeometry g;
    // In an area of 1920 x 1080 the menu is 480 x 356.4 and the box 484 x 360.4; in one of 600 x
    // 400 both sides take the minimum of 200.
    const double menuWidth = std::max(0.25 * area.width(), 200.0);
    const double menuHeight = std::max(0.33 * area.height(), 200.0);
    g.menuSize = QSizeF(menuWidth, menuHeight);
    const double boxWidth = menuWidth + OptionsMenuGeometry::borderWidth;
    const double boxHeight = menuHeight + OptionsMenuGeometry::borderWidth;
    // The upper end never falls below the lower: an area smaller than the box puts the
    // box at its top-left corner.
    const auto clampTo
        = [](double value, double high) { return std::max(0.0, std::min(value, high)); };
    // With the 484 wide box in a 1920 wide area, an anchor at x 1800 is moved back to 1436, and
    // one at x -10 to 0.
    g.box = QRectF(clampTo(anchor.x(), area.width() - boxWidth),
        clampTo(anchor.y(), area.height() - boxHeight), boxWidth, boxHeight);
    g.titleFontSize = menuHeight / 20.0;
    g.entryFontSize = menuHeight / 30.0;
    const double margin = OptionsMenuGeometry::cardMargin;
    g.card = QRectF(margin, margin, boxWidth - 2 * margin, boxHeight - 2 * margin);
    const double pad = OptionsMenuGeometry::titlePadding;
    g.title = QRectF(g.card.left() + pad, g.card.top() + pad, g.card.width() - 2 * pad,
        g.titleFontSize * titleLineFactor);
    // At the minimum height of 200 the title ends at 22.5 and the divider band runs from 30.5 to
    // 40.5. Two rows of 56 then end at 152.5, above the card's lower edge at 202; further entries
    // need this sum checked again.
    g.divider = QRectF(g.card.left(), g.title.bottom() + pad, g.card.width(), menuHeight / 20.0);
    return g;
}

OptionsMenu::OptionsMenu(
    QPointF position, std::optional<QRectF> bounds, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_position(position)
    , m_bounds(bounds)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("optionsMenu"));
    // Paired with the release in close(), where m_closed makes sure that it happens once.
    holdScreenSaver(SaverBlocker::optionsMenu);
    m_dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    QSizeF area;
    QPointF anchor = position;
    if (bounds) {
        area = bounds->size();
        // The position is in window coordinates while the geometry is relative to the area: x 2000
        // in an area starting at 1920 becomes 80.
        anchor -= bounds->topLeft();
    } else {
        const QWidget *top = parent ? parent->window() : this;
        area = top->size();
    }
    m_geometry = optionsMenuGeometry(area, anchor);

    m_animation = new FocusAnimation(borderPeriodMs, this);
    connect(m_animation, &FocusAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_animation->run(FocusAnimation::Mode::forward);
    m_animation->setShown(true);

    // Decided once, at construction; a monitor added while the menu is open does not change its
    // entries.
    if (!multiScreenActive()) {
        addEntry(toggleFullscreenLabel(), &OptionsMenu::toggleFullscreenEntry);
    }
    addEntry(exitLabel(), &OptionsMenu::exitEntry);
}

// A menu destroyed without being closed, for instance along with its page, still releases the
// screen saver and tells its callback.
OptionsMenu::~OptionsMenu() { close(); }

void OptionsMenu::addEntry(const QString &label, void (OptionsMenu::*action)())
{
    auto *row = new QPushButton(label, this);
    row->setObjectName(QStringLiteral("optionsMenuEntry"));
    row->setFlat(true);
    row->setFocusPolicy(Qt::NoFocus);
    row->setCursor(Qt::PointingHandCursor);
    row->setFont(fontOfPixels(m_geometry.entryFontSize, m_dpi, QFont::Normal));
    row->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding-left: %1px; border: none;"
                       " background: transparent; color: %2; }"
                       " QPushButton:hover { background: rgba(0, 0, 0, 20); }"
                       " QPushButton:pressed { background: rgba(0, 0, 0, 31); }")
            .arg(int(OptionsMenuGeometry::entryPadding))
            .arg(textColour.name()));
    // The count before appending is the new row's index, so rows stack in the order they are
    // added.
    row->setGeometry(m_geometry.entry(int(m_entries.size())).toAlignedRect());
    connect(row, &QPushButton::clicked, this, action);
    TapGesture::clickOnTapOnly(row);
    m_entries.append(row);
}

QStringList OptionsMenu::entryLabels() const
{
    QStringList labels;
    for (const QPushButton *row : m_entries) {
        labels << row->text();
    }
    return labels;
}

QPushButton *OptionsMenu::entry(const QString &label) const
{
    for (QPushButton *row : m_entries) {
        if (row->text() == label) {
            return row;
        }
    }
    // Null when the label is not offered, as for the full-screen toggle on two monitors.
    return nullptr;
}

double OptionsMenu::titleFontPixels() const
{
    return fontOfPixels(m_geometry.titleFontSize, m_dpi, QFont::Bold).pointSizeF() * m_dpi / 72.0;
}

double OptionsMenu::entryFontPixels() const
{
    return m_entries.isEmpty() ? 0.0 : m_entries.first()->font().pointSizeF() * m_dpi / 72.0;
}

void OptionsMenu::close()
{
    if (m_closed) {
        return;
    }
    // Set before anything else runs, so that a callback or the later destructor calling close()
    // again finds nothing to do.
    m_closed = true;
    m_animation->setShown(false);
    releaseScreenSaver(SaverBlocker::optionsMenu);
    // When the layer itself is being destroyed, it is a plain QWidget by the time its children go.
    // The cast then gives null and remove() is not called on it.
    if (auto *layer = dynamic_cast<OptionsMenuLayer *>(parentWidget())) {
        layer->remove();
    }
    if (m_onClose) {
        m_onClose();
    }
}

void OptionsMenu::toggleFullscreenEntry()
{
    closeOptionsMenu(this);
    startDetached(
        []() -> QCoro::Task<> {
            auto frame = delayMs(frameMs);
            co_await frame;
            // Looked up after the wait, as the window may have gone or been hidden meanwhile. The
            // log line is written either way and tells the state at that time.
            if (WindowService *window = windowService(); window && window->isVisible()) {
                auto toggle = toggleFullscreen();
                co_await toggle;
            }
            logAtLevel(QStringLiteral("[Options Menu]: ")
                    + (isFullscreen.value() ? QStringLiteral("Toggled fullscreen mode. (ON)")
                                            : QStringLiteral("Toggled fullscreen mode. (OFF)"))
                    + QStringLiteral("."),
                2);
        }(),
        QStringLiteral("The full-screen toggle"));
}

void OptionsMenu::exitEntry()
{
    // The question belongs to the window, since the menu is about to be deleted.
    QWidget *root = window();
    closeOptionsMenu(this);
    showExitConfirmation(root);
}

void OptionsMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OptionsMenuGeometry &g = m_geometry;
    MarchingAntsBorderPainter(
        OptionsMenuGeometry::borderWidth, 200.0 * m_animation->value(), borderColour, 2.0, 4.0)
        .paint(painter, g.box.size());

    // A raised card: a soft shadow under it.
    painter.setPen(Qt::NoPen);
    // Three faint layers, the widest and lowest first: step 3 lies 1.5 lower and reaches 0.9
    // further out on each side. Where they overlap, near the card, the shadow is darkest.
    for (int step = 3; step >= 1; --step) {
        QPainterPath shadow;
        shadow.addRoundedRect(
            g.card.translated(0, step * 0.5).adjusted(-step * 0.3, 0, step * 0.3, 0), cardRadius,
            cardRadius);
        painter.fillPath(shadow, QColor(0, 0, 0, 18));
    }
    QPainterPath card;
    card.addRoundedRect(g.card, cardRadius, cardRadius);
    painter.fillPath(card, cardColour);

    painter.setPen(titleColour);
    painter.setFont(fontOfPixels(g.titleFontSize, m_dpi, QFont::Bold));
    painter.drawText(g.title, Qt::AlignCenter, QStringLiteral("Options Menu"));

    QPen line(dividerColour, dividerThickness);
    line.setCapStyle(Qt::FlatCap);
    painter.setPen(line);
    const double y = g.divider.center().y();
    painter.drawLine(QPointF(g.divider.left(), y), QPointF(g.divider.right(), y));
}

QWidget *openOptionsMenuEntry() { return g_openEntry.data(); }

OptionsMenu *openOptionsMenu() { return g_openEntry ? g_openEntry->menu() : nullptr; }

bool optionsMenuClosing() { return g_closing; }

void showOptionsMenu(QWidget *context, QPointF position)
{
    // A request made from the old menu's close callback is dropped, so a replacement cannot nest.
    if (g_closing) {
        return;
    }
    if (g_openEntry) {
        g_closing = true;
        OptionsMenuLayer *previous = g_openEntry;
        // Cleared before close(), so code run by the closing already finds no open menu.
        g_openEntry = nullptr;
        previous->menu()->close();
        g_closing = false;
    }
    // Checked only after the old menu has gone: a null context closes the open menu and opens
    // none.
    if (!context) {
        return;
    }
    auto *layer = new OptionsMenuLayer(context, position);
    g_openEntry = layer;
    layer->show();
    layer->raise();
}

void closeOptionsMenu(OptionsMenu *menu)
{
    if (menu) {
        menu->close();
    }
}
