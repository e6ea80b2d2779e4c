// How loud the real program plays, recorded from the private sound server: one volume law
// for the track player (libmpv) and the audio engine, and skin sounds heard beside a title.
#include <cmath>

#include "MediaFixtures.h"
#include "RealOutputFixture.h"

namespace {

using namespace realoutput;

constexpr double titleTone = 440.0;

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The RMS of the loudest stretch of the given length in samples [from, to): how loud a
// short sound is heard.
double loudestStretch(const std::vector<qint16> &samples, size_t from, size_t to, size_t length)
{
    double loudest = 0.0;
    for (size_t at = from; at + length <= std::min(to, samples.size()); at += length / 20) {
        loudest = std::max(loudest, rmsLevel(samples, at, at + length));
    }
    return loudest;
}

class RealOutputLevels : public RealOutput
{
protected:
    // The title's tone level over five windows from a sample on: their median, which
    // neither a gap of a busy machine's stream nor a window caught before a change moves.
    double settledToneLevel(size_t from)
    {
        constexpr size_t count = 5;
        EXPECT_TRUE(waitForLength(from + count * window));
        const std::vector<qint16> samples = m_server->recorded();
        std::vector<double> levels;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = from + i * window;
            levels.push_back(toneLevel(samples, at, at + window, titleTone));
        }
        std::nth_element(levels.begin(), levels.begin() + count / 2, levels.end());
        return levels[count / 2];
    }

    struct TitleLevels
    {
        double full = 0.0; // at the shipped volume of 100 %
        double lowered = 0.0; // at 80 %
    };
    // A title that the shipped radio plays as soon as the program is ready, on the player
    // the visualizer setting chooses, at the shipped 100 % and after four presses of the
    // volume-down key (the shipped step of 5) at 80 %.
    TitleLevels titleLevels(const char *visualizer, const std::string &player)
    {
        TitleLevels levels;
        EXPECT_TRUE(makeToneMp3(music() + QStringLiteral("/a.mp3"), 60, QStringLiteral("Alpha"),
            QStringLiteral("Band"), QStringLiteral("Album"), int(titleTone)));
        const size_t begun = recordedLength();
        start({ { QStringLiteral("EnableVisualisation"), QString::fromLatin1(visualizer) } });
        if (HasFatalFailure()) {
            return levels;
        }
        const auto toneOf = [](const std::vector<qint16> &s, size_t from) {
            return toneLevel(s, from, from + window, titleTone);
        };
        const auto heard = waitForWindow(
            [&](const auto &s, size_t from) { return toneOf(s, from) > 200; }, begun, 30000);
        EXPECT_TRUE(heard) << player << ": the title was not heard; " << nothingHeard(begun);
        if (!heard) {
            return levels;
        }
        levels.full = settledToneLevel(*heard + window);
        reportFigure(player + ": title at 100 %", levels.full);

        typeKeys({ QStringLiteral("KP_Subtract"), QStringLiteral("KP_Subtract"),
            QStringLiteral("KP_Subtract"), QStringLiteral("KP_Subtract") });
        EXPECT_TRUE(jukebox().waitForLog(QStringLiteral("🔉Volume level: 80"), 5000))
            << log().toStdString();
        const double full = levels.full;
        const auto lowered = waitForWindow([&](const auto &s, size_t from) {
            const double level = toneOf(s, from);
            return level > silence && level < 0.95 * full;
        });
        EXPECT_TRUE(lowered) << player << ": the volume-down key did not lower the title";
        if (!lowered) {
            return levels;
        }
        levels.lowered = settledToneLevel(*lowered + window);
        reportFigure(player + ": title at 80 %", levels.lowered);
        EXPECT_FALSE(log().contains(QStringLiteral("End of playback reached.")));
        return levels;
    }
};

// At every percentage both players give the same linear gain: a title at 80 % sounds at
// 0.8 of its level at 100 % whichever player plays it.
TEST_F(RealOutputLevels, ATitleAt80PercentSoundsAlikeOnBothPlayers)
{
    const TitleLevels track = titleLevels("false", "TrackPlayer");
    ASSERT_FALSE(HasFailure());
    startOver();
    const TitleLevels engine = titleLevels("true", "AudioEngine");
    ASSERT_FALSE(HasFailure());

    EXPECT_NEAR(decibels(track.lowered / track.full), decibels(0.8), 1.0)
        << "track player: " << track.lowered << " of " << track.full;
    EXPECT_NEAR(decibels(engine.lowered / engine.full), decibels(0.8), 1.0)
        << "audio engine: " << engine.lowered << " of " << engine.full;
    EXPECT_NEAR(decibels(track.lowered / engine.lowered), 0.0, 1.0)
        << "at 80 %: track player " << track.lowered << ", audio engine " << engine.lowered;
}

// The coin key's sound at the shipped settings (effects at half the master volume while
// nothing plays) is clearly heard: its loudest fifth of a second at a quarter of a title's
// level or more.
TEST_F(RealOutputLevels, TheCoinKeySoundsClearlyBesideATitle)
{
    ASSERT_TRUE(makeToneMp3(music() + QStringLiteral("/a.mp3"), 60, QStringLiteral("Alpha"),
        QStringLiteral("Band"), QStringLiteral("Album"), int(titleTone)));
    start({ { QStringLiteral("RadioMode"), QStringLiteral("false") } });
    // The start-up sounds end first.
    EXPECT_TRUE(waitUntil([&] { return m_server->streams().isEmpty(); }, 20000))
        << m_server->streams().join(u'\n').toStdString();
    const auto silent
        = [](const auto &s, size_t from) { return rmsLevel(s, from, from + window) < silence; };
    ASSERT_TRUE(waitForWindow(silent));

    const size_t pressed = recordedLength();
    typeKeys({ QStringLiteral("F1") });
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("BUTTON_ACTION: BTN_COIN1"), 5000))
        << log().toStdString();
    const auto heard = waitForWindow(
        [](const auto &s, size_t from) { return rmsLevel(s, from, from + window) > 20; }, pressed);
    ASSERT_TRUE(heard) << "the coin key's sound was not heard; " << nothingHeard(pressed);
    // The whole sound, and the silence after it.
    ASSERT_TRUE(waitForWindow(silent, *heard + window));
    const double coin
        = loudestStretch(m_server->recorded(), pressed, recordedLength(), samplesPerSecond / 5);
    reportFigure("coin key, loudest 0.2 s", coin);

    // The radio key starts the title; its level where it plays alone, its key's sound passed.
    typeKeys({ QStringLiteral("F5") });
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("BUTTON_ACTION: BTN_RADIO"), 5000))
        << log().toStdString();
    const size_t radio = recordedLength();
    const auto alone = waitForWindow(
        [](const auto &s, size_t from) {
            const double tone = toneLevel(s, from, from + window, titleTone);
            return tone > 200 && rmsLevel(s, from, from + window) < 1.02 * tone;
        },
        radio, 30000);
    ASSERT_TRUE(alone) << "the title was not heard alone; " << nothingHeard(radio);
    const double title = toneLevel(m_server->recorded(), *alone, *alone + window, titleTone);
    reportFigure("title alone at 100 %", title);
    EXPECT_GE(coin, title / 4) << "coin " << coin << ", title " << title;
}

} // namespace
