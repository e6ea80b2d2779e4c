/*
 * Supplies wall-clock time stamps and measures elapsed time, and turns both into text. Wall time
 * passes from a replaceable source through now to the formatter, while Stopwatch counts on the
 * steady clock, so a changed system time does not distort a measured span. A stopwatch sums its
 * start-stop stretches until it is reset.
 */
#include "core/Clock.h"

#include <ctime>

namespace Clock {
namespace {
    // The function-local static is built on first use, so a time stamp taken during static
    // initialisation finds it ready.
    Source &clockSource()
    {
        static Source source;
        return source;
    }
} // namespace

TimePoint now()
{
    const Source &source = clockSource();
    return source ? source() : std::chrono::system_clock::now();
}

void setSource(Source source) { clockSource() = std::move(source); }

QString formatLocalTimestamp(TimePoint time)
{
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    auto secs = duration_cast<seconds>(sinceEpoch);
    auto micros = duration_cast<microseconds>(sinceEpoch - secs).count();
    // duration_cast cuts toward zero, so a time before 1970 leaves a negative fraction: -0.25 s
    // gives second 0 and -250000, which becomes second -1 and 750000.
    if (micros < 0) {
        micros += 1000000;
        secs -= seconds(1);
    }
    // Every log entry takes a time stamp: the date and time of day are formatted once a
    // second (per thread), the fraction each time.
    struct SecondText
    {
        std::time_t second = 0;
        QString text; // "YYYY-MM-DD HH:MM:SS."
    };
    thread_local SecondText last;
    const std::time_t t = static_cast<std::time_t>(secs.count());
    // The empty check is needed because second starts at 0, which is itself a valid time.
    if (last.text.isEmpty() || last.second != t) {
        std::tm local {};
        localtime_r(&t, &local);
        last.text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.", local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        last.second = t;
    }
    const auto appendDigits = [](QString &to, int value) {
        to += QChar(u'0' + value / 100);
        to += QChar(u'0' + value / 10 % 10);
        to += QChar(u'0' + value % 10);
    };
    QString text;
    text.reserve(last.text.size() + 6);
    text += last.text;
    appendDigits(text, static_cast<int>(micros / 1000));
    // 45000 microseconds end the text in .045, and 45007 in .045007.
    if (micros % 1000 != 0) {
        appendDigits(text, static_cast<int>(micros % 1000));
    }
    return text;
}

QString nowText() { return formatLocalTimestamp(now()); }

} // namespace Clock

void Stopwatch::start()
{
    // A repeated start keeps the first starting point, so no running time is lost.
    if (!m_running) {
        m_startedAt = SteadyClock::now();
        m_running = true;
    }
}

void Stopwatch::stop()
{
    if (m_running) {
        m_accumulated += std::chrono::duration_cast<std::chrono::microseconds>(
            SteadyClock::now() - m_startedAt);
        m_running = false;
    }
}

std::chrono::microseconds Stopwatch::elapsed() const
{
    auto total = m_accumulated;
    // Adds the open stretch without closing it, so a reading does not disturb the count.
    if (m_running) {
        total += std::chrono::duration_cast<std::chrono::microseconds>(
            SteadyClock::now() - m_startedAt);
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
    // 3725000042 microseconds give 1 hour, 62 % 60 = 2 minutes, 5 seconds and 42 microseconds:
    // 1:02:05.000042.
    const long long hours = us / 3600000000LL;
    const long long minutes = (us / 60000000LL) % 60;
    const long long seconds = (us / 1000000LL) % 60;
    const long long micros = us % 1000000LL;
    return QString::asprintf("%lld:%02lld:%02lld.%06lld", hours, minutes, seconds, micros);
}
