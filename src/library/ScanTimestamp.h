#pragma once

#include <QString>

#include "core/Clock.h"

// The date-time of the first library scan of the run: taken once, at its first use, and
// unchanged afterwards. Every track the scan touches carries its text as TrackLastUpdated.
Clock::TimePoint scanTimestamp();
// Its date-time text, the form stored in the database.
QString scanTimestampText();

void resetScanTimestampForTesting();
