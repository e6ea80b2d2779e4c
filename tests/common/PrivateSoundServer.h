#pragma once

#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own, in a temporary folder: one null sink as its
// default output, whose monitor records whatever the programs play into it. No speakers
// and no other sound server are needed, and nothing else on the machine is heard.
class PrivateSoundServer
{
public:
    static constexpr int sampleRate = 22050; // of the recording: mono, 16 bits

    // Starts the server; isRunning() tells whether that worked, whyNot() why not.
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    bool isRunning() const { return m_whyNot.isEmpty(); }
    const QString &whyNot() const { return m_whyNot; }
    // What a program needs to play into this server (PULSE_SERVER).
    QProcessEnvironment clientEnvironment() const;
    // The playback streams the server carries now, one line each.
    QStringList streams() const;

    // Records the sink from now on; recorded() gives every sample since (appended to what
    // was recorded before, with Append).
    bool startRecording(QIODevice::OpenMode mode = QIODevice::Truncate);
    std::vector<qint16> recorded() const;

    // The sound server gone at once, as a crash or a restart of the desktop's server takes
    // it (the recording stops with it), and started again on the same socket, recording on.
    void killServer();
    bool restartServer();

private:
    QString startServer();
    QString pactl(const QStringList &arguments) const;

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_recorder;
    QString m_whyNot;
};

// The root mean square of samples [from, to) of a recording; 0 for silence.
double rmsLevel(const std::vector<qint16> &samples, size_t from, size_t to);
// The root mean square of the part of samples [from, to) at one frequency: a tone's own
// level, whatever short sounds play beside it.
double toneLevel(const std::vector<qint16> &samples, size_t from, size_t to, double frequency);
