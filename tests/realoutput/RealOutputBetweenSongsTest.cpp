// What is heard between two titles, recorded from the real program's shipped outputs with
// real keys on its window: how soon the next title follows the last sound of the one
// before, that a skip or a stop given while a title loads is the last word, and that the
// pause key holds the music, between titles too, and is one toggle a press.
#include <algorithm>
#include <optional>

#include <QDateTime>
#include <QRegularExpression>

#include "MediaFixtures.h"
#include "RealOutputFixture.h"
#include "RecordedSound.h"

namespace {

using namespace realoutput;

// The titles' own tones, far enough apart that a 20 ms window tells one from the other,
// and where the skin's key sounds are weak: at full scale the skip sound reaches 400 at
// 3 kHz and 180 at 4 kHz in a 20 ms window, the others less (they play at a quarter or a
// half of it), where below 1 kHz most reach thousands.
constexpr double firstTone = 3000.0;
constexpr double nextTone = 4000.0;
// A tone's level above this in a 20 ms window is that title heard; a title at the shipped
// volume lies in the thousands, and the other tone's leak and the key sounds below.
constexpr double toneHeard = 300.0;

class BetweenSongs : public RealOutput
{
protected:
    // Two titles in the first two places of the page (A1, A2: the page is in artist
    // order), each of its own tone, encoded as songs are: the next one, five minutes long,
    // takes as long to get ready as a song does.
    void makeTitles(double firstSeconds)
    {
        ASSERT_TRUE(makeToneSong(firstFile(), firstSeconds, QStringLiteral("First Song"),
            QStringLiteral("Band A"), QStringLiteral("Album"), int(firstTone)));
        ASSERT_TRUE(makeToneSong(nextFile(), 300, QStringLiteral("Next Song"),
            QStringLiteral("Band B"), QStringLiteral("Album"), int(nextTone)));
    }
    QString firstFile() const { return music() + QStringLiteral("/first.mp3"); }
    QString nextFile() const { return music() + QStringLiteral("/next.mp3"); }

    // The log from a point on (a length of log() taken earlier).
    QString logSince(qsizetype from) const { return log().mid(from); }
    qsizetype countSince(qsizetype from, const QString &text) const
    {
        return logSince(from).count(text);
    }
    bool waitForCount(qsizetype from, const QString &text, qsizetype count, int timeoutMs) const
    {
        return waitUntil([&] { return countSince(from, text) >= count; }, timeoutMs);
    }

    // Selects A1, then A2 (150 ms between the keys, as a hand types), and waits until both
    // are in the queue.
    void queueBothTitles()
    {
        const qsizetype from = log().size();
        typeKeys(
            { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("2") });
        ASSERT_TRUE(waitForCount(from, QStringLiteral("Adding track to queue:"), 2, 10000))
            << playLines(from);
    }
    // Waits until the tone is heard in a quarter second recorded after the sample; where it
    // starts, or none.
    std::optional<size_t> waitForTone(double tone, size_t after, int timeoutMs) const
    {
        return waitForWindow(
            [tone](const auto &s, size_t from) {
                return toneLevel(s, from, from + window, tone) > 200;
            },
            after, timeoutMs);
    }
    // The loudest 20 ms of the tone recorded from the sample on.
    double loudestTone(double tone, size_t from) const
    {
        const std::vector<double> levels = windowToneLevels(m_server->recorded(), from, tone);
        return levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    }
    // The log's lines of keys, loads, plays and stops from a point on: what a failure shows.
    std::string playLines(qsizetype from) const
    {
        static const QRegularExpression lines(QStringLiteral(
            "(?m)^.*(BUTTON_ACTION|Loading:|Play counted|End of queue|End of playback|"
            "Playback (paused|resumed|enabled)|Nothing is playing|is playing|Play requested).*$"));
        QStringList found;
        auto matches = lines.globalMatch(logSince(from));
        while (matches.hasNext()) {
            const QString line = matches.next().captured(0);
            if (!line.contains(QStringLiteral("SnackbarQueue"))) {
                found << line;
            }
        }
        return "the log:\n" + found.join(u'\n').toStdString();
    }
    void pressKeys(const QStringList &keys, int delayMs)
    {
        ASSERT_TRUE(
            typeKeysInto(QStringLiteral("--class"), QStringLiteral("jukebox"), keys, delayMs));
    }
    static void record(const std::string &what, double value)
    {
        std::cout << "[ RECORDED ] " << what << ": " << qRound(value) << std::endl;
        ::testing::Test::RecordProperty(what, qRound(value));
    }
};

class BetweenSongsNextTitle : public BetweenSongs, public ::testing::WithParamInterface<PlayerCase>
{
};

// Two titles queued by their codes: the second starts as the first ends, without the
// dead air of a player that is got ready only once the first has ended. The song delay is
// the shipped skin's few milliseconds.
TEST_P(BetweenSongsNextTitle, FollowsTheLastSoundOfTheTitleBeforeWellWithinASecond)
{
    makeTitles(4);
    startSilent({ { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("EnableVisualisation"), QString::fromLatin1(GetParam().visualizer) } });
    const size_t from = recordedLength();
    queueBothTitles();
    const auto next = waitForTone(nextTone, from, 30000);
    ASSERT_TRUE(next) << "the second title was not heard; " << nothingHeard(from);
    ASSERT_TRUE(waitForLength(*next + 2 * window));

    const std::vector<TitleChange> changes
        = titleChanges(m_server->recorded(), from, { firstTone, nextTone }, toneHeard);
    ASSERT_FALSE(changes.empty()) << "the first title was not heard before the second";
    const TitleChange &change = changes.front();
    EXPECT_EQ(change.fromTone, 0);
    EXPECT_EQ(change.toTone, 1);
    record(std::string(GetParam().name) + ": ms between the titles", change.gapMs);
    record(std::string(GetParam().name) + ": ms of it silent", change.silentMs);
    EXPECT_LT(change.gapMs, 300.0) << "of it silent: " << change.silentMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(Players, BetweenSongsNextTitle, bothPlayers(), playerCaseName);

struct SkipCase
{
    const char *name;
    int songDelayMs; // 0: the shipped skin's few milliseconds
};

class BetweenSongsSkips : public BetweenSongs, public ::testing::WithParamInterface<SkipCase>
{
};

// Two titles queued on the audio engine, and the skip key pressed twice 30 ms apart (then
// ten times): the first skip starts the second title loading (the engine decodes its first
// seconds before it plays), the next ones reach the end of the queue while it loads, or,
// with a song delay of a second, wait their own delay while it loads and plays. The last
// request wins: the title that was on its way is never heard nor counted as played,
// nothing plays until the next selection, and that one is heard.
TEST_P(BetweenSongsSkips, WhileTheNextTitleLoadsLeaveSilenceAndCountNothing)
{
    if (GetParam().songDelayMs > 0) {
        ASSERT_TRUE(jukebox().unpackSkinsWith({ { QStringLiteral("Timers"),
            QStringLiteral("InterSongDelay"), QString::number(GetParam().songDelayMs) } }));
    }
    makeTitles(60);
    startSilent({ { QStringLiteral("RadioMode"), QStringLiteral("false") } });
    const QString counted = QStringLiteral("Play counted: \"") + nextFile() + u'"';
    for (const int skips : { 2, 10 }) {
        SCOPED_TRACE(std::to_string(skips) + " skips 30 ms apart");
        // The keys reach the jukebox 30 ms apart give or take what the machine adds, and a
        // title may load in less: a second skip that comes after the title has started is a
        // skip of that title, which is heard and counted as it should be. Such a try does
        // not show the race, and is made again, as a person would press again.
        for (int attempt = 1;; ++attempt) {
            SCOPED_TRACE("try " + std::to_string(attempt));
            const size_t selected = recordedLength();
            queueBothTitles();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(waitForTone(firstTone, selected, 30000))
                << "the first title was not heard; " << nothingHeard(selected);

            const qsizetype logFrom = log().size();
            const size_t skipped = recordedLength();
            pressKeys(QStringList(skips, QStringLiteral("Tab")), 30);
            ASSERT_TRUE(
                waitForCount(logFrom, QStringLiteral("BUTTON_ACTION: BTN_SKIP"), skips, 10000))
                << playLines(logFrom);
            // The first skip passes the second title by, each later one reaches the end of
            // the queue, after its own song delay.
            ASSERT_TRUE(waitForCount(logFrom, QStringLiteral("End of queue reached at position"),
                skips - 1, 15000 + skips * GetParam().songDelayMs))
                << playLines(logFrom);
            // Whatever was still loading has had time to start: three seconds recorded after
            // the stop, the last two of them past the skip keys' own sounds.
            const size_t stopped = recordedLength();
            ASSERT_TRUE(waitForLength(stopped + 3 * samplesPerSecond));
            const QString lines = logSince(logFrom);
            const qsizetype secondSkip = lines.indexOf(QStringLiteral("BUTTON_ACTION: BTN_SKIP"),
                lines.indexOf(QStringLiteral("BUTTON_ACTION: BTN_SKIP")) + 1);
            const qsizetype started = lines.indexOf(QStringLiteral("Play requested."),
                lines.indexOf(QStringLiteral("Loading: \"") + nextFile()));
            if (started >= 0 && started < secondSkip && attempt < 5) {
                std::printf("the title had started before the second skip came; again\n");
                continue;
            }
            const double loading = loudestTone(nextTone, skipped);
            record(std::to_string(skips) + " skips: the skipped title's loudest 20 ms", loading);
            EXPECT_LT(loading, toneHeard)
                << "the title skipped while it loaded was heard; " << playLines(logFrom);
            const double after = rmsLevel(
                m_server->recorded(), stopped + samplesPerSecond, stopped + 3 * samplesPerSecond);
            EXPECT_LT(after, silence) << "something played after the end of the queue";
            EXPECT_FALSE(lines.contains(counted)) << playLines(logFrom);
            break;
        }
        if (HasFailure()) {
            return; // the next row would start from what this one left
        }
    }
    // The next selection is heard.
    const size_t selected = recordedLength();
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    EXPECT_TRUE(waitForTone(firstTone, selected, 30000))
        << "the selection after the skips was not heard; " << nothingHeard(selected);
}

INSTANTIATE_TEST_SUITE_P(SongDelays, BetweenSongsSkips,
    ::testing::Values(SkipCase { "Shipped", 0 }, SkipCase { "OneSecond", 1000 }),
    [](const ::testing::TestParamInfo<SkipCase> &info) { return std::string(info.param.name); });

class BetweenSongsPause : public BetweenSongs, public ::testing::WithParamInterface<PlayerCase>
{
};

// A song delay of four seconds: the pause key pressed in it, after the first title ended,
// holds the next title until the key is pressed again, and that resume is heard.
TEST_P(BetweenSongsPause, HoldsTheNextTitleUntilTheResumeAndTheResumeIsHeard)
{
    ASSERT_TRUE(jukebox().unpackSkinsWith({ { QStringLiteral("Timers"),
        QStringLiteral("InterSongDelay"), QStringLiteral("4000") } }));
    makeTitles(3);
    startSilent({ { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("EnableVisualisation"), QString::fromLatin1(GetParam().visualizer) } });
    const size_t selected = recordedLength();
    queueBothTitles();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForTone(firstTone, selected, 30000))
        << "the first title was not heard; " << nothingHeard(selected);
    ASSERT_TRUE(jukebox().waitForLog(QStringLiteral("End of playback reached."), 20000))
        << playLines(0);

    const qsizetype logFrom = log().size();
    const size_t paused = recordedLength();
    typeKeys({ QStringLiteral("space") });
    ASSERT_TRUE(waitForCount(logFrom, QStringLiteral("BUTTON_ACTION: BTN_PAUSE"), 1, 5000))
        << playLines(logFrom);
    // The song delay runs out meanwhile, with seconds to spare.
    ASSERT_TRUE(waitForLength(paused + 8 * samplesPerSecond));
    const double held = loudestTone(nextTone, paused);
    record(std::string(GetParam().name) + ": the next title's loudest 20 ms while paused", held);
    ASSERT_LT(held, toneHeard) << "the next title played through the pause; " << playLines(logFrom);

    const size_t resumed = recordedLength();
    typeKeys({ QStringLiteral("space") });
    EXPECT_TRUE(waitForTone(nextTone, resumed, 15000))
        << "the next title was not heard after the resume; " << nothingHeard(resumed);
}

INSTANTIATE_TEST_SUITE_P(Players, BetweenSongsPause, bothPlayers(), playerCaseName);

// The pause key pressed forty times while the audio engine plays (the shipped visualizer
// on): every press is one toggle, twenty pauses and twenty resumes that the log tells in
// turn, and the title plays after the last. 250 ms apart each is heard (the title silent
// after each pause, heard again after each resume); 30 ms apart the presses come faster
// than a pause or a resume can be heard, and faster than any hold of the event loop, whose
// presses meanwhile would be handled back to back afterwards, some on a state they did
// not see.
TEST_F(BetweenSongs, ThePauseKeyPressedFortyTimesIsTwentyPausesAndTwentyResumes)
{
    ASSERT_TRUE(makeToneSong(firstFile(), 300, QStringLiteral("First Song"),
        QStringLiteral("Band A"), QStringLiteral("Album"), int(firstTone)));
    // The shipped radio in free play starts the one title on its own.
    startWithoutIntro({});
    ASSERT_FALSE(HasFatalFailure());
    const auto heard = waitForTone(firstTone, 0, 30000);
    ASSERT_TRUE(heard) << "the title was not heard; " << nothingHeard(0);
    ASSERT_TRUE(waitForLength(*heard + 2 * window));

    struct Presses
    {
        int apartMs;
        bool eachHeard;
    };
    for (const Presses presses : { Presses { 250, true }, Presses { 30, false } }) {
        SCOPED_TRACE(std::to_string(presses.apartMs) + " ms apart");
        const qsizetype logFrom = log().size();
        const size_t from = recordedLength();
        // Ten presses a run of the tool, four runs, as far apart as the presses.
        for (int run = 0; run < 4; ++run) {
            if (run > 0) {
                runEventsFor(presses.apartMs);
            }
            pressKeys(QStringList(10, QStringLiteral("space")), presses.apartMs);
        }
        const QString press = QStringLiteral("BUTTON_ACTION: BTN_PAUSE");
        EXPECT_TRUE(waitForCount(logFrom, press, 40, 30000)) << countSince(logFrom, press);
        static const QRegularExpression toggle(
            QStringLiteral("(?m): Playback (paused|resumed)\\.$"));
        const auto turns = [&] {
            QString letters;
            auto matches = toggle.globalMatch(logSince(logFrom));
            while (matches.hasNext()) {
                letters += matches.next().captured(1) == QLatin1String("paused") ? u'P' : u'R';
            }
            return letters;
        };
        waitUntil([&] { return turns().size() >= 40; }, 15000);
        EXPECT_EQ(turns(), QStringLiteral("PR").repeated(20))
            << "P: \"Playback paused.\", R: \"Playback resumed.\"; " << playLines(logFrom);
        // The last press resumes: the title is heard again, and a second more is recorded.
        const auto last = waitForTone(firstTone, recordedLength(), 15000);
        ASSERT_TRUE(last) << "the title was not heard after the last press; " << nothingHeard(from);
        ASSERT_TRUE(waitForLength(*last + 4 * window));
        if (!presses.eachHeard) {
            continue;
        }
        // The title's silences of at least 120 ms (a pause lasts a quarter second; a lost
        // buffer is shorter), each followed by the title again. How long each pause held by
        // the program's own log tells a late press from a pause not heard.
        static const QRegularExpression stamped(QStringLiteral("(?m)^(\\d{4}-\\d\\d-\\d\\d "
                                                               "\\d\\d:\\d\\d:\\d\\d\\.\\d+): "
                                                               "Playback (paused|resumed)\\.$"));
        std::optional<QDateTime> pausedAt;
        std::string heldMs;
        for (auto matches = stamped.globalMatch(logSince(logFrom)); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            const QDateTime at = QDateTime::fromString(
                match.captured(1).left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (match.captured(2) == QLatin1String("paused")) {
                pausedAt = at;
            } else if (pausedAt) {
                heldMs += std::to_string(pausedAt->msecsTo(at)) + " ";
            }
        }
        const std::vector<double> levels = windowToneLevels(m_server->recorded(), from, firstTone);
        const std::vector<WindowRun> silences = runsWhere(
            levels, [](double level) { return level < toneHeard; }, 6);
        record("silences of the title, presses 250 ms apart", double(silences.size()));
        std::string lengths;
        for (const WindowRun &run : silences) {
            lengths += std::to_string(qRound(windowsMs(run.length))) + " ";
        }
        EXPECT_EQ(silences.size(), 20u)
            << "their lengths in ms: " << lengths << "; the pauses by the log: " << heldMs;
        ASSERT_FALSE(silences.empty());
        EXPECT_LT(silences.back().first + silences.back().length, levels.size())
            << "the title was not heard after the last silence";
    }
}

} // namespace
