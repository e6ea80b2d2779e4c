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
void setSource(Source source); // an empty source restores the system clock

// Local date and time as yyyy-MM-dd HH:mm:ss.fff, followed by three more digits of
// microseconds when the microsecond part is not zero.
QString formatLocalTimestamp(TimePoint time);
QString nowText();

} // namespace Clock

// A stopwatch of microsecond resolution.
class Stopwatch
{
public:
    void start();
    void stop();
    std::chrono::microseconds elapsed() const;
    bool isRunning() const { return m_running; }
    void reset();

private:
    using SteadyClock = std::chrono::steady_clock;
    bool m_running = false;
    SteadyClock::time_point m_startedAt {};
    std::chrono::microseconds m_accumulated { 0 };
};

// The process's start-up stopwatch: the start-up sequence starts it as its first action and
// stops it after its last step; the steps log their times against it.
Stopwatch &startupStopwatch();

// hours (as many digits as needed), ":", minutes, ":", seconds, ".", six digits of
// microseconds: four and a half seconds read 0:00:04.500000.
QString formatElapsed(std::chrono::microseconds elapsed);
