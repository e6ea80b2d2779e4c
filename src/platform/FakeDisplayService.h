#pragma once

#include "platform/DisplayService.h"

// A display service for tests: displays and failures are set by the test.
class FakeDisplayService : public DisplayService
{
public:
    QList<DisplayInfo> displays;
    std::optional<DisplayInfo> primary;
    QString allDisplaysError; // non-empty: allDisplays fails with it
    QString primaryError; // non-empty: primaryDisplay fails with it
    int allDisplaysCalls = 0;
    int primaryCalls = 0;

    PlatformResult<QList<DisplayInfo>> allDisplays() override
    {
        ++allDisplaysCalls;
        if (!allDisplaysError.isEmpty()) {
            return PlatformResult<QList<DisplayInfo>>::failure(allDisplaysError);
        }
        return PlatformResult<QList<DisplayInfo>>::success(displays);
    }
    PlatformResult<std::optional<DisplayInfo>> primaryDisplay() override
    {
        ++primaryCalls;
        if (!primaryError.isEmpty()) {
            return PlatformResult<std::optional<DisplayInfo>>::failure(primaryError);
        }
        return PlatformResult<std::optional<DisplayInfo>>::success(primary);
    }
};

// A display at x, y with the given size, its visible area the whole display.
inline DisplayInfo makeDisplay(const QString &id, const QString &name, QRectF rect)
{
    DisplayInfo d;
    d.id = id;
    d.name = name;
    d.size = rect.size();
    d.visiblePosition = rect.topLeft();
    d.visibleSize = rect.size();
    d.scaleFactor = 1.0;
    d.connector = id;
    return d;
}
