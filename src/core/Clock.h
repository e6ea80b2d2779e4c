#pragma once

#include <chrono>
#include <functional>

#include <QString>

// The program's wall clock. Time stamps need microseconds, which QDateTime does not
// carry, so they come from std::chrono. Tests replace the clock to get fixed times.
namespace Clock {

using TimePoint = std::chrono::system_clock::time_point;
using Source = std::function<TimePoint()>;

TimePoint now();
void setSource(Source source);  // an empty source restores the system clock

// Local date and time as yyyy-MM-dd HH:mm:ss.fff, followed by three more digits of
// microseconds when the microsecond part is not zero.
QString formatLocalTimestamp(TimePoint time);
QString nowText();

}  // namespace Clock
