#pragma once

#include <QRect>

#include "platform/DisplayService.h"

class QScreen;

// The display service over the screens Qt knows. Displays are named "DISPLAY1",
// "DISPLAY2", ... by position (left to right, then top to bottom), so a display number
// in the settings means the same monitor from run to run; the id is the output's name.
//
// The display watcher asks several times a frame, all day; the screens rarely change. The
// descriptions are therefore kept and built again only when something they are made of
// (a screen, its name, geometry, available geometry or pixel ratio) differs from the last
// call, so an unchanged desktop costs a few comparisons instead of new texts and lists.
class QtDisplayService : public DisplayService
{
public:
    PlatformResult<QList<DisplayInfo>> allDisplays() override;
    PlatformResult<std::optional<DisplayInfo>> primaryDisplay() override;

private:
    struct ScreenState
    {
        QScreen *screen = nullptr;
        QString name;
        QRect geometry;
        QRect available;
        qreal ratio = 0;

        bool operator==(const ScreenState &) const = default;
    };
    static ScreenState stateOf(QScreen *screen);
    bool screensUnchanged(const QList<QScreen *> &screens) const;
    void describeAgain(const QList<QScreen *> &screens);
    void follow();

    QList<ScreenState> m_seen; // in Qt's order, as last described
    QList<QScreen *> m_ordered; // the same screens in display order
    QList<DisplayInfo> m_displays; // their descriptions, in display order
};

// The screens in display order (the order of the numbers in the names).
QList<QScreen *> screensInDisplayOrder();
