#pragma once

#include "display/DisplayManager.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"

// What a one-monitor jukebox sees: one 1920 x 1080 display, primary, under a window of the
// same size; the fakes stand behind the monitor handling until setDisplayPlatform(nullptr,
// nullptr).
inline void useOneFakeDisplay(FakeDisplayService &displays, FakeWindowService &window)
{
    window.windowBounds = QRectF(0, 0, 1920, 1080);
    displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1920, 1080)) };
    displays.primary = displays.displays.first();
    setDisplayPlatform(&displays, &window);
}
