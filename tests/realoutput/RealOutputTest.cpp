// The real program's sound, recorded: it runs with its shipped output settings (no output
// chosen, as an owner starts it) against a private PulseAudio server whose null sink is
// recorded, on a real X server (scripts/with-two-monitors.sh), with real key presses.
// It skips only where no sound server or no X server can be started.
#include "MediaFixtures.h"
#include "RealOutputFixture.h"

namespace {

using namespace realoutput;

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
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("BUTTON_ACTION: BTN_COIN1"), 5000))
        << log().toStdString();
    const auto heard = waitForWindow(
        [](const auto &s, size_t from) { return rmsLevel(s, from, from + window) > 50; }, pressed);
    ASSERT_TRUE(heard) << "the coin key's sound was not heard; " << nothingHeard(pressed);
    ASSERT_TRUE(waitForLength(pressed + 2 * samplesPerSecond));
    report("coin key, nothing playing", pressed, pressed + 2 * samplesPerSecond);
    EXPECT_TRUE(waitUntil([&] { return m_server->streams().isEmpty(); }, 20000));
}

class RealOutputTitle : public RealOutput, public ::testing::WithParamInterface<PlayerCase>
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
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("🔉Volume level: 80"), 5000))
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
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("🔇Volume (muted)"), 5000))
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

INSTANTIATE_TEST_SUITE_P(Players, RealOutputTitle, bothPlayers(), playerCaseName);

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
    EXPECT_TRUE(jukebox().waitForLog(QStringLiteral("VIDEOPLAY:\tPlayer is playing."), 10000))
        << log().toStdString();
}

// Where no output is named, libmpv tries its outputs in turn, and those that fail before the
// working one print their errors on the terminal (PipeWire's where none runs, as here). The
// players learn the working output from the first file that plays into it and open it
// directly from then on: titles leave the terminal quiet.
TEST_F(RealOutput, TitlesOpenTheWorkingOutputWithoutTryingTheOthersAgain)
{
    ASSERT_TRUE(makeToneMp3(music() + QStringLiteral("/a.mp3"), 3, QStringLiteral("Alpha"),
        QStringLiteral("Band"), QStringLiteral("Album"), 440));
    ASSERT_TRUE(makeToneMp3(music() + QStringLiteral("/b.mp3"), 3, QStringLiteral("Beta"),
        QStringLiteral("Band"), QStringLiteral("Album"), 440));
    // Read as a file, the terminal holds everything the program wrote before a log line.
    const QString terminal = jukebox().path(QStringLiteral("stderr.txt"));
    jukebox().process().setStandardErrorFile(terminal);
    // The shipped radio plays the titles one after the other, on the track player.
    start({ { QStringLiteral("EnableVisualisation"), QStringLiteral("false") } });
    ASSERT_TRUE(
        jukebox().waitForLog(QStringLiteral("every player opens that one from now on"), 30000))
        << log().toStdString();
    const qsizetype learned = readFileBytes(terminal).size();
    const QString playing = QStringLiteral("VIDEOPLAY:\tPlayer is playing.");
    ASSERT_TRUE(waitUntil([&] { return log().count(playing) >= 2; }, 60000)) << log().toStdString();
    const auto heard = waitForWindow(
        [](const auto &s, size_t from) { return toneLevel(s, from, from + window, 440) > 200; });
    ASSERT_TRUE(heard) << "the titles were not heard; " << nothingHeard(0);

    const QString before = QString::fromLocal8Bit(readFileBytes(terminal).left(learned));
    const QString after = QString::fromLocal8Bit(readFileBytes(terminal).mid(learned));
    const auto pipeWireLines = [](const QString &text) {
        qsizetype count = 0;
        for (const QString &line : text.split(u'\n')) {
            count += line.contains(QStringLiteral("pipewire"), Qt::CaseInsensitive)
                || line.contains(QStringLiteral("pw."));
        }
        return count;
    };
    std::cout << "[ RECORDED ] PipeWire lines on the terminal: " << pipeWireLines(before)
              << " before the output was learned, " << pipeWireLines(after) << " after"
              << std::endl;
    EXPECT_EQ(pipeWireLines(after), 0) << after.toStdString();
}

} // namespace
