// The sound server gone in the middle of a title, as when the desktop's server crashes or
// is restarted, and back a few seconds later: the title waits, is heard again soon after
// the server is back, and plays on from where it was, to its end.
#include <QElapsedTimer>
#include <QThread>

#include "MediaFixtures.h"
#include "RealOutputFixture.h"
#include "RecordedSound.h"

namespace {

using namespace realoutput;

constexpr double tone = 3000.0;
constexpr double toneHeard = 300.0;
constexpr double titleSeconds = 12.0;

class LostServer : public RealOutput, public ::testing::WithParamInterface<PlayerCase>
{
protected:
    // The seconds of the recording from a sample on where the title's tone is heard.
    double heardSeconds(size_t from) const
    {
        const std::vector<double> levels = windowToneLevels(m_server->recorded(), from, tone);
        const auto heard
            = std::count_if(levels.begin(), levels.end(), [](double l) { return l > toneHeard; });
        return windowsMs(size_t(heard)) / 1000.0;
    }
    std::optional<size_t> waitForTone(size_t after, int timeoutMs) const
    {
        return waitForWindow(
            [](const auto &s, size_t from) {
                return toneLevel(s, from, from + window, tone) > toneHeard;
            },
            after, timeoutMs);
    }
    // The log's lines of the players and the output from a point on: what a failure shows.
    std::string outputLines(qsizetype from) const
    {
        QStringList found;
        for (const QString &line : log().mid(from).split(u'\n')) {
            if (line.contains(QStringLiteral("[PLAYER]")) || line.contains(QStringLiteral("output"))
                || line.contains(QStringLiteral("End of playback"))) {
                found << line;
            }
        }
        return "the log:\n" + found.join(u'\n').toStdString();
    }
    static void record(const std::string &what, double value)
    {
        std::cout << "[ RECORDED ] " << what << ": " << value << std::endl;
        ::testing::Test::RecordProperty(what, std::to_string(value));
    }
};

TEST_P(LostServer, HoldsTheTitleAndPlaysItOnOnceTheServerIsBack)
{
    ASSERT_TRUE(makeToneSong(music() + QStringLiteral("/tone.mp3"), titleSeconds,
        QStringLiteral("Tone"), QStringLiteral("Band"), QStringLiteral("Album"), int(tone)));
    startSilent({ { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("EnableVisualisation"), QString::fromLatin1(GetParam().visualizer) } });
    ASSERT_FALSE(HasFatalFailure());
    const size_t selected = recordedLength();
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    const auto started = waitForTone(selected, 30000);
    ASSERT_TRUE(started) << "the title was not heard; " << nothingHeard(selected);
    // Two seconds of it, then the server is gone for three.
    ASSERT_TRUE(waitForLength(*started + 2 * samplesPerSecond));
    const qsizetype logFrom = log().size();
    m_server->killServer();
    ASSERT_TRUE(waitUntil(
        [&] { return log().mid(logFrom).contains(QStringLiteral("sound output was lost")); },
        15000))
        << log().mid(logFrom).toStdString();
    QThread::sleep(3); // the outage itself: what the title must not run on through
    ASSERT_TRUE(m_server->restartServer()) << m_server->whyNot().toStdString();
    QElapsedTimer sinceBack;
    sinceBack.start();
    const size_t restarted = recordedLength();

    const auto back = waitForTone(restarted, 30000);
    ASSERT_TRUE(back) << "the title was not heard after the server came back; "
                      << nothingHeard(restarted);
    record(std::string(GetParam().name) + ": seconds from the server's return to the title",
        double(sinceBack.elapsed()) / 1000.0);
    EXPECT_TRUE(jukebox().waitForLog(QStringLiteral("sound output is back"), 10000))
        << log().mid(logFrom).toStdString();

    // The title plays on from where it was to its end: all of it is heard, but for what
    // the server took with it when it went.
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("End of playback reached."), 30000))
        << log().mid(logFrom).toStdString();
    const double heard = heardSeconds(selected);
    record(std::string(GetParam().name) + ": seconds of the title heard", heard);
    EXPECT_GT(heard, titleSeconds - 1.0)
        << "the title ran on while the server was gone; " << outputLines(logFrom);
    EXPECT_LT(heard, titleSeconds + 1.0)
        << "a part of the title was heard twice; " << outputLines(logFrom);
}

// The server gone while nothing plays, and a title chosen meanwhile (the first of the
// run on its player): it waits for the server instead of running its length unheard, is
// heard whole once the server is back, and counts as played only then.
TEST_P(LostServer, ATitleChosenWhileTheServerIsGoneWaitsForIt)
{
    const QString file = music() + QStringLiteral("/tone.mp3");
    ASSERT_TRUE(makeToneSong(file, 6, QStringLiteral("Tone"), QStringLiteral("Band"),
        QStringLiteral("Album"), int(tone)));
    startSilent({ { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("EnableVisualisation"), QString::fromLatin1(GetParam().visualizer) } });
    ASSERT_FALSE(HasFatalFailure());
    const qsizetype logFrom = log().size();
    m_server->killServer();
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil(
        [&] { return log().mid(logFrom).contains(QStringLiteral("sound output was lost")); },
        15000))
        << outputLines(logFrom);
    QThread::sleep(8); // longer than the title: what it must not run through unheard
    const QString counted = QStringLiteral("Play counted: \"") + file + u'"';
    EXPECT_FALSE(log().mid(logFrom).contains(counted)) << outputLines(logFrom);
    EXPECT_FALSE(log().mid(logFrom).contains(QStringLiteral("End of playback")))
        << outputLines(logFrom);

    ASSERT_TRUE(m_server->restartServer()) << m_server->whyNot().toStdString();
    const size_t restarted = recordedLength();
    ASSERT_TRUE(waitForTone(restarted, 30000))
        << "the title was not heard after the server came back; " << nothingHeard(restarted)
        << outputLines(logFrom);
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("End of playback reached."), 30000))
        << outputLines(logFrom);
    const double heard = heardSeconds(restarted);
    record(std::string(GetParam().name)
            + ": seconds heard of a title chosen while the "
              "server was gone",
        heard);
    EXPECT_GT(heard, 5.0) << outputLines(logFrom);
    EXPECT_EQ(log().mid(logFrom).count(counted), 1) << outputLines(logFrom);
}

INSTANTIATE_TEST_SUITE_P(Players, LostServer, bothPlayers(), playerCaseName);

} // namespace
