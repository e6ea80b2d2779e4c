// What is heard between titles and around the pause key in the real program, each figure
// beside its reference in the same run. The jukebox (the executable copied into a fresh
// folder, the shipped jukebox.ini without its intro music) plays into a private
// PulseAudio server whose null sink is recorded, on a real X server, with real keys
// (xdotool); titles are tones of their own made at the start.
//
//   gap       the time between one title's last sound and the next title's first, titles
//             queued by their codes, on the track player (visualizer off) and on the audio
//             engine (visualizer on, as shipped); reference: paplay playing the same two
//             titles back to back. Goal: under 300 ms.
//   resume    from the press of the pause key to the title heard again, on both players;
//             reference: from the press to the title silent (the pause). Goal: under 150 ms.
//             Both include starting xdotool and reading the recording (the same for both).
//   dropouts  a title played by the audio engine (and by the track player) while a busy
//             loop runs on every core this process may run on: the silences inside it;
//             reference: paplay of the same title under the same load. Goal: none over 20 ms.
//   stall     the event loop's longest stall around a pause, a resume, and a pause pressed
//             250 ms after a resume, timed by _NET_WM_PING messages sent to the window every
//             5 ms (the toolkit answers them on its event loop); reference: the same while
//             nothing is pressed. Goal: under 50 ms.
//
// Medians and ranges of --rounds rounds (6) each.
//
//   scripts/with-two-monitors.sh --one-monitor build/bench/bench_between_songs
//       [gap|resume|dropouts|stall|all] [--rounds 6]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include "BuildPaths.h"
#include "JukeboxProcess.h"
#include "MediaFixtures.h"
#include "PrivateSoundServer.h"
#include "RecordedSound.h"
#include "TestSupport.h"
#include "XTools.h"

namespace {

// Where the skin's key sounds are weak (see tests/realoutput/RealOutputBetweenSongsTest.cpp).
constexpr double firstTone = 3000.0;
constexpr double nextTone = 4000.0;
constexpr double toneHeard = 300.0; // in a 20 ms window; a title lies in the thousands
constexpr size_t rate = PrivateSoundServer::sampleRate;

using Clock = std::chrono::steady_clock;
const Clock::time_point benchStart = Clock::now();

double nowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now() - benchStart).count();
}

struct Figures
{
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    std::string text() const
    {
        if (values.empty()) {
            return "no figures";
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        char line[160];
        std::snprintf(line, sizeof line, "median %7.1f ms  (range %.1f to %.1f, %zu figures)",
            median, sorted.front(), sorted.back(), n);
        return line;
    }
};

void printRow(const char *what, const Figures &figures)
{
    std::printf("  %-58s %s\n", what, figures.text().c_str());
    std::fflush(stdout);
}

// The two players of an audio title.
struct Player
{
    const char *name;
    const char *visualizer; // EnableVisualisation
};
const Player players[] = { { "track player", "false" }, { "audio engine", "true" } };

// The titles of a run, as mp3 for the jukebox and as wav (decoded from them) for paplay.
class Titles
{
public:
    // The first title (A1, of the first tone) and, where given, the next (A2, of the other).
    bool make(double firstSeconds, std::optional<double> nextSeconds = std::nullopt)
    {
        return makeToneSong(mp3(0), firstSeconds, QStringLiteral("First Song"),
                   QStringLiteral("Band A"), QStringLiteral("Album"), int(firstTone))
            && runFfmpeg({ QStringLiteral("-i"), mp3(0) }, {}, wav(0))
            && (!nextSeconds
                || (makeToneSong(mp3(1), *nextSeconds, QStringLiteral("Next Song"),
                        QStringLiteral("Band B"), QStringLiteral("Album"), int(nextTone))
                    && runFfmpeg({ QStringLiteral("-i"), mp3(1) }, {}, wav(1))));
    }
    QString folder() const { return m_dir.path() + QStringLiteral("/music"); }
    QString mp3(int n) const
    {
        return folder() + (n ? QStringLiteral("/next.mp3") : QStringLiteral("/first.mp3"));
    }
    QString wav(int n) const
    {
        return m_dir.path() + (n ? QStringLiteral("/next.wav") : QStringLiteral("/first.wav"));
    }

private:
    QTemporaryDir m_dir;
};

// One jukebox run: a private sound server recorded from the start, the jukebox on it.
class Run
{
public:
    bool start(const Titles &titles, QList<std::pair<QString, QString>> settings)
    {
        if (!m_server.isRunning() || !m_jukebox.isPrepared() || !m_server.startRecording()) {
            std::fprintf(stderr, "no sound server: %s\n", qPrintable(m_server.whyNot()));
            return false;
        }
        settings.append({ QStringLiteral("SongPath"), titles.folder() });
        settings.append({ QStringLiteral("DebugLevel"), QStringLiteral("5") });
        settings.append({ QStringLiteral("ScreenSaver"), QStringLiteral("none") });
        settings.append({ QStringLiteral("IntroMusic"), QStringLiteral("no-intro.mp3") });
        if (!m_jukebox.writeSettings(settings)
            || !m_jukebox.start(QStringLiteral("xcb"), JukeboxProcess::Sound::systemDefault,
                m_server.clientEnvironment())
            || !m_jukebox.waitForLog(QStringLiteral("[MAINUI]: ⚓🟢 Ready."), 60000)) {
            std::fprintf(stderr, "the jukebox did not start:\n%s\n",
                qPrintable(m_jukebox.log().right(3000)));
            return false;
        }
        // The start's own sounds are over (unless the radio plays already).
        if (settings.contains({ QStringLiteral("RadioMode"), QStringLiteral("false") })) {
            waitUntil([&] { return m_server.streams().isEmpty(); }, 20000);
        }
        m_window = runTool(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                QStringLiteral("jukebox") })
                       .split(u'\n', Qt::SkipEmptyParts)
                       .value(0);
        if (m_window.isEmpty()) {
            std::fprintf(stderr, "no jukebox window\n");
            return false;
        }
        xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window });
        return true;
    }
    ~Run()
    {
        if (m_jukebox.process().state() != QProcess::NotRunning) {
            m_jukebox.terminate();
        }
    }

    // Presses the keys (150 ms apart, as a hand types).
    void type(const QStringList &keys)
    {
        xdotool(
            QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150") }
            + keys);
    }
    // Presses one key; where the recording stood just before, and the time.
    std::pair<size_t, double> press(const QString &key)
    {
        const size_t at = length();
        const double ms = nowMs();
        xdotool({ QStringLiteral("key"), key });
        return { at, ms };
    }
    size_t length() const { return m_server.recorded().size(); }
    std::vector<qint16> recorded() const { return m_server.recorded(); }
    bool waitForLength(size_t samples) const
    {
        return waitUntil([&] { return length() >= samples; }, 30000 + int(samples * 1000 / rate));
    }
    // The first 20 ms window from a sample on where the tone is heard (or not), that state
    // lasting a tenth of a second; its sample, or none within the time.
    std::optional<size_t> waitForTone(size_t from, double tone, bool heard, int timeoutMs) const
    {
        std::optional<size_t> found;
        waitUntil(
            [&] {
                const std::vector<double> levels
                    = windowToneLevels(m_server.recorded(), from, tone);
                const auto runs = runsWhere(
                    levels, [&](double level) { return (level > toneHeard) == heard; }, 5);
                if (!runs.empty()) {
                    found = from + runs.front().first * levelWindow;
                }
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    JukeboxProcess &jukebox() { return m_jukebox; }
    const PrivateSoundServer &server() const { return m_server; }
    quint32 window() const { return m_window.toUInt(); }

private:
    PrivateSoundServer m_server;
    JukeboxProcess m_jukebox;
    QString m_window;
};

double samplesToMs(size_t samples) { return double(samples) * 1000.0 / rate; }

// A sound server of its own for paplay, recorded, and paplay run on it.
class PaplayRun
{
public:
    bool start()
    {
        if (!m_server.isRunning() || !m_server.startRecording()) {
            std::fprintf(stderr, "no sound server: %s\n", qPrintable(m_server.whyNot()));
            return false;
        }
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(m_server.clientEnvironment());
        return true;
    }
    // Plays the file to its end.
    void play(const QString &file)
    {
        QProcess paplay;
        begin(paplay, file);
        paplay.waitForFinished(600000);
    }
    void begin(QProcess &paplay, const QString &file)
    {
        paplay.setProcessEnvironment(m_env);
        paplay.start(QStringLiteral("paplay"), { file });
        paplay.waitForStarted(10000);
    }
    size_t length() const { return m_server.recorded().size(); }
    std::vector<qint16> recorded() const { return m_server.recorded(); }

private:
    PrivateSoundServer m_server;
    QProcessEnvironment m_env;
};

// The first change from the first title's tone to the next one's recorded from a sample on,
// once the next one is heard; none within the time.
std::optional<TitleChange> waitForChange(
    const std::function<std::vector<qint16>()> &recorded, size_t from, int timeoutMs)
{
    std::optional<TitleChange> found;
    waitUntil(
        [&] {
            for (const TitleChange &change :
                titleChanges(recorded(), from, { firstTone, nextTone }, toneHeard)) {
                if (change.fromTone == 0 && change.toTone == 1) {
                    found = change;
                }
            }
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// ---- gap

void benchGap(int rounds)
{
    std::printf("The time between the last sound of a title (4 s) and the first of the next (a "
                "song of 5 min, as long to get ready as one), both queued by their codes:\n");
    Titles titles;
    if (!titles.make(4, 300)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return;
    }
    for (const Player &player : players) {
        Run run;
        if (!run.start(titles,
                { { QStringLiteral("RadioMode"), QStringLiteral("false") },
                    { QStringLiteral("EnableVisualisation"),
                        QString::fromLatin1(player.visualizer) } })) {
            return;
        }
        Figures gaps;
        Figures silent;
        for (int round = 0; round < rounds; ++round) {
            const size_t from = run.length();
            run.type({ QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("a"),
                QStringLiteral("2") });
            const auto change = waitForChange([&] { return run.recorded(); }, from, 60000);
            if (!change) {
                std::fprintf(stderr, "%s: the next title was not heard\n", player.name);
                break;
            }
            gaps.add(change->gapMs);
            silent.add(change->silentMs);
            // The next title skipped: the queue is at its end, silent, for the next round.
            const auto skipped = run.press(QStringLiteral("Tab")).first;
            run.waitForTone(skipped, nextTone, false, 10000);
            waitUntil([&] { return run.server().streams().isEmpty(); }, 10000);
        }
        printRow((std::string(player.name) + ": between the titles").c_str(), gaps);
        printRow((std::string(player.name) + ": of it silent").c_str(), silent);
    }
    PaplayRun paplay;
    if (!paplay.start()) {
        return;
    }
    Figures reference;
    for (int round = 0; round < rounds; ++round) {
        const size_t from = paplay.length();
        paplay.play(titles.wav(0));
        QProcess next;
        paplay.begin(next, titles.wav(1));
        if (const auto change = waitForChange([&] { return paplay.recorded(); }, from, 30000)) {
            reference.add(change->gapMs);
        }
        next.kill();
        next.waitForFinished(5000);
    }
    printRow("reference: paplay of the two titles, one after the other", reference);
    std::printf("  goal: under 300 ms\n");
}

// ---- resume

void benchResume(int rounds)
{
    std::printf("From the press of the pause key to the title silent (pause) and heard "
                "again (resume):\n");
    Titles titles;
    // One title in the library: the shipped radio plays it.
    if (!titles.make(300)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return;
    }
    for (const Player &player : players) {
        Run run;
        if (!run.start(titles,
                { { QStringLiteral("EnableVisualisation"),
                    QString::fromLatin1(player.visualizer) } })) {
            return;
        }
        if (!run.waitForTone(0, firstTone, true, 60000)) {
            std::fprintf(stderr, "the title was not heard\n");
            return;
        }
        Figures pauses;
        Figures resumes;
        for (int round = 0; round < rounds; ++round) {
            run.waitForLength(run.length() + rate / 2);
            const auto [paused, pausedMs] = run.press(QStringLiteral("space"));
            const auto silent = run.waitForTone(paused, firstTone, false, 10000);
            if (!silent) {
                std::fprintf(stderr, "%s: the pause was not heard\n", player.name);
                break;
            }
            pauses.add(samplesToMs(*silent - paused));
            run.waitForLength(*silent + rate / 2);
            const auto [resumed, resumedMs] = run.press(QStringLiteral("space"));
            const auto heard = run.waitForTone(resumed, firstTone, true, 10000);
            if (!heard) {
                std::fprintf(stderr, "%s: the resume was not heard\n", player.name);
                break;
            }
            resumes.add(samplesToMs(*heard - resumed));
        }
        printRow((std::string(player.name) + ": resume").c_str(), resumes);
        printRow((std::string(player.name) + ": reference, pause").c_str(), pauses);
    }
    std::printf("  goal: resume under 150 ms\n");
}

// ---- dropouts

int usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0
        ? CPU_COUNT(&allowed)
        : int(std::thread::hardware_concurrency());
}

// Busy loops, one a core this process may run on, for as long as the object lives.
class CpuHog
{
public:
    CpuHog()
    {
        for (int core = 0; core < usableCores(); ++core) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QCoreApplication::applicationFilePath(), { QStringLiteral("--busy") });
            m_loops.push_back(std::move(loop));
        }
    }
    ~CpuHog()
    {
        for (auto &loop : m_loops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }
    size_t size() const { return m_loops.size(); }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

void printDropouts(const char *what, const std::vector<qint16> &samples, size_t from)
{
    const std::vector<double> all = dropoutsMs(samples, from, samples.size(), 1.0);
    const auto over = std::count_if(all.begin(), all.end(), [](double ms) { return ms > 20.0; });
    double total = 0;
    for (const double ms : all) {
        total += ms;
    }
    Figures figures;
    figures.values = all;
    std::printf("  %-58s %3zu silences of 1 ms or more, %3td over 20 ms, %.0f ms in all\n", what,
        all.size(), over, total);
    if (!all.empty()) {
        printRow("    their lengths", figures);
    }
}

void benchDropouts(int rounds)
{
    Titles titles;
    const double seconds = 5.0 * std::max(rounds, 2);
    if (!titles.make(seconds)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return;
    }
    std::printf("Silences inside a title of %.0f s played under a busy loop on each of the %d "
                "cores this process may run on:\n",
        seconds, usableCores());
    for (const Player &player : players) {
        Run run;
        if (!run.start(titles,
                { { QStringLiteral("RadioMode"), QStringLiteral("false") },
                    { QStringLiteral("EnableVisualisation"),
                        QString::fromLatin1(player.visualizer) } })) {
            return;
        }
        const size_t from = run.length();
        {
            const CpuHog hog;
            run.type({ QStringLiteral("a"), QStringLiteral("1") });
            if (!run.jukebox().waitForLog(
                    QStringLiteral("End of playback reached."), int(seconds * 1000) + 60000)) {
                std::fprintf(stderr, "%s: the title did not end\n", player.name);
                return;
            }
        }
        run.waitForLength(run.length() + rate / 2);
        // From the title's first sound on: the keys' sounds lie before it.
        const auto heard = run.waitForTone(from, firstTone, true, 1000);
        printDropouts(player.name, run.recorded(), heard.value_or(from));
    }
    PaplayRun paplay;
    if (!paplay.start()) {
        return;
    }
    {
        const CpuHog hog;
        paplay.play(titles.wav(0));
    }
    printDropouts("reference: paplay of the same title", paplay.recorded(), 0);
    std::printf("  goal: none over 20 ms on the audio engine\n");
}

// ---- stall

// Sends _NET_WM_PING to a window every few milliseconds on a connection of its own and
// times each answer: the toolkit answers on its event loop, so an answer that is late by
// some time is a loop that was held that long.
class Pinger
{
public:
    explicit Pinger(quint32 window)
        : m_window(window)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The answer goes to the root window, to those who listen to its structure (the
        // toolkit sends it so; its children's, as the ping's conventions say, besides).
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { loop(); });
    }
    ~Pinger()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        xcb_disconnect(m_connection);
    }
    // The longest time a ping sent within [fromMs, toMs) waited for its answer (one not
    // answered yet counts until now).
    double longestWait(double fromMs, double toMs) const
    {
        std::lock_guard lock(m_mutex);
        double longest = 0;
        const double now = nowMs();
        for (const auto &[id, sent] : m_sent) {
            if (sent.first < fromMs || sent.first >= toMs) {
                continue;
            }
            longest = std::max(longest, (sent.second ? *sent.second : now) - sent.first);
        }
        return longest;
    }
    bool answers() const
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_sent.begin(), m_sent.end(),
            [](const auto &s) { return s.second.second.has_value(); });
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    void loop()
    {
        quint32 next = 1;
        double lastSent = -1e9;
        while (!m_stop) {
            const double now = nowMs();
            if (now - lastSent >= 5.0) {
                xcb_client_message_event_t event {};
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = m_window;
                event.type = m_protocols;
                event.data.data32[0] = m_ping;
                event.data.data32[1] = next;
                event.data.data32[2] = m_window;
                xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                    reinterpret_cast<const char *>(&event));
                xcb_flush(m_connection);
                {
                    std::lock_guard lock(m_mutex);
                    m_sent[next] = { now, std::nullopt };
                }
                ++next;
                lastSent = now;
            }
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                    if (message->data.data32[0] == m_ping) {
                        std::lock_guard lock(m_mutex);
                        const auto sent = m_sent.find(message->data.data32[1]);
                        if (sent != m_sent.end() && !sent->second.second) {
                            sent->second.second = nowMs();
                        }
                    }
                }
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    xcb_connection_t *m_connection = nullptr;
    quint32 m_window = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    xcb_window_t m_root = 0;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::map<quint32, std::pair<double, std::optional<double>>> m_sent; // sent, answered
    std::thread m_thread;
};

void benchStall(int rounds)
{
    std::printf("The event loop's longest stall (a _NET_WM_PING answer's wait) in the second "
                "after a press:\n");
    Titles titles;
    if (!titles.make(300)) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return;
    }
    for (const Player &player : players) {
        Run run;
        if (!run.start(titles,
                { { QStringLiteral("EnableVisualisation"),
                    QString::fromLatin1(player.visualizer) } })) {
            return;
        }
        if (!run.waitForTone(0, firstTone, true, 60000)) {
            std::fprintf(stderr, "the title was not heard\n");
            return;
        }
        const Pinger pinger(run.window());
        if (!waitUntil([&] { return pinger.answers(); }, 5000)) {
            std::fprintf(stderr, "the window does not answer _NET_WM_PING\n");
            return;
        }
        Figures idle;
        Figures pause;
        Figures resume;
        Figures pauseAfterResume;
        for (int round = 0; round < rounds; ++round) {
            const double quiet = nowMs();
            runEventsFor(1000);
            idle.add(pinger.longestWait(quiet, quiet + 1000));
            const double paused = run.press(QStringLiteral("space")).second;
            runEventsFor(1000);
            pause.add(pinger.longestWait(paused, paused + 1000));
            const double resumed = run.press(QStringLiteral("space")).second;
            runEventsFor(250);
            resume.add(pinger.longestWait(resumed, resumed + 250));
            const double again = run.press(QStringLiteral("space")).second;
            runEventsFor(1000);
            pauseAfterResume.add(pinger.longestWait(again, again + 1000));
            run.press(QStringLiteral("space"));
            runEventsFor(1500); // the answers of the last second come in
        }
        printRow((std::string(player.name) + ": pause").c_str(), pause);
        printRow((std::string(player.name) + ": resume (the 250 ms after it)").c_str(), resume);
        printRow(
            (std::string(player.name) + ": pause 250 ms after a resume").c_str(), pauseAfterResume);
        printRow((std::string(player.name) + ": reference, a second with no press").c_str(), idle);
    }
    std::printf("  goal: under 50 ms\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--busy") == 0) {
        volatile unsigned long spin = 0;
        for (;;) {
            spin = spin + 1;
        }
    }
    QCoreApplication app(argc, argv);
    QString what = QStringLiteral("all");
    int rounds = 6;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--rounds") && i + 1 < arguments.size()) {
            rounds = std::max(1, arguments.at(++i).toInt());
        } else {
            what = arguments.at(i);
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X server: run it under scripts/with-two-monitors.sh\n");
        return 2;
    }
    const std::map<QString, void (*)(int)> benches = { { QStringLiteral("gap"), benchGap },
        { QStringLiteral("resume"), benchResume }, { QStringLiteral("dropouts"), benchDropouts },
        { QStringLiteral("stall"), benchStall } };
    if (what != QLatin1String("all") && !benches.count(what)) {
        std::fprintf(
            stderr, "usage: bench_between_songs [gap|resume|dropouts|stall|all] [--rounds n]\n");
        return 2;
    }
    std::printf("jukebox %s, %d rounds\n", qPrintable(jukeboxExecutablePath()), rounds);
    for (const auto &[name, bench] : benches) {
        if (what == QLatin1String("all") || what == name) {
            bench(rounds);
        }
    }
    return 0;
}
