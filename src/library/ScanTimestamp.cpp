#include "library/ScanTimestamp.h"

#include <optional>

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

void resetScanTimestampForTesting()
{
    taken.reset();
    takenText.clear();
}
