// The real program's sound, recorded: it runs with its shipped output settings (no output
// chosen, as an owner starts it) against a private PulseAudio server whose null sink is
// recorded, on a real X server (scripts/with-two-monitors.sh), with real key presses.
// It skips only where no sound server or no X server can be started.
#include <gtest/gtest.h>

#include <iostream>

#include <QGuiApplication>
#include <QStandardPaths>

#include "JukeboxProcess.h"
#include "MediaFixtures.h"
#include "PrivateSoundServer.h"
#include "TestSupport.h"
#include "XTools.h"

namespace {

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
        ASSERT_TRUE(m_jukebox.isPrepared());
        ASSERT_TRUE(m_server->startRecording());
    }

    // The program with the shipped settings (its sound settings untouched), a library
    // and the given changes.
    void start(QList<std::pair<QString, QString>> settings)
    {
        settings.append({ QStringLiteral("SongPath"), music() });
        settings.append({ QStringLiteral("DebugLevel"), QStringLiteral("5") });
        settings.append({ QStringLiteral("ScreenSaver"), QStringLiteral("none") });
        ASSERT_TRUE(m_jukebox.writeSettings(settings));
        ASSERT_TRUE(m_jukebox.start(QStringLiteral("xcb"), JukeboxProcess::Sound::systemDefault,
            m_server->clientEnvironment()));
        ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Jukebox ready."), 30000))
            << log().toStdString();
        ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("[MAINUI]: ⚓🟢 Ready."), 30000))
            << log().toStdString();
    }
    void TearDown() override
    {
        if (m_jukebox.process().state() != QProcess::NotRunning) {
            EXPECT_EQ(m_jukebox.terminate(), 0);
            EXPECT_FALSE(log().contains(QStringLiteral("No sound output works")))
                << log().toStdString();
        }
    }
    QString music() const { return m_jukebox.path(QStringLiteral("music")); }
    QString log() const { return m_jukebox.log(); }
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

    JukeboxProcess m_jukebox;
    std::unique_ptr<PrivateSoundServer> m_server;
};

TEST_F(RealOutput, ACoinKeySoundsWhileNothingPlaysAndNoStreamStaysOpenBetweenSounds)
{
    ASSERT_TRUE(makeToneMp3(music() + QStringLiteral("/a.mp3"), 20, QStringLiteral("Alpha"),
        QStringLiteral("Band"), QStringLiteral("Album"), 440));
    start({ { QStringLiteral("RadioMode"), QStringLiteral("false") } });
    // The start-up sounds end; with nothing to play the jukebox keeps no stream open on the
    // sound server, which is then idle.
    EXPECT_TRUE(waitUntil([&] { return m_server->streams().isEmpty(); }, 20000))
        << m_server->streams().join(u'\n').toStdString();
    ASSERT_TRUE(waitForWindow(
        [](const auto &s, size_t from) { return rmsLevel(s, from, from + window) < silence; }));

    const size_t pressed = recordedLength();
    typeKeys({ QStringLiteral("F1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("BUTTON_ACTION: BTN_COIN1"), 5000))
        << log().toStdString();
    const auto heard = waitForWindow(
        [](const auto &s, size_t from) { return rmsLevel(s, from, from + window) > 50; }, pressed);
    ASSERT_TRUE(heard) << "the coin key's sound was not heard; " << nothingHeard(pressed);
    ASSERT_TRUE(waitForLength(pressed + 2 * samplesPerSecond));
    report("coin key, nothing playing", pressed, pressed + 2 * samplesPerSecond);
    EXPECT_TRUE(waitUntil([&] { return m_server->streams().isEmpty(); }, 20000));
}

struct TitleCase
{
    const char *name;
    const char *visualizer; // EnableVisualisation

    friend void PrintTo(const TitleCase &c, std::ostream *os) { *os << c.name; }
};

class RealOutputTitle : public RealOutput, public ::testing::WithParamInterface<TitleCase>
{
};

// An audio title plays through the track player with the visualizer off and through the
// audio engine with it on; the volume-down key lowers what is heard, mute silences it.
TEST_P(RealOutputTitle, IsHeardQuieterAfterVolumeDownAndSilentWhenMuted)
{
    const double tone = 440.0;
    ASSERT_TRUE(makeToneMp3(music() + QStringLiteral("/a.mp3"), 60, QStringLiteral("Alpha"),
        QStringLiteral("Band"), QStringLiteral("Album"), int(tone)));
    // The shipped radio in free play starts the one title on its own.
    start(
        { { QStringLiteral("EnableVisualisation"), QString::fromLatin1(GetParam().visualizer) } });
    const auto toneOf = [tone](const std::vector<qint16> &s, size_t from) {
        return toneLevel(s, from, from + window, tone);
    };
    const auto heard = waitForWindow(
        [&](const auto &s, size_t from) { return toneOf(s, from) > 200; }, 0, 30000);
    ASSERT_TRUE(heard) << "the title was not heard; " << nothingHeard(0);
    ASSERT_TRUE(waitForLength(*heard + 2 * window));
    const double before = toneOf(m_server->recorded(), *heard + window);
    report(std::string(GetParam().name) + ": title", *heard + window, *heard + 2 * window, tone);

    typeKeys({ QStringLiteral("KP_Subtract"), QStringLiteral("KP_Subtract"),
        QStringLiteral("KP_Subtract"), QStringLiteral("KP_Subtract") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("🔉Volume level: 80"), 5000))
        << log().toStdString();
    const auto lowered = waitForWindow([&](const auto &s, size_t from) {
        const double level = toneOf(s, from);
        return level > silence && level < 0.9 * before;
    });
    ASSERT_TRUE(lowered) << "the volume-down key did not lower the title; " << nothingHeard(*heard);
    ASSERT_TRUE(waitForLength(*lowered + 3 * window)); // the new level, settled
    report(std::string(GetParam().name) + ": title after volume down to 80", *lowered + 2 * window,
        *lowered + 3 * window, tone);

    typeKeys({ QStringLiteral("KP_Multiply") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("🔇Volume (muted)"), 5000))
        << log().toStdString();
    // Silent for a whole second: a quarter second can be a gap of a busy machine's stream
    // before the mute has reached the output.
    const auto muted = waitForWindow([](const auto &s, size_t from) {
        const size_t end = from + window;
        return end >= samplesPerSecond && rmsLevel(s, end - samplesPerSecond, end) < silence;
    });
    ASSERT_TRUE(muted) << "mute did not silence the title";
    // And it stays silent while the title plays on.
    const size_t after = *muted + window;
    ASSERT_TRUE(waitForLength(after + samplesPerSecond));
    const double mutedLevel = rmsLevel(m_server->recorded(), after, after + samplesPerSecond);
    EXPECT_LT(mutedLevel, silence);
    report(std::string(GetParam().name) + ": muted", after, after + samplesPerSecond);
    EXPECT_FALSE(log().contains(QStringLiteral("End of playback reached.")));
}

INSTANTIATE_TEST_SUITE_P(Players, RealOutputTitle,
    ::testing::Values(TitleCase { "TrackPlayer", "false" }, TitleCase { "AudioEngine", "true" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RealOutput, AShortMusicVideoIsHeard)
{
    const double tone = 660.0;
    ASSERT_TRUE(
        runFfmpeg({ "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=8", "-f", "lavfi",
                      "-i", QStringLiteral("sine=frequency=%1:duration=8").arg(tone) },
            { "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-metadata",
                "title=Clip", "-metadata", "artist=Band" },
            music() + QStringLiteral("/clip.mp4")));
    start({});
    const auto heard = waitForWindow(
        [&](const auto &s, size_t from) { return toneLevel(s, from, from + window, tone) > 200; },
        0, 30000);
    ASSERT_TRUE(heard) << "the video's sound was not heard; " << nothingHeard(0);
    ASSERT_TRUE(waitForLength(*heard + 2 * window));
    report("music video", *heard + window, *heard + 2 * window, tone);
    // The log is written apart from the sound, and may come after it.
    EXPECT_TRUE(m_jukebox.waitForLog(QStringLiteral("VIDEOPLAY:\tPlayer is playing."), 10000))
        << log().toStdString();
}

} // namespace
