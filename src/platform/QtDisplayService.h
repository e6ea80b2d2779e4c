#pragma once

#include "platform/DisplayService.h"

class QScreen;

// The display service over the screens Qt knows. Displays are named "DISPLAY1",
// "DISPLAY2", ... by position (left to right, then top to bottom), so a display number
// in the settings means the same monitor from run to run; the id is the output's name.
class QtDisplayService : public DisplayService
{
public:
    PlatformResult<QList<DisplayInfo>> allDisplays() override;
    PlatformResult<std::optional<DisplayInfo>> primaryDisplay() override;
};

// The screens in display order (the order of the numbers in the names).
QList<QScreen *> screensInDisplayOrder();
