// How soon the real program answers a player's finger, beside how soon it answers a key, on
// a real X server: the jukebox (the executable copied into a fresh folder, nine titles, the
// shipped jukebox.ini with free play and repeats allowed) gets real input through xdotool,
// and each round measures
//
//   tap   from the X button press on a title card to the card changed on the screen (read
//         back from the X server), to the tap's selection being checked, and to the title
//         in the play queue (the time stamps of the program's own log lines)
//   key   from the X key press of a code's letter to display 3 changed on the screen, and
//         from the press of its digit to the title in the play queue
//
// The press is timed just before xdotool is started, so every figure includes starting it
// (the same for the tap and the key; the last row shows what one xdotool run costs on the
// machine). Goals: the card within 50 ms, the queued title within 300 ms of the press.
//
//   scripts/with-two-monitors.sh build/bench/bench_touch_latency [--rounds 12]
//       [--jukebox path/to/jukebox]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <csignal>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include "core/AppFolders.h"

namespace {

using WallClock = std::chrono::system_clock;

double wallMs(WallClock::time_point time)
{
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

bool waitUntil(const std::function<bool()> &done, int limitMs, int stepMs = 20)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) {
            return false;
        }
        QThread::msleep(stepMs);
    }
    return true;
}

bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// xdotool started at once, not waited for: the input reaches the X server a few ms later.
void startXdotool(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral("xdotool"), arguments);
}

// One line of the program's log: its time stamp (local time, microseconds) as wall-clock
// milliseconds, and its text.
struct LogLine
{
    double wallMs = 0;
    QString text;
};

std::vector<LogLine> readLog(const QString &path)
{
    QFile file(path);
    std::vector<LogLine> lines;
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\.(\\d{6}): (.*)$"));
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const auto match = stamp.match(QString::fromUtf8(raw));
        if (!match.hasMatch()) {
            continue;
        }
        const QDateTime second
            = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        lines.push_back(
            { double(second.toMSecsSinceEpoch()) + match.captured(2).toDouble() / 1000.0,
                match.captured(3) });
    }
    return lines;
}

// The time of the first line at or after index from that starts with the text.
std::optional<double> loggedAt(const std::vector<LogLine> &lines, size_t from, const QString &text)
{
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].text.startsWith(text)) {
            return lines[i].wallMs;
        }
    }
    return std::nullopt;
}

// The jukebox in a fresh folder of its own, its sound to the null outputs.
class Jukebox
{
public:
    Jukebox(const QString &executable, const QString &music)
    {
        m_exe = m_dir.filePath(QStringLiteral("jukebox"));
        QFile::copy(executable, m_exe);
        QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFileDevice::ExeOwner);
        QString ini = QString::fromUtf8(
            loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini")).value_or(QByteArray()));
        const std::pair<const char *, QString> settings[] = {
            { "SongPath", music },
            { "DebugLevel", QStringLiteral("5") },
            { "RadioMode", QStringLiteral("false") },
            { "ScreenSaver", QStringLiteral("none") },
            { "AllowDuplicatesInQueue", QStringLiteral("true") },
            { "HideMousePointer", QStringLiteral("false") },
            { "EnableVisualisation", QStringLiteral("false") },
        };
        for (const auto &[key, value] : settings) {
            ini.replace(QRegularExpression(QStringLiteral("(?m)^%1\\s*=.*$").arg(key)),
                QString::fromLatin1(key) + QStringLiteral(" = ") + value);
        }
        QFile file(m_dir.filePath(QStringLiteral("jukebox.ini")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(ini.toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("JUKEBOX_AUDIO_OUTPUT"), QStringLiteral("null"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Jukebox()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(15000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    bool start()
    {
        m_process.start(m_exe, {});
        return m_process.waitForStarted(10000);
    }
    QString logPath() const { return m_dir.filePath(QStringLiteral("JBDEBUG.LOG")); }
    bool logContains(const QString &text) const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
    }
    size_t logLines() const { return readLog(logPath()).size(); }

private:
    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_process;
};

// Nine tones with titles, one a slot of the default skin's page.
bool makeMusic(const QString &folder)
{
    QDir().mkpath(folder);
    for (int n = 1; n <= 9; ++n) {
        const QString file = folder + QStringLiteral("/%1.mp3").arg(n);
        if (!run(QStringLiteral("ffmpeg"),
                { "-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=%1:duration=120").arg(300 + 40 * n), "-c:a",
                    "libmp3lame", "-metadata", QStringLiteral("title=Harbour Song %1").arg(n),
                    "-metadata", QStringLiteral("artist=Band %1").arg(QChar(u'A' + n - 1)),
                    file })) {
            return false;
        }
    }
    return true;
}

// What the X server shows in a rectangle of the screen.
QImage grab(QRect area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool differs(const QImage &a, const QImage &b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                    + std::abs(qBlue(p) - qBlue(q))
                > 24;
        }
    }
    return changed > 20;
}

// Polls the area until it differs from the picture before; the steady time it did, or none.
std::optional<double> untilChanged(QRect area, const QImage &before, const QElapsedTimer &clock)
{
    while (clock.elapsed() < 2000) {
        if (differs(grab(area), before)) {
            return double(clock.nsecsElapsed()) / 1e6;
        }
        QThread::usleep(500);
    }
    return std::nullopt;
}

struct Figures
{
    const char *name;
    std::vector<double> values;
};

void printRow(const Figures &figures, const char *goal)
{
    std::vector<double> v = figures.values;
    if (v.empty()) {
        std::printf("  %-46s    (no measurement)\n", figures.name);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("  %-46s %7.1f %7.1f %7.1f  %s\n", figures.name, v[v.size() / 2], v.front(),
        v.back(), goal);
}

// The centre of a slot's title line on the primary monitor: the default skin's grid
// (x 44, y 258, strips of 450 x 216, 18 and 16 apart, three a column from the top down) at
// its design size, the monitor's.
QPoint titleOfSlot(int slot)
{
    return QPoint(44 + (slot / 3) * (450 + 18) + 225, 258 + (slot % 3) * (216 + 16) + 54);
}

const QRect display3Box(1080, 30, 360, 64);

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int rounds = 12;
    QString executable = QCoreApplication::applicationDirPath() + QStringLiteral("/../jukebox");
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--rounds") && i + 1 < arguments.size()) {
            rounds = std::max(1, arguments.at(++i).toInt());
        } else if (arguments.at(i) == QLatin1String("--jukebox") && i + 1 < arguments.size()) {
            executable = arguments.at(++i);
        } else {
            std::fprintf(stderr, "usage: bench_touch_latency [--rounds n] [--jukebox path]\n");
            return 2;
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "no X server: run it under scripts/with-two-monitors.sh\n");
        return 2;
    }
    QTemporaryDir music;
    if (!makeMusic(music.filePath(QStringLiteral("music")))) {
        std::fprintf(stderr, "ffmpeg could not make the titles\n");
        return 2;
    }
    Jukebox jukebox(executable, music.filePath(QStringLiteral("music")));
    if (!jukebox.start()
        || !waitUntil([&] { return jukebox.logContains("Jukebox ready."); }, 60000)) {
        std::fprintf(stderr, "the jukebox did not get ready\n");
        return 1;
    }
    QThread::msleep(3000); // the home page's entrance and the first notices
    QByteArray window;
    run(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--class", "jukebox" }, &window);
    const QString windowId = QString::fromLatin1(window).split(u'\n', Qt::SkipEmptyParts).value(0);
    run(QStringLiteral("xdotool"), { "windowfocus", "--sync", windowId });
    std::printf(
        "jukebox %s, %d rounds\n", qPrintable(QFileInfo(executable).canonicalFilePath()), rounds);

    Figures cardShown { "tap: press -> card changed on screen", {} };
    Figures tapRuns { "tap: press -> selection checked (the tap runs)", {} };
    Figures tapQueued { "tap: press -> title in the play queue", {} };
    Figures keyShown { "key: press -> display 3 changed on screen", {} };
    Figures keyQueued { "key: press of the digit -> title in the play queue", {} };
    Figures tool { "xdotool alone: started to done (in every row)", {} };

    for (int round = 0; round < rounds; ++round) {
        // A title card away from the focused one (slot 0) and its frame.
        const QPoint title = titleOfSlot(3 + round % 6);
        run(QStringLiteral("xdotool"),
            { "mousemove", "--sync", QString::number(title.x()), QString::number(title.y()) });
        QThread::msleep(400);
        QElapsedTimer toolClock;
        toolClock.start();
        run(QStringLiteral("xdotool"), { "getmouselocation" });
        tool.values.push_back(double(toolClock.nsecsElapsed()) / 1e6);
        const QRect around(title - QPoint(40, 12), QSize(80, 24));
        const QImage before = grab(around);
        const size_t logFrom = jukebox.logLines();
        QProcess tap;
        QElapsedTimer clock;
        const double pressWall = wallMs(WallClock::now());
        clock.start();
        startXdotool(tap, { "mousedown", "1", "sleep", "0.04", "mouseup", "1" });
        if (const auto shown = untilChanged(around, before, clock)) {
            cardShown.values.push_back(*shown);
        }
        tap.waitForFinished(5000);
        QThread::msleep(1500); // the log is written at most 250 ms late; the splash ends
        const std::vector<LogLine> lines = readLog(jukebox.logPath());
        if (const auto checked
            = loggedAt(lines, logFrom, QStringLiteral("ValidateSelection:\tItem selected"))) {
            tapRuns.values.push_back(*checked - pressWall);
        }
        if (const auto queued
            = loggedAt(lines, logFrom, QStringLiteral("[ADDTRACK]:🚥\tAdding track to queue"))) {
            tapQueued.values.push_back(*queued - pressWall);
        }

        // A code typed: its letter shows on display 3, its digit queues the title.
        const QImage selector = grab(display3Box);
        QProcess letter;
        QElapsedTimer keyClock;
        keyClock.start();
        startXdotool(letter, { "key", "b" });
        if (const auto shown = untilChanged(display3Box, selector, keyClock)) {
            keyShown.values.push_back(*shown);
        }
        letter.waitForFinished(5000);
        QThread::msleep(300);
        const size_t digitFrom = jukebox.logLines();
        QProcess digit;
        const double digitWall = wallMs(WallClock::now());
        startXdotool(digit, { "key", QString::number(1 + round % 3) });
        digit.waitForFinished(5000);
        QThread::msleep(1500);
        if (const auto queued = loggedAt(readLog(jukebox.logPath()), digitFrom,
                QStringLiteral("[ADDTRACK]:🚥\tAdding track to queue"))) {
            keyQueued.values.push_back(*queued - digitWall);
        }
    }

    std::printf("  %-46s %7s %7s %7s  (ms)\n", "", "median", "min", "max");
    printRow(cardShown, "goal under 50");
    printRow(tapRuns, "");
    printRow(tapQueued, "goal under 300");
    printRow(keyShown, "");
    printRow(keyQueued, "");
    printRow(tool, "");
    return 0;
}
