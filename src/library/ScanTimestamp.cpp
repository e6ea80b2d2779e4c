#include "library/ScanTimestamp.h"

#include <optional>

namespace {
std::optional<Clock::TimePoint> taken;
}

Clock::TimePoint scanTimestamp()
{
    if (!taken) {
        taken = Clock::now();
    }
    return *taken;
}

QString scanTimestampText() { return Clock::formatLocalTimestamp(scanTimestamp()); }

void resetScanTimestampForTesting() { taken.reset(); }
