/*
 * Turns Qt's screens into display descriptions and keeps them between calls. Both queries first
 * run follow(), which compares Qt's current list with the last snapshot and, on a difference,
 * rebuilds the sorted screens and their descriptions together. The two lists therefore share their
 * indexes, which is how the primary screen is matched to its description.
 */
#include "platform/QtDisplayService.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

namespace {

// The fallback for a nameless output counts from 0 ("screen0" first), while the display names
// count from 1.
QString screenId(QScreen *screen, int index)
{
    const QString name = screen->name();
    return name.isEmpty() ? QStringLiteral("screen%1").arg(index) : name;
}

QList<DisplayInfo> describeScreens(const QList<QScreen *> &screens)
{
    QList<DisplayInfo> displays;
    QStringList seenIds;
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens[i];
        DisplayInfo d;
        d.id = screenId(screen, i);
        // Two outputs may share a name; the id must still tell them apart.
        if (seenIds.contains(d.id)) {
            // The suffix counts from 1: two outputs named "HDMI" at positions 0 and 1 become
            // "HDMI" and "HDMI#2".
            d.id += QStringLiteral("#%1").arg(i + 1);
        }
        seenIds << d.id;
        d.name = QStringLiteral("DISPLAY%1").arg(i + 1);
        d.size = screen->geometry().size().toSizeF();
        d.visiblePosition = screen->availableGeometry().topLeft().toPointF();
        d.visibleSize = screen->availableGeometry().size().toSizeF();
        d.scaleFactor = screen->devicePixelRatio();
        d.connector = screen->name();
        displays << d;
    }
    return displays;
}

} // namespace

QList<QScreen *> screensInDisplayOrder()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    // Corners (1920,0), (0,1080), (0,0) sort to (0,0), (0,1080), (1920,0). The sort is stable, so
    // mirrored screens with the same corner keep Qt's order and their numbers.
    std::stable_sort(screens.begin(), screens.end(), [](QScreen *a, QScreen *b) {
        const QPoint pa = a->geometry().topLeft();
        const QPoint pb = b->geometry().topLeft();
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    return screens;
}

QtDisplayService::ScreenState QtDisplayService::stateOf(QScreen *screen)
{
    return { screen, screen->name(), screen->geometry(), screen->availableGeometry(),
        screen->devicePixelRatio() };
}

// Compares in Qt's order, so a mere reordering of the list also counts as a change.
bool QtDisplayService::screensUnchanged(const QList<QScreen *> &screens) const
{
    if (screens.size() != m_seen.size()) {
        return false;
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (!(stateOf(screens[i]) == m_seen[i])) {
            return false;
        }
    }
    return true;
}

void QtDisplayService::describeAgain(const QList<QScreen *> &screens)
{
    m_seen.clear();
    for (QScreen *screen : screens) {
        m_seen << stateOf(screen);
    }
    m_ordered = screensInDisplayOrder();
    m_displays = describeScreens(m_ordered);
}

void QtDisplayService::follow()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screensUnchanged(screens)) {
        describeAgain(screens);
    }
}

PlatformResult<QList<DisplayInfo>> QtDisplayService::allDisplays()
{
    if (!qGuiApp) {
        return PlatformResult<QList<DisplayInfo>>::failure(QStringLiteral("no GUI application"));
    }
    follow();
    return PlatformResult<QList<DisplayInfo>>::success(m_displays);
}

PlatformResult<std::optional<DisplayInfo>> QtDisplayService::primaryDisplay()
{
    using Result = PlatformResult<std::optional<DisplayInfo>>;
    if (!qGuiApp) {
        return Result::failure(QStringLiteral("no GUI application"));
    }
    follow();
    // Without a primary screen the lookup gives -1, and the answer is a success without a display,
    // not a failure.
    const qsizetype index = m_ordered.indexOf(QGuiApplication::primaryScreen());
    if (index < 0) {
        return Result::success(std::nullopt);
    }
    return Result::success(m_displays.at(index));
}
