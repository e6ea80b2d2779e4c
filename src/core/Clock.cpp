#include "core/Clock.h"

#include <ctime>

namespace Clock {
namespace {
Source &clockSource()
{
    static Source source;
    return source;
}
}  // namespace

TimePoint now()
{
    const Source &source = clockSource();
    return source ? source() : std::chrono::system_clock::now();
}

void setSource(Source source)
{
    clockSource() = std::move(source);
}

QString formatLocalTimestamp(TimePoint time)
{
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    auto secs = duration_cast<seconds>(sinceEpoch);
    auto micros = duration_cast<microseconds>(sinceEpoch - secs).count();
    if (micros < 0) {
        micros += 1000000;
        secs -= seconds(1);
    }
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm local {};
    localtime_r(&t, &local);
    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec, static_cast<int>(micros / 1000));
    if (micros % 1000 != 0) {
        text += QString::asprintf("%03d", static_cast<int>(micros % 1000));
    }
    return text;
}

QString nowText()
{
    return formatLocalTimestamp(now());
}

}  // namespace Clock

void Stopwatch::start()
{
    if (!m_running) {
        m_startedAt = SteadyClock::now();
        m_running = true;
    }
}

void Stopwatch::stop()
{
    if (m_running) {
        m_accumulated += std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now()
                                                                               - m_startedAt);
        m_running = false;
    }
}

std::chrono::microseconds Stopwatch::elapsed() const
{
    auto total = m_accumulated;
    if (m_running) {
        total += std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - m_startedAt);
    }
    return total;
}

void Stopwatch::reset()
{
    m_running = false;
    m_accumulated = std::chrono::microseconds(0);
}

Stopwatch &startupStopwatch()
{
    static Stopwatch stopwatch;
    return stopwatch;
}

QString formatElapsed(std::chrono::microseconds elapsed)
{
    long long us = elapsed.count();
    if (us < 0) {
        us = 0;
    }
    const long long hours = us / 3600000000LL;
    const long long minutes = (us / 60000000LL) % 60;
    const long long seconds = (us / 1000000LL) % 60;
    const long long micros = us % 1000000LL;
    return QString::asprintf("%lld:%02lld:%02lld.%06lld", hours, minutes, seconds, micros);
}
