/*
 * Runs a private PulseAudio server and a recorder as child processes, and measures what was
 * recorded. The constructor writes the server's script and starts it; startRecording() then lets
 * parec write the sink's monitor to a raw file, which recorded() reads afresh at each call.
 * Server, clients and recorder meet through the socket in the temporary folder. The two level
 * functions work on the samples alone and need no server.
 */
#include "PrivateSoundServer.h"

#include <cmath>
#include <numbers>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "TestSupport.h"

// Each failure leaves its reason in m_whyNot and ends the set-up; an empty reason is what
// isRunning() reports as running.
PrivateSoundServer::PrivateSoundServer()
{
    for (const char *tool : { "pulseaudio", "pactl", "parec" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_whyNot
                = QStringLiteral("%1 is missing (packages pulseaudio, pulseaudio-utils)").arg(tool);
            return;
        }
    }
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    // The sink name "rec" ties three places together: this script, the readiness check in
    // startServer() and the "rec.monitor" source that parec reads. Change them together.
    writeFileBytes(m_dir.path() + QStringLiteral("/server.pa"),
        QStringLiteral("load-module module-native-protocol-unix socket=%1/native auth-anonymous=1\n"
                       "load-module module-null-sink sink_name=rec\n"
                       "set-default-sink rec\n")
            .arg(m_dir.path())
            .toUtf8());
    m_whyNot = startServer();
}

// Returns an empty string on success, otherwise the reason with the end of the server's log. The
// script file must exist already; restartServer() uses the one the constructor wrote.
QString PrivateSoundServer::startServer()
{
    const QString folder = m_dir.path();
    // Its own home and runtime folder: no user's configuration, no other server's socket.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(env);
    m_server.setStandardOutputFile(folder + QStringLiteral("/server.log"), QIODevice::Append);
    m_server.setStandardErrorFile(folder + QStringLiteral("/server.log"), QIODevice::Append);
    m_server.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("-n"), QStringLiteral("-F"), folder + QStringLiteral("/server.pa"),
            QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1") });
    // The wait also ends when the process dies, so a failed start need not use up the 10 seconds.
    // That is why the state is checked once more below.
    const bool up = m_server.waitForStarted(5000)
        && waitUntil(
            [this] {
                return m_server.state() != QProcess::Running
                    || pactl({ QStringLiteral("info") }).contains(QStringLiteral("rec"));
            },
            10000);
    if (!up || m_server.state() != QProcess::Running) {
        return QStringLiteral("pulseaudio did not start: ")
            + QString::fromUtf8(readFileBytes(folder + QStringLiteral("/server.log")))
                  .trimmed()
                  .right(300);
    }
    return QString();
}

// Both processes are waited for, because a QProcess that is still running cannot be started again
// by restartServer().
void PrivateSoundServer::killServer()
{
    m_server.kill();
    m_server.waitForFinished(5000);
    m_recorder.kill();
    m_recorder.waitForFinished(5000);
}

// Append keeps the samples from before the interruption, so one recording spans both runs of the
// server.
bool PrivateSoundServer::restartServer()
{
    return startServer().isEmpty() && startRecording(QIODevice::Append);
}

// The recorder stops before the server it is connected to. Each gets 5 seconds to end by itself
// before it is killed, and the temporary folder is removed after this body, when the members are
// destroyed.
PrivateSoundServer::~PrivateSoundServer()
{
    for (QProcess *process : { &m_recorder, &m_server }) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

// Holds just these two variables; a caller lays them over a full environment, as pactl() does, to
// keep PATH and the rest.
QProcessEnvironment PrivateSoundServer::clientEnvironment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PULSE_SERVER"),
        QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native"));
    // Outputs that try PipeWire first would find the desktop's own server, where one runs.
    env.insert(QStringLiteral("PIPEWIRE_REMOTE"), m_dir.path() + QStringLiteral("/no-pipewire"));
    return env;
}

// Gives the tool's standard output, or an empty string when it cannot start or takes more than 10
// seconds. The exit code is not looked at.
QString PrivateSoundServer::pactl(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(clientEnvironment());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

QStringList PrivateSoundServer::streams() const
{
    return pactl({ QStringLiteral("list"), QStringLiteral("sink-inputs"), QStringLiteral("short") })
        .split(u'\n', Qt::SkipEmptyParts);
}

bool PrivateSoundServer::startRecording(QIODevice::OpenMode mode)
{
    if (!isRunning()) {
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(clientEnvironment());
    m_recorder.setProcessEnvironment(env);
    // Counted before the recorder starts: with Append, data counts as arriving once the file
    // exceeds this size. After 22050 old samples the wait needs at least 22051; with Truncate, one
    // sample is enough.
    const size_t before = recorded().size();
    m_recorder.setStandardOutputFile(m_dir.path() + QStringLiteral("/recorded.raw"), mode);
    m_recorder.start(QStringLiteral("parec"),
        { QStringLiteral("-d"), QStringLiteral("rec.monitor"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=%1").arg(sampleRate), QStringLiteral("--channels=1"),
            QStringLiteral("--latency-msec=20") });
    // Recording once the null sink's clock has delivered its first samples.
    return m_recorder.waitForStarted(5000)
        && waitUntil(
            [&] {
                return m_recorder.state() != QProcess::Running
                    || recorded().size() > (mode & QIODevice::Append ? before : 0);
            },
            5000)
        && m_recorder.state() == QProcess::Running;
}

// Joins two bytes into a sample, low byte first, and ignores an odd byte at the end, which a
// recorder still writing may leave. The quint8 casts prevent sign extension: 34 12 gives 0x1234,
// or 4660, and FF FF gives -1.
std::vector<qint16> PrivateSoundServer::recorded() const
{
    const QByteArray bytes = readFileBytes(m_dir.path() + QStringLiteral("/recorded.raw"));
    std::vector<qint16> samples(size_t(bytes.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i]
            = qint16(quint8(bytes[qsizetype(2 * i)]) | (quint8(bytes[qsizetype(2 * i + 1)]) << 8));
    }
    return samples;
}

// An end beyond the recording is cut back, and an empty range gives 0 instead of a division by
// zero. Samples 3 and -4 give sqrt(25 / 2), about 3.54.
double rmsLevel(const std::vector<qint16> &samples, size_t from, size_t to)
{
    to = std::min(to, samples.size());
    if (from >= to) {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(to - from));
}

double toneLevel(const std::vector<qint16> &samples, size_t from, size_t to, double frequency)
{
    to = std::min(to, samples.size());
    if (from >= to) {
        return 0.0;
    }
    // Goertzel's filter at the one frequency; a sine of amplitude A gives A / sqrt(2).
    const double coefficient
        = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / PrivateSoundServer::sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // The squared magnitude at the frequency, taken from the last two filter values. Over whole
    // cycles a sine of amplitude 1000 in 441 samples has magnitude 1000 * 441 / 2 = 220500; times
    // sqrt(2) / 441 that is about 707.
    const double power = previous * previous + beforePrevious * beforePrevious
        - coefficient * previous * beforePrevious;
    const double n = double(to - from);
    // Rounding can push a power near zero below it, and the square root would then be NaN.
    return std::sqrt(std::max(0.0, power)) * std::sqrt(2.0) / n;
}
