#pragma once

// The fixture of the real-output tests: the real program with its shipped output settings
// (no output chosen, as an owner starts it) against a private PulseAudio server whose null
// sink is recorded, on a real X server (scripts/with-two-monitors.sh), with real key
// presses. It skips only where no sound server or no X server can be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QStandardPaths>

#include "JukeboxProcess.h"
#include "PrivateSoundServer.h"
#include "TestSupport.h"
#include "XTools.h"

namespace realoutput {

constexpr size_t samplesPerSecond = PrivateSoundServer::sampleRate;
// A window long enough for a level, short enough to follow a change.
constexpr size_t window = samplesPerSecond / 4;
// Below this a window counts as silence: a null sink records exact zeros.
constexpr double silence = 2.0;

class RealOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs a real X server (run under scripts/with-two-monitors.sh)";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
        }
        m_server = std::make_unique<PrivateSoundServer>();
        if (!m_server->isRunning()) {
            GTEST_SKIP() << "SKIPPED: no sound server can be started here: "
                         << m_server->whyNot().toStdString();
        }
        m_jukebox = std::make_unique<JukeboxProcess>();
        ASSERT_TRUE(m_jukebox->isPrepared());
        ASSERT_TRUE(m_server->startRecording());
    }

    // The program with the shipped settings (its sound settings untouched), a library
    // and the given changes.
    void start(QList<std::pair<QString, QString>> settings)
    {
        settings.append({ QStringLiteral("SongPath"), music() });
        settings.append({ QStringLiteral("DebugLevel"), QStringLiteral("5") });
        settings.append({ QStringLiteral("ScreenSaver"), QStringLiteral("none") });
        ASSERT_TRUE(m_jukebox->writeSettings(settings));
        ASSERT_TRUE(m_jukebox->start(QStringLiteral("xcb"), JukeboxProcess::Sound::systemDefault,
            m_server->clientEnvironment()));
        ASSERT_TRUE(m_jukebox->waitForLog(QStringLiteral("Jukebox ready."), 30000))
            << log().toStdString();
        ASSERT_TRUE(m_jukebox->waitForLog(QStringLiteral("[MAINUI]: ⚓🟢 Ready."), 30000))
            << log().toStdString();
    }
    // The program started without its intro music (a file that is not there): it would lie
    // under the titles.
    void startWithoutIntro(QList<std::pair<QString, QString>> settings)
    {
        settings.append({ QStringLiteral("IntroMusic"), QStringLiteral("no-intro.mp3") });
        start(settings);
    }
    // The same, and left until it is silent: the start's sounds are over.
    void startSilent(QList<std::pair<QString, QString>> settings)
    {
        startWithoutIntro(settings);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(waitUntil([&] { return m_server->streams().isEmpty(); }, 20000))
            << m_server->streams().join(u'\n').toStdString();
        ASSERT_TRUE(waitForWindow(
            [](const auto &s, size_t from) { return rmsLevel(s, from, from + window) < silence; }));
    }

    // Ends the program as an owner does and puts a fresh one in a new folder in its place
    // (its library still to be made), for a test that compares two runs; the recording
    // goes on.
    void startOver()
    {
        endProgram();
        m_jukebox = std::make_unique<JukeboxProcess>();
        ASSERT_TRUE(m_jukebox->isPrepared());
    }
    void TearDown() override
    {
        if (m_jukebox) {
            endProgram();
        }
    }
    void endProgram()
    {
        if (m_jukebox->process().state() != QProcess::NotRunning) {
            EXPECT_EQ(m_jukebox->terminate(), 0);
            EXPECT_FALSE(log().contains(QStringLiteral("No sound output works")))
                << log().toStdString();
        }
    }
    JukeboxProcess &jukebox() const { return *m_jukebox; }
    QString music() const { return m_jukebox->path(QStringLiteral("music")); }
    QString log() const { return m_jukebox->log(); }
    void typeKeys(const QStringList &keys)
    {
        ASSERT_TRUE(typeKeysInto(QStringLiteral("--class"), QStringLiteral("jukebox"), keys));
    }

    size_t recordedLength() const { return m_server->recorded().size(); }
    // Waits until the latest window of the recording meets the condition (given the
    // samples and where the window starts); that start, or none when the time is up.
    std::optional<size_t> waitForWindow(
        const std::function<bool(const std::vector<qint16> &, size_t)> &holds, size_t after = 0,
        int timeoutMs = 10000) const
    {
        std::optional<size_t> found;
        waitUntil(
            [&] {
                const std::vector<qint16> samples = m_server->recorded();
                if (samples.size() < after + window) {
                    return false;
                }
                const size_t from = samples.size() - window;
                if (holds(samples, from)) {
                    found = from;
                }
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    // Waits until the recording holds the given number of samples.
    bool waitForLength(size_t length) const
    {
        return waitUntil([&] { return recordedLength() >= length; },
            10000 + int(length * 1000 / samplesPerSecond));
    }
    // The loudest window recorded from a sample on, and the log's end: what a test that
    // heard nothing shows.
    std::string nothingHeard(size_t from) const
    {
        const std::vector<qint16> samples = m_server->recorded();
        double loudest = 0.0;
        for (size_t at = from; at + window <= samples.size(); at += window) {
            loudest = std::max(loudest, rmsLevel(samples, at, at + window));
        }
        const QStringList lines = log().split(u'\n');
        return "loudest window: RMS " + std::to_string(qRound(loudest)) + "; the log ends:\n"
            + lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(u'\n').toStdString();
    }
    // Prints and records a figure of a run.
    static void reportFigure(const std::string &what, double figure)
    {
        std::cout << "[ RECORDED ] " << what << ": RMS " << qRound(figure) << std::endl;
        ::testing::Test::RecordProperty(what, qRound(figure));
    }
    // Prints and records the level of a part of the recording, and of its tone alone
    // where it carries one: the figures of a run.
    void report(const std::string &what, size_t from, size_t to,
        std::optional<double> tone = std::nullopt) const
    {
        const std::vector<qint16> samples = m_server->recorded();
        const int level = qRound(rmsLevel(samples, from, to));
        std::cout << "[ RECORDED ] " << what << ": RMS " << level;
        ::testing::Test::RecordProperty(what, level);
        if (tone) {
            const int toneAlone = qRound(toneLevel(samples, from, to, *tone));
            std::cout << ", its " << qRound(*tone) << " Hz tone alone " << toneAlone;
            ::testing::Test::RecordProperty(what + " (tone)", toneAlone);
        }
        std::cout << std::endl;
    }

    std::unique_ptr<PrivateSoundServer> m_server;

private:
    std::unique_ptr<JukeboxProcess> m_jukebox;
};

// The two players of an audio title: the track player with the visualizer off, the audio
// engine with it on (as shipped).
struct PlayerCase
{
    const char *name;
    const char *visualizer; // EnableVisualisation

    friend void PrintTo(const PlayerCase &c, std::ostream *os) { *os << c.name; }
};

inline auto bothPlayers()
{
    return ::testing::Values(
        PlayerCase { "TrackPlayer", "false" }, PlayerCase { "AudioEngine", "true" });
}

inline std::string playerCaseName(const ::testing::TestParamInfo<PlayerCase> &info)
{
    return info.param.name;
}

} // namespace realoutput
