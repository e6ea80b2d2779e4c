// What the real program costs while it shows the home page, each case against its reference
// in the same run: the jukebox (the executable copied into a fresh folder, the shipped
// jukebox.ini with the changes named below) and the reference take turns, a fresh start each
// round, and the medians of the rounds are printed with their ratio.
//
//   idle    the home page with nothing playing, its focus frame running, left alone after
//           the intro music and at least --settle seconds (40) from the start, against an
//           empty Qt window: processor
//           time (all threads, a share of one core), wake-ups (context switches of all threads
//           a second), and the same of the sound server while each runs; the jukebox's
//           SDL audio thread is also shown on its own; a second reference, the same window
//           with timers doing nothing at the display poll's and the pad watch's rates,
//           shows what waking that often costs on this machine by itself
//   play    an mp3 played by radio mode with the shipped spectrum visualizer, and with the
//           visualizer off, against mpv playing the same file without video (measured once
//           the page has been left alone as long as in the idle case, like the video)
//   savers  each screen saver at the primary monitor's 1920 x 1080, started by the idle timer
//           with the shipped saver settings (the cover art and the song information over it)
//           while radio mode plays, left alone --settle seconds (20) after it showed, against
//           the same jukebox playing at its home page ("ScreenSaver = none"), the visualizer
//           off in both; --saver name (repeatable) chooses the savers
//   memory  radio mode playing titles of 10 to 30 s from five albums, each with its own
//           cover, while a saver (--saver, "blank" unless given) shows with its overlays: the
//           resident size every --every seconds (60) for --minutes (60), with the main heap
//           and the rest of the anonymous memory (the threads' arenas and large blocks) apart;
//           --videos makes the titles short music videos
//   video   a 720p H.264 video played by radio mode on the media display, against mpv
//           showing it in an X window of the same size; "--where second" (two monitors: the
//           second monitor), "mini" (one monitor: the skin's mini display) or "zoomed" (one
//           monitor: the mini display zoomed with its key to the whole 1920 x 1080); for the
//           one-monitor cases the screen is set to 1920 x 1080 first (xrandr), and mpv's
//           window takes the rectangle the jukebox's window really has on the screen
//
// It needs a real X server (scripts/with-two-monitors.sh, --one-monitor for mini and zoomed)
// and starts a private PulseAudio server as the default sound output of both.
//
// Given --jukebox more than once (each "label=path" or a path), each round runs every
// jukebox, in an order that turns by one each round, and each gets rows of its own: two
// builds compared side by side under the same load.
//
//   scripts/with-two-monitors.sh build/bench/bench_program idle [--rounds 5] [--seconds 10]
//       [--jukebox [label=]path/to/jukebox ...] [--set Key=Value ...]
//   scripts/with-two-monitors.sh build/bench/bench_program savers [--saver tron ...]
//   scripts/with-two-monitors.sh build/bench/bench_program memory [--minutes 60] [--saver blank]

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <csignal>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "core/AppFolders.h"

namespace {

// Processor time of a process and the context switches of each of its threads, from /proc,
// and which thread is its SDL audio thread (it streams the mixer's output, silence too,
// while the device runs).
struct TaskUsage
{
    double cpuSeconds = 0;
    double switches = 0;
    bool audio = false;
};

struct Usage
{
    double cpuSeconds = 0; // of all threads, those that ended too
    std::map<QString, TaskUsage> tasks;
};

QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// User and system time of a /proc stat line, in seconds.
std::optional<double> cpuSecondsOf(const QByteArray &stat)
{
    const int close = stat.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    // Fields after the command name: state is field 3, utime 14 and stime 15.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13) {
        return std::nullopt;
    }
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

std::optional<Usage> usageOf(qint64 pid)
{
    const std::optional<double> cpu
        = cpuSecondsOf(readProc(QStringLiteral("/proc/%1/stat").arg(pid)));
    if (!cpu) {
        return std::nullopt;
    }
    Usage usage;
    usage.cpuSeconds = *cpu;
    static const QRegularExpression switches(
        QStringLiteral("(?m)^(non)?voluntary_ctxt_switches:\\s+(\\d+)"));
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const QString taskFolder = QStringLiteral("/proc/%1/task/%2/").arg(pid).arg(task);
        TaskUsage &taskUsage = usage.tasks[task];
        auto matches = switches.globalMatch(
            QString::fromLatin1(readProc(taskFolder + QStringLiteral("status"))));
        while (matches.hasNext()) {
            taskUsage.switches += matches.next().captured(2).toDouble();
        }
        taskUsage.cpuSeconds
            = cpuSecondsOf(readProc(taskFolder + QStringLiteral("stat"))).value_or(0);
        taskUsage.audio = readProc(taskFolder + QStringLiteral("comm")).startsWith("SDLAudio");
    }
    return usage;
}

struct Rates
{
    double cpuPercent = 0;
    double wakeups = 0;
    double audioCpuPercent = 0;
    double audioWakeups = 0;
};

// What each process uses over the given time, as a share of a core and a rate. The wake-ups
// are those of the threads alive at the end (a thread that ended on the way, such as an idle
// pool thread, takes its count with it), each from its first sight.
std::vector<Rates> measure(const std::vector<qint64> &pids, int ms)
{
    std::vector<std::optional<Usage>> before;
    for (qint64 pid : pids) {
        before.push_back(usageOf(pid));
    }
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(ms);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::vector<Rates> rates;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const std::optional<Usage> after = usageOf(pids[i]);
        Rates r;
        if (before[i] && after) {
            r.cpuPercent = 100.0 * (after->cpuSeconds - before[i]->cpuSeconds) / seconds;
            for (const auto &[task, now] : after->tasks) {
                const auto then = before[i]->tasks.find(task);
                const TaskUsage start
                    = then != before[i]->tasks.end() ? then->second : TaskUsage {};
                const double wakeups = (now.switches - start.switches) / seconds;
                r.wakeups += wakeups;
                if (now.audio) {
                    r.audioCpuPercent += 100.0 * (now.cpuSeconds - start.cpuSeconds) / seconds;
                    r.audioWakeups += wakeups;
                }
            }
        }
        rates.push_back(r);
    }
    return rates;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A private PulseAudio server with a null sink: the default output of everything started here.
class SoundServer
{
public:
    bool start()
    {
        const QString script = m_dir.filePath(QStringLiteral("p.pa"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(QStringLiteral(
            "load-module module-native-protocol-unix socket=%1/native auth-anonymous=1\n"
            "load-module module-null-sink sink_name=rec\nset-default-sink rec\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("pulseaudio"),
            { "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--log-level=error" });
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        return waitUntil(
            [&] { return QFileInfo::exists(m_dir.filePath(QStringLiteral("native"))); }, 10000);
    }
    ~SoundServer() { stop(m_process); }
    QString address() const
    {
        return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// A jukebox executable measured, and the name its rows carry.
struct Program
{
    QString label;
    QString executable;
};

struct Options
{
    QString what = QStringLiteral("idle");
    std::vector<Program> jukeboxes;
    QString where = QStringLiteral("second");
    int rounds = 5;
    int seconds = 10;
    int settleSeconds = 40; // idle: how long the home page is left alone before measuring
    bool settleGiven = false;
    QStringList settings; // Key=Value lines put into jukebox.ini
    QStringList savers; // savers, memory: the savers to run
    int minutes = 60; // memory: how long
    int everySeconds = 60; // memory: between two samples
    bool videos = false; // memory: music videos instead of songs
};

// The shipped jukebox.ini with some keys set (in whichever section holds them).
QByteArray iniWith(const QStringList &settings)
{
    QString ini = QString::fromUtf8(
        loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini")).value_or(QByteArray()));
    for (const QString &setting : settings) {
        const int equals = setting.indexOf(u'=');
        const QString key = setting.left(equals).trimmed();
        const QString value = setting.mid(equals + 1).trimmed();
        const QRegularExpression line(
            QStringLiteral("(?im)^\\s*%1\\s*=.*$").arg(QRegularExpression::escape(key)));
        if (ini.contains(line)) {
            ini.replace(line, key + QStringLiteral(" = ") + value);
        } else {
            std::fprintf(stderr, "jukebox.ini has no key %s\n", qPrintable(key));
        }
    }
    return ini.toUtf8();
}

// The jukebox in a fresh folder of its own, its home folder there too.
class Jukebox
{
public:
    Jukebox(const QString &executable, const QStringList &settings, const QString &soundServer)
    {
        m_exe = m_dir.filePath(QStringLiteral("jukebox"));
        QFile::copy(executable, m_exe);
        QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFileDevice::ExeOwner);
        QDir(m_dir.path()).mkpath(QStringLiteral("Music"));
        QFile ini(m_dir.filePath(QStringLiteral("jukebox.ini")));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(iniWith(settings));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("PULSE_SERVER"), soundServer);
        env.remove(QStringLiteral("SDL_AUDIODRIVER"));
        // The media player's output named, as mpv's is: both play into the same server.
        env.insert(QStringLiteral("JUKEBOX_AUDIO_OUTPUT"), QStringLiteral("pulse"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
    }
    ~Jukebox() { stop(m_process); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString log() const { return QString::fromUtf8(readProc(path(QStringLiteral("JBDEBUG.LOG")))); }
    bool start()
    {
        m_process.start(m_exe, {});
        return m_process.waitForStarted(10000);
    }
    bool waitForLog(const QString &text, int limitMs = 60000) const
    {
        return waitUntil(
                   [&] {
                       return log().contains(text) || m_process.state() == QProcess::NotRunning;
                   },
                   limitMs)
            && log().contains(text);
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_process;
};

// The length of a media file in seconds, by ffprobe.
double mediaSeconds(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file });
    probe.waitForFinished(30000);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

// The intro music of the default skin: the idle home page comes after it.
double introSeconds(const Jukebox &jukebox)
{
    for (const QString &name : { QStringLiteral("skins/sounds/intro_ambient.mp3"),
             QStringLiteral("skins/sounds/intro_ambient.wav") }) {
        if (QFileInfo::exists(jukebox.path(name))) {
            return mediaSeconds(jukebox.path(name));
        }
    }
    return 0;
}

struct Sample
{
    Rates program;
    Rates server;
};

void printRow(const char *what, const std::vector<Sample> &samples, bool withServer)
{
    std::vector<double> cpu, wakeups, serverCpu, serverWakeups, audioCpu, audioWakeups;
    for (const Sample &s : samples) {
        cpu.push_back(s.program.cpuPercent);
        wakeups.push_back(s.program.wakeups);
        serverCpu.push_back(s.server.cpuPercent);
        serverWakeups.push_back(s.server.wakeups);
        audioCpu.push_back(s.program.audioCpuPercent);
        audioWakeups.push_back(s.program.audioWakeups);
    }
    std::printf("  %-44s %6.2f %% of a core  %7.1f wake-ups/s", what, median(cpu), median(wakeups));
    if (withServer) {
        std::printf(
            "   sound server %5.2f %%  %6.1f wake-ups/s", median(serverCpu), median(serverWakeups));
    }
    std::printf("\n");
    if (median(audioCpu) > 0 || median(audioWakeups) > 0) {
        std::printf("  %-44s %6.2f %% of a core  %7.1f wake-ups/s\n",
            "  of which its SDL audio thread", median(audioCpu), median(audioWakeups));
    }
}

double medianCpu(const std::vector<Sample> &samples)
{
    std::vector<double> cpu;
    for (const Sample &s : samples) {
        cpu.push_back(s.program.cpuPercent);
    }
    return median(cpu);
}

// The jukeboxes of a round in the order they run: turned by one each round, so that none is
// always first after the reference.
std::vector<std::size_t> roundOrder(const Options &options, int round)
{
    std::vector<std::size_t> order;
    const std::size_t n = options.jukeboxes.size();
    for (std::size_t i = 0; i < n; ++i) {
        order.push_back((i + std::size_t(round)) % n);
    }
    return order;
}

QByteArray rowName(const QString &what, const Program &program)
{
    return (program.label.isEmpty() ? what : what + QStringLiteral(" (") + program.label + u')')
        .toUtf8();
}

// The references of the idle case: this program showing an empty window, and the same
// window with timers doing nothing at the rates of the display poll and of the pad watch
// (33 and 250 ms): the least a program pays that wakes as often.
Sample runEmptyWindow(const Options &options, SoundServer &server, bool ticking = false)
{
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    window.setProcessEnvironment(env);
    window.start(QCoreApplication::applicationFilePath(),
        { ticking ? QStringLiteral("--ticking-window") : QStringLiteral("--empty-window") });
    window.waitForStarted(10000);
    QThread::msleep(3000);
    const std::vector<Rates> rates
        = measure({ window.processId(), server.pid() }, options.seconds * 1000);
    stop(window);
    return { rates[0], rates[1] };
}

// mpv playing a file: without video, or in an X window of the given geometry.
Sample runMpv(
    const Options &options, SoundServer &server, const QString &file, const QString &geometry)
{
    QProcess mpv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    mpv.setProcessEnvironment(env);
    mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpv.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments = { "--no-config", "--no-terminal", "--ao=pulse", "--loop-file=inf" };
    if (geometry.isEmpty()) {
        arguments << "--no-video";
    } else {
        arguments << "--vo=x11"
                  << "--no-border"
                  << "--geometry=" + geometry;
    }
    mpv.start(QStringLiteral("mpv"), arguments << file);
    mpv.waitForStarted(10000);
    QThread::msleep(3000);
    const std::vector<Rates> rates
        = measure({ mpv.processId(), server.pid() }, options.seconds * 1000);
    stop(mpv);
    return { rates[0], rates[1] };
}

// One jukebox run: started, brought to the case, measured.
std::optional<Sample> runJukebox(const Options &options, const Program &program,
    SoundServer &server, const QStringList &settings, const std::function<bool(Jukebox &)> &prepare)
{
    Jukebox jukebox(program.executable, settings, server.address());
    if (!jukebox.start() || !jukebox.waitForLog(QStringLiteral("System initialisation finished"))) {
        std::fprintf(
            stderr, "the jukebox did not start:\n%s\n", qPrintable(jukebox.log().right(2000)));
        return std::nullopt;
    }
    if (!prepare(jukebox) || !jukebox.running()) {
        std::fprintf(stderr, "the jukebox did not reach the case:\n%s\n",
            qPrintable(jukebox.log().right(2000)));
        return std::nullopt;
    }
    const std::vector<Rates> rates
        = measure({ jukebox.pid(), server.pid() }, options.seconds * 1000);
    return Sample { rates[0], rates[1] };
}

int benchIdle(const Options &options, SoundServer &server)
{
    std::vector<Sample> reference;
    std::vector<Sample> ticking;
    std::vector<std::vector<Sample>> program(options.jukeboxes.size());
    const QStringList settings = QStringList { "SongPath = %HOME%/Music" } + options.settings;
    for (int round = 0; round < options.rounds; ++round) {
        reference.push_back(runEmptyWindow(options, server));
        ticking.push_back(runEmptyWindow(options, server, true));
        for (const std::size_t k : roundOrder(options, round)) {
            const auto sample = runJukebox(
                options, options.jukeboxes[k], server, settings, [&](Jukebox &jukebox) {
                    // The home page left alone: after the intro music, and as long after the start
                    // as asked for (well after the half minute in which nobody touches it).
                    const double intro = introSeconds(jukebox);
                    QThread::msleep(
                        std::max(int(1000 * intro) + 4000, options.settleSeconds * 1000));
                    return true;
                });
            if (!sample) {
                return 1;
            }
            program[k].push_back(*sample);
        }
        std::printf("round %d: empty window %.2f %%, %.0f/s, sound server %.2f %%; with timers "
                    "%.2f %%, %.0f/s",
            round + 1, reference.back().program.cpuPercent, reference.back().program.wakeups,
            reference.back().server.cpuPercent, ticking.back().program.cpuPercent,
            ticking.back().program.wakeups);
        for (std::size_t k = 0; k < program.size(); ++k) {
            std::printf("; %s %.2f %%, %.0f/s, sound server %.2f %%",
                rowName("jukebox", options.jukeboxes[k]).constData(),
                program[k].back().program.cpuPercent, program[k].back().program.wakeups,
                program[k].back().server.cpuPercent);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf(
        "Idle at the home page, nothing playing, left alone %d s (medians of %d rounds of %d s):\n",
        options.settleSeconds, options.rounds, options.seconds);
    printRow("an empty Qt window", reference, true);
    printRow("the same with idle 33 and 250 ms timers", ticking, true);
    for (std::size_t k = 0; k < program.size(); ++k) {
        printRow(rowName("the jukebox", options.jukeboxes[k]).constData(), program[k], true);
        std::printf("  %-44s %.2fx\n", "  ratio to the window with timers",
            medianCpu(program[k]) / std::max(0.01, medianCpu(ticking)));
    }
    std::printf("  goal, with the focus frame running: under 2 %% of a core and under 150 "
                "wake-ups a second, the sound server idle\n");
    return 0;
}

// A minute of music with a beat and a melody, so that the spectrum moves.
QString makeMusic(const QString &folder)
{
    const QString file = folder + QStringLiteral("/Music/Bench Artist - Bench Tune.mp3");
    runTool(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "aevalsrc=0.3*sin(2*PI*(220+60*sin(2*PI*0.25*t))*t)*(0.6+0.4*sin(2*PI*2*t))"
            "+0.1*sin(2*PI*3520*t)*(0.5+0.5*sin(2*PI*0.5*t)):s=44100:d=120",
            "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k", "-metadata", "title=Bench Tune",
            "-metadata", "artist=Bench Artist", file });
    return file;
}

// Radio mode picks the one title; then the page is left alone as long as asked for.
bool waitForPlaying(Jukebox &jukebox, int settleSeconds)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (!jukebox.waitForLog(QStringLiteral("Loading: \""))) {
        return false;
    }
    QThread::msleep(5000);
    QThread::msleep(std::max<qint64>(0, settleSeconds * 1000 - sinceStart.elapsed()));
    if (jukebox.log().contains(QStringLiteral("Error opening media"))) {
        std::fprintf(stderr, "the jukebox could not play the file\n");
        return false;
    }
    return true;
}

int benchPlay(const Options &options, SoundServer &server)
{
    QTemporaryDir media;
    QDir(media.path()).mkpath(QStringLiteral("Music"));
    const QString music = makeMusic(media.path());
    const QStringList common
        = QStringList { "SongPath = " + media.path() + "/Music", "DebugLevel = 3" }
        + options.settings;
    std::vector<Sample> reference;
    std::vector<std::vector<Sample>> withVisualizer(options.jukeboxes.size()),
        without(options.jukeboxes.size());
    for (int round = 0; round < options.rounds; ++round) {
        reference.push_back(runMpv(options, server, music, QString()));
        for (const std::size_t k : roundOrder(options, round)) {
            for (const bool visualizer : { true, false }) {
                const QStringList settings = common
                    + QStringList { visualizer ? "EnableVisualisation = true"
                                               : "EnableVisualisation = false" };
                const auto sample = runJukebox(
                    options, options.jukeboxes[k], server, settings, [&](Jukebox &jukebox) {
                        return waitForPlaying(jukebox, options.settleSeconds);
                    });
                if (!sample) {
                    return 1;
                }
                (visualizer ? withVisualizer : without)[k].push_back(*sample);
            }
        }
        std::printf("round %d: mpv %.2f %%", round + 1, reference.back().program.cpuPercent);
        for (std::size_t k = 0; k < options.jukeboxes.size(); ++k) {
            std::printf("; %s with the visualizer %.2f %%, without %.2f %%",
                rowName("jukebox", options.jukeboxes[k]).constData(),
                withVisualizer[k].back().program.cpuPercent, without[k].back().program.cpuPercent);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("An mp3 playing, the page left alone %d s (medians of %d rounds of %d s):\n",
        options.settleSeconds, options.rounds, options.seconds);
    printRow("mpv without video", reference, true);
    const double mpv = std::max(medianCpu(reference), 0.01);
    for (std::size_t k = 0; k < options.jukeboxes.size(); ++k) {
        const Program &program = options.jukeboxes[k];
        printRow(rowName("the jukebox with the spectrum visualizer", program).constData(),
            withVisualizer[k], true);
        printRow(
            rowName("the jukebox without the visualizer", program).constData(), without[k], true);
        std::printf("  ratio to mpv%s: with the visualizer %.2fx, without %.2fx\n",
            program.label.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + program.label + u')'),
            medianCpu(withVisualizer[k]) / mpv, medianCpu(without[k]) / mpv);
    }
    std::printf("  goal: under 10 %% with the visualizer, under 2x mpv without\n");
    return 0;
}

// The output of a shell command line, trimmed.
QString shellOutput(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("sh"), { QStringLiteral("-c"), command });
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The jukebox's window on the screen, as the X server has it (xdotool); null when unknown.
QRect windowGeometry(const Jukebox &jukebox)
{
    const QString shell
        = shellOutput(QStringLiteral("xdotool getwindowgeometry --shell "
                                     "$(xdotool search --onlyvisible --pid %1 | head -1)")
                          .arg(jukebox.pid()));
    std::map<QString, int> values;
    for (const QString &line : shell.split(u'\n')) {
        const int equals = line.indexOf(u'=');
        if (equals > 0) {
            values[line.left(equals)] = line.mid(equals + 1).toInt();
        }
    }
    return QRect(values[QStringLiteral("X")], values[QStringLiteral("Y")],
        values[QStringLiteral("WIDTH")], values[QStringLiteral("HEIGHT")]);
}

QString geometryOption(const QRect &rect)
{
    return QStringLiteral("%1x%2+%3+%4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}

// The rectangle of the skin's mini display on the window: its [Display5] times the scale of
// the skin's background to the window.
QRect miniDisplayRect(const Jukebox &jukebox, const QRect &window)
{
    QSettings skin(jukebox.path(QStringLiteral("skins/Default/Default.skn")), QSettings::IniFormat);
    QImageReader background(
        jukebox.path(QStringLiteral("skins/Default/") + skin.value("skin/background").toString()));
    const QSize design = background.size();
    if (!design.isValid()) {
        return QRect();
    }
    const double across = double(window.width()) / design.width();
    const double down = double(window.height()) / design.height();
    const auto value
        = [&](const char *key) { return skin.value(QStringLiteral("Display5/") + key).toDouble(); };
    return QRectF(QPointF(window.x() + value("x") * across, window.y() + value("y") * down),
        QSizeF(value("w") * across, value("h") * down))
        .toRect();
}

int benchVideo(const Options &options, SoundServer &server)
{
    QTemporaryDir media;
    QDir(media.path()).mkpath(QStringLiteral("Music"));
    const QString video = media.path() + QStringLiteral("/Music/Bench Clip.mp4");
    runTool(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "testsrc2=size=1280x720:rate=30:duration=120", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=120", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
            "yuv420p", "-c:a", "aac", "-shortest", video });
    QStringList settings
        = QStringList { "SongPath = " + media.path() + "/Music", "DebugLevel = 3" };
    const bool oneMonitor = options.where != QLatin1String("second");
    if (oneMonitor) {
        settings << "SingleScreenMode = true";
        // The one monitor most jukeboxes have (the test server's one monitor is wider).
        runTool(QStringLiteral("xrandr"), { "-s", "1920x1080" });
        std::printf(
            "the screen: %s\n", qPrintable(shellOutput(QStringLiteral("xrandr | head -1"))));
    }
    settings += options.settings;
    QString geometry;
    std::vector<Sample> reference;
    std::vector<std::vector<Sample>> program(options.jukeboxes.size());
    for (int round = 0; round < options.rounds; ++round) {
        for (const std::size_t k : roundOrder(options, round)) {
            const auto sample = runJukebox(
                options, options.jukeboxes[k], server, settings, [&](Jukebox &jukebox) {
                    if (!waitForPlaying(jukebox, options.settleSeconds)) {
                        return false;
                    }
                    if (options.where == QLatin1String("second")) {
                        geometry = QStringLiteral("1280x1024+1920+0");
                    } else if (options.where == QLatin1String("mini")) {
                        geometry
                            = geometryOption(miniDisplayRect(jukebox, windowGeometry(jukebox)));
                    } else {
                        const QString window
                            = QStringLiteral("$(xdotool search --onlyvisible --pid %1 | head -1)")
                                  .arg(jukebox.pid());
                        runTool(QStringLiteral("sh"),
                            { "-c", "xdotool windowfocus --sync " + window + " key F11" });
                        QThread::msleep(3000); // the zoom's move and fade
                        geometry = geometryOption(windowGeometry(jukebox));
                    }
                    return true;
                });
            if (!sample) {
                return 1;
            }
            program[k].push_back(*sample);
        }
        reference.push_back(runMpv(options, server, video, geometry));
        std::printf("round %d: mpv %.2f %%", round + 1, reference.back().program.cpuPercent);
        for (std::size_t k = 0; k < program.size(); ++k) {
            std::printf("; %s %.2f %%", rowName("jukebox", options.jukeboxes[k]).constData(),
                program[k].back().program.cpuPercent);
        }
        std::printf(" (%s)\n", qPrintable(geometry));
        std::fflush(stdout);
    }
    std::printf("A 720p H.264 video, %s, %s (medians of %d rounds of %d s):\n",
        qPrintable(options.where), qPrintable(geometry), options.rounds, options.seconds);
    printRow("mpv in an X window of the same size", reference, false);
    const double mpv = std::max(medianCpu(reference), 0.01);
    for (std::size_t k = 0; k < program.size(); ++k) {
        printRow(rowName("the jukebox", options.jukeboxes[k]).constData(), program[k], false);
        std::printf("  ratio to mpv: %.2fx   goal: under 1.3x\n", medianCpu(program[k]) / mpv);
    }
    return 0;
}

// Five albums of titles of 10 to 30 s, each album in a folder of its own with its own cover
// picture (a colour of its own), so that every title change can change the cover too. With
// videos the titles are short H.264 clips instead of songs.
QString makeAlbums(const QString &folder, bool videos)
{
    const QString music = folder + QStringLiteral("/Music");
    const QColor colours[] = { QColor(220, 60, 60), QColor(60, 200, 90), QColor(70, 90, 230),
        QColor(230, 200, 40), QColor(190, 70, 210) };
    for (int album = 0; album < 5; ++album) {
        const QString albumFolder = music + QStringLiteral("/Album %1").arg(album + 1);
        QDir().mkpath(albumFolder);
        QImage cover(600, 600, QImage::Format_RGB32);
        cover.fill(colours[album]);
        cover.save(albumFolder + QStringLiteral("/cover.jpg"));
        for (int track = 0; track < 4; ++track) {
            const int seconds = 10 + (album * 4 + track) * 20 / 19;
            const QString title = QStringLiteral("Title %1-%2").arg(album + 1).arg(track + 1);
            QStringList arguments = { "-hide_banner", "-loglevel", "error", "-y" };
            if (videos) {
                arguments
                    << "-f"
                    << "lavfi"
                    << "-i"
                    << QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(seconds)
                    << "-f"
                    << "lavfi"
                    << "-i"
                    << QStringLiteral("sine=frequency=%1:duration=%2")
                           .arg(300 + 40 * track)
                           .arg(seconds)
                    << "-c:v"
                    << "libx264"
                    << "-preset"
                    << "veryfast"
                    << "-pix_fmt"
                    << "yuv420p"
                    << "-c:a"
                    << "aac"
                    << "-shortest";
            } else {
                arguments << "-f"
                          << "lavfi"
                          << "-i"
                          << QStringLiteral("sine=frequency=%1:duration=%2")
                                 .arg(300 + 40 * track + 7 * album)
                                 .arg(seconds)
                          << "-ac"
                          << "2"
                          << "-c:a"
                          << "libmp3lame"
                          << "-b:a"
                          << "128k";
            }
            arguments << "-metadata"
                      << "title=" + title << "-metadata"
                      << QStringLiteral("artist=Band %1").arg(album + 1) << "-metadata"
                      << QStringLiteral("album=Album %1").arg(album + 1)
                      << albumFolder + u'/' + title + (videos ? ".mp4" : ".mp3");
            runTool(QStringLiteral("ffmpeg"), arguments);
        }
    }
    return music;
}

// Logged at level 3, as the benches run.
const QString saverReady = QStringLiteral("[SCREENSAVE]: 🌙 Preparing Screen saver:");

int benchSavers(const Options &options, SoundServer &server)
{
    QTemporaryDir media;
    const QString music = makeAlbums(media.path(), false);
    QDir(media.path()).mkpath(QStringLiteral("Pictures"));
    for (int n = 0; n < 3; ++n) {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(n * 120, 160, 200));
        picture.save(media.path() + QStringLiteral("/Pictures/%1.jpg").arg(n));
    }
    const QStringList savers = options.savers.isEmpty() ? QStringList { "blank", "bubbles", "life",
        "lines", "mondrian", "rain", "slideshow", "stars", "warp", "maze", "tron", "pipes" }
                                                        : options.savers;
    const int settle = options.settleGiven ? options.settleSeconds : 20;
    // No visualizer: a saver hides it, so the page it is set against shows none either.
    const QStringList common = QStringList { "SongPath = " + music, "RadioMode = true",
        "SlideShowPath = " + media.path() + "/Pictures", "ScreenSaverTimeout = 0.05",
        "EnableVisualisation = false", "DebugLevel = 3" }
        + options.settings;
    std::map<QString, std::vector<std::vector<Sample>>> results;
    const QStringList cases = QStringList { "none" } + savers;
    for (int round = 0; round < options.rounds; ++round) {
        for (const QString &name : cases) {
            auto &rows = results[name];
            rows.resize(options.jukeboxes.size());
            for (const std::size_t k : roundOrder(options, round)) {
                const auto sample = runJukebox(options, options.jukeboxes[k], server,
                    common + QStringList { "ScreenSaver = " + name }, [&](Jukebox &jukebox) {
                        if (name == QLatin1String("none")) {
                            return waitForPlaying(jukebox, settle);
                        }
                        if (!jukebox.waitForLog(saverReady, 60000)) {
                            return false;
                        }
                        QThread::msleep(settle * 1000);
                        return true;
                    });
                if (!sample) {
                    return 1;
                }
                rows[k].push_back(*sample);
                std::printf("round %d: %-10s %s %.2f %%\n", round + 1, qPrintable(name),
                    rowName("jukebox", options.jukeboxes[k]).constData(),
                    sample->program.cpuPercent);
                std::fflush(stdout);
            }
        }
    }
    std::printf("Each saver over the 1920 x 1080 primary monitor with its overlays while radio "
                "mode plays, %d s after it showed (medians of %d rounds of %d s):\n",
        settle, options.rounds, options.seconds);
    for (std::size_t k = 0; k < options.jukeboxes.size(); ++k) {
        const double page = std::max(medianCpu(results["none"][k]), 0.01);
        printRow(rowName("the home page, playing (no saver)", options.jukeboxes[k]).constData(),
            results["none"][k], false);
        for (const QString &name : savers) {
            const double cpu = medianCpu(results[name][k]);
            std::printf("  %-44s %6.2f %% of a core  %5.2fx the page%s\n",
                rowName(name, options.jukeboxes[k]).constData(), cpu, cpu / page,
                cpu < 15 ? "" : "  OVER 15 %");
        }
    }
    std::printf("  goal: every saver under 15 %% of a core\n");
    return 0;
}

// The resident size of a process and how much of its anonymous memory is the main heap.
struct Resident
{
    double rssMb = 0;
    double anonMb = 0;
    double heapMb = 0;
};

Resident residentOf(qint64 pid)
{
    Resident resident;
    static const QRegularExpression status(QStringLiteral("(?m)^(VmRSS|RssAnon):\\s+(\\d+) kB"));
    auto matches = status.globalMatch(
        QString::fromLatin1(readProc(QStringLiteral("/proc/%1/status").arg(pid))));
    while (matches.hasNext()) {
        const auto match = matches.next();
        (match.captured(1) == QLatin1String("VmRSS") ? resident.rssMb : resident.anonMb)
            = match.captured(2).toDouble() / 1024;
    }
    // The main heap's mapping in smaps: its Rss line follows the "[heap]" header.
    const QString smaps = QString::fromLatin1(readProc(QStringLiteral("/proc/%1/smaps").arg(pid)));
    const qsizetype heap = smaps.indexOf(QStringLiteral("[heap]"));
    if (heap >= 0) {
        static const QRegularExpression rss(QStringLiteral("\\nRss:\\s+(\\d+) kB"));
        const auto match = rss.match(smaps, heap);
        if (match.hasMatch()) {
            resident.heapMb = match.captured(1).toDouble() / 1024;
        }
    }
    return resident;
}

int benchMemory(const Options &options, SoundServer &server)
{
    QTemporaryDir media;
    const QString music = makeAlbums(media.path(), options.videos);
    const QString saver
        = options.savers.isEmpty() ? QStringLiteral("blank") : options.savers.first();
    const QStringList settings = QStringList { "SongPath = " + music, "RadioMode = true",
        "ScreenSaver = " + saver, "ScreenSaverTimeout = 0.05", "DebugLevel = 3" }
        + options.settings;
    std::printf("%s of radio play (titles of 10 to 30 s, %s) with the saver \"%s\"; the "
                "resident size, the anonymous memory and of it the main heap, in MB:\n",
        qPrintable(QStringLiteral("%1 min").arg(options.minutes)),
        options.videos ? "music videos" : "songs", qPrintable(saver));
    for (const Program &program : options.jukeboxes) {
        Jukebox jukebox(program.executable, settings, server.address());
        if (!jukebox.start()
            || !jukebox.waitForLog(QStringLiteral("System initialisation finished"))) {
            std::fprintf(
                stderr, "the jukebox did not start:\n%s\n", qPrintable(jukebox.log().right(2000)));
            return 1;
        }
        if (saver != QLatin1String("none") && !jukebox.waitForLog(saverReady, 60000)) {
            std::fprintf(stderr, "no saver came:\n%s\n", qPrintable(jukebox.log().right(2000)));
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        std::optional<Resident> early;
        Resident last;
        for (int sample = 0;; ++sample) {
            const qint64 due = qint64(sample) * options.everySeconds * 1000;
            if (due > qint64(options.minutes) * 60000) {
                break;
            }
            QThread::msleep(std::max<qint64>(0, due - clock.elapsed()));
            if (!jukebox.running()) {
                std::fprintf(
                    stderr, "the jukebox stopped:\n%s\n", qPrintable(jukebox.log().right(2000)));
                return 1;
            }
            last = residentOf(jukebox.pid());
            const int titles = int(jukebox.log().count(QStringLiteral(" Loading: \"")));
            if (!early && clock.elapsed() >= 180000) {
                early = last;
            }
            std::printf("  %s %6.1f min  resident %7.1f  anonymous %7.1f  main heap %7.1f  "
                        "(%d titles)\n",
                qPrintable(program.label), clock.elapsed() / 60000.0, last.rssMb, last.anonMb,
                last.heapMb, titles);
            std::fflush(stdout);
        }
        if (early) {
            std::printf("  %s growth from the third minute to the end: resident %+.1f MB, "
                        "anonymous %+.1f MB, main heap %+.1f MB\n",
                qPrintable(program.label), last.rssMb - early->rssMb, last.anonMb - early->anonMb,
                last.heapMb - early->heapMb);
        }
    }
    std::printf("  goal: within a few MB of the level after the first titles\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1
        && (QByteArray(argv[1]) == "--empty-window" || QByteArray(argv[1]) == "--ticking-window")) {
        QApplication app(argc, argv);
        QWidget window;
        window.resize(1920, 1080);
        window.show();
        QTimer displayPoll;
        QTimer padWatch;
        if (QByteArray(argv[1]) == "--ticking-window") {
            QObject::connect(&displayPoll, &QTimer::timeout, [] {});
            QObject::connect(&padWatch, &QTimer::timeout, [] {});
            displayPoll.start(33);
            padWatch.start(250);
        }
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--rounds") && hasValue) {
            options.rounds = std::max(1, arguments.at(++i).toInt());
        } else if (a == QLatin1String("--seconds") && hasValue) {
            options.seconds = std::max(1, arguments.at(++i).toInt());
        } else if (a == QLatin1String("--jukebox") && hasValue) {
            const QString given = arguments.at(++i);
            const int equals = given.indexOf(u'=');
            options.jukeboxes.push_back(
                { equals > 0 ? given.left(equals) : QString(), given.mid(equals + 1) });
        } else if (a == QLatin1String("--settle") && hasValue) {
            options.settleSeconds = std::max(0, arguments.at(++i).toInt());
            options.settleGiven = true;
        } else if (a == QLatin1String("--saver") && hasValue) {
            options.savers << arguments.at(++i);
        } else if (a == QLatin1String("--minutes") && hasValue) {
            options.minutes = std::max(1, arguments.at(++i).toInt());
        } else if (a == QLatin1String("--every") && hasValue) {
            options.everySeconds = std::max(1, arguments.at(++i).toInt());
        } else if (a == QLatin1String("--videos")) {
            options.videos = true;
        } else if (a == QLatin1String("--where") && hasValue) {
            options.where = arguments.at(++i);
        } else if (a == QLatin1String("--set") && hasValue) {
            options.settings << arguments.at(++i);
        } else {
            options.what = a;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X server: run it under scripts/with-two-monitors.sh\n");
        return 2;
    }
    SoundServer server;
    if (!server.start()) {
        std::fprintf(stderr,
            "could not start a private PulseAudio server (packages pulseaudio, "
            "pulseaudio-utils)\n");
        return 2;
    }
    if (options.jukeboxes.empty()) {
        options.jukeboxes.push_back(
            { QString(), QCoreApplication::applicationDirPath() + QStringLiteral("/../jukebox") });
    }
    for (const Program &program : options.jukeboxes) {
        std::printf("jukebox %s%s\n",
            qPrintable(program.label.isEmpty() ? QString() : program.label + QStringLiteral(": ")),
            qPrintable(QFileInfo(program.executable).canonicalFilePath()));
    }
    std::printf("%d rounds of %d s\n", options.rounds, options.seconds);
    if (options.what == QLatin1String("idle")) {
        return benchIdle(options, server);
    }
    if (options.what == QLatin1String("play")) {
        return benchPlay(options, server);
    }
    if (options.what == QLatin1String("video")) {
        return benchVideo(options, server);
    }
    if (options.what == QLatin1String("savers")) {
        return benchSavers(options, server);
    }
    if (options.what == QLatin1String("memory")) {
        return benchMemory(options, server);
    }
    std::fprintf(stderr,
        "usage: bench_program idle|play|video|savers|memory [--where second|mini|zoomed] "
        "[--rounds n] [--seconds s] [--saver name] [--minutes m] [--every s] [--videos] "
        "[--jukebox path] [--set Key=Value]\n");
    return 2;
}
