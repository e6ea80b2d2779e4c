/*
 * Creates each display's look on first request and returns the same object from then on, so the
 * setter, the header's shortcuts and the reset all work on shared state.
 */
#include "models/DisplayLooks.h"

#include <array>
#include <cmath>
#include <memory>

namespace {

QColor startBackground(int display) { return display == 1 ? QColor(0, 0, 0) : QColor(0, 0, 0, 0); }

std::array<std::unique_ptr<TextDisplayLook>, 4> &looks()
{
    static std::array<std::unique_ptr<TextDisplayLook>, 4> all;
    return all;
}

} // namespace

TextDisplayLook &textDisplayLook(int display)
{
    // Clamped as well as shifted, so index + 1 below is a valid display number even when the
    // argument was not.
    const int index = qBound(1, display, 4) - 1;
    std::unique_ptr<TextDisplayLook> &look = looks()[static_cast<size_t>(index)];
    if (!look) {
        look = std::make_unique<TextDisplayLook>(startBackground(index + 1));
    }
    return *look;
}

void setQueueDisplayEnabled(bool enabled) { queueDisplay().enabled.set(enabled); }

double clampedOpacity(double opacity)
{
    // Infinity also ends here and gives 0, not 1.
    if (!std::isfinite(opacity)) {
        return 0.0;
    }
    return qBound(0.0, opacity, 1.0);
}

void resetDisplayLooksForTesting()
{
    for (int display = 1; display <= 4; ++display) {
        TextDisplayLook &look = textDisplayLook(display);
        // These values repeat the initialisers in TextDisplayLook, so the two must be changed
        // together.
        look.position.reset(QPointF());
        look.size.reset(QSizeF(1, 1));
        look.enabled.reset(false);
        look.backColor.reset(startBackground(display));
        look.opacity.reset(1.0);
        look.fontColor.reset(QColor(0x00, 0xBC, 0xD4));
    }
}
