/*
 * Takes one moment on first request and gives every later caller that moment or its once-formatted
 * text.
 */
#include "library/ScanTimestamp.h"

#include <optional>

#include "core/StartValues.h"

namespace {
std::optional<Clock::TimePoint> taken;
QString takenText; // formatted once: every write of the scan stores it
}

Clock::TimePoint scanTimestamp()
{
    if (!taken) {
        taken = Clock::now();
    }
    return *taken;
}

QString scanTimestampText()
{
    if (!taken || takenText.isEmpty()) {
        takenText = Clock::formatLocalTimestamp(scanTimestamp());
    }
    return takenText;
}

namespace {

// Must follow both variables: initialised in file order, it receives them still empty.
const StartValues startValues { taken, takenText };

} // namespace

void resetScanTimestampForTesting() { startValues.restore(); }
