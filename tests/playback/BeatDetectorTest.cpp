/*
 * Drives the beat detector with a clock that moves only when a test moves it, so the gaps between
 * beats are exact to the millisecond. The tests feed in spectra to check onsets and beat types, or
 * register bare beats to check intervals and tempo, then read the detector's shared state
 * directly. That state carries over from one beat to the next, so a test with several independent
 * sequences resets it and installs the clock source again before each one.
 */
#include "playback/BeatDetector.h"
#include "TestSupport.h"

using namespace std::chrono_literals;

namespace {

// A spectrum that rises sharply in one bin against a quiet previous frame.
class BeatDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeatClock::setSource([this] { return now; });
    }

    void beatAfter(std::chrono::milliseconds gap)
    {
        now += gap;
        registerBeat();
    }
    bool onsetAfter(std::chrono::milliseconds gap)
    {
        now += gap;
        FloatList quiet(256, 0.001f);
        // One bin rises from 0.001 to 1.0 while the rest stay equal, so the spectrum itself
        // qualifies as an onset and only the time since the last one decides the result.
        FloatList loud = quiet;
        loud[10] = 1.0f;
        return detectOnset(quiet, loud, 1.5);
    }

    BeatClock::TimePoint now { std::chrono::hours(1) };
};

TEST_F(BeatDetectorTest, FirstFrameIsOnlyStoredAndTinyRisesAreNoBeat)
{
    beatDetectionEnabled = true;
    FloatList frame(256, 0.0f);
    frame[5] = 0.5f;
    detectBeat(frame);
    EXPECT_EQ(previousSpectrum, frame);
    EXPECT_FALSE(beatDetected.value());
    EXPECT_TRUE(beatTimes.empty());

    FloatList silent(256, 0.0f);
    FloatList faint = silent;
    faint[20] = 0.008f; // a huge ratio, but not above the floor
    EXPECT_FALSE(detectOnset(silent, faint, 1.0));
    EXPECT_FALSE(detectOnset(silent, FloatList(100, 1.0f), 1.0)); // lengths differ
}

TEST_F(BeatDetectorTest, BeatsAreSpacedByThirtyPercentOfABeat)
{
    EXPECT_TRUE(onsetAfter(0ms));
    EXPECT_FALSE(onsetAfter(149ms)); // 120 BPM when none is known: 150 ms
    // The rejected onset did not restart the spacing: 149 + 1 ms since the accepted one reaches
    // the 150 ms.
    EXPECT_TRUE(onsetAfter(1ms));
    // A beat at 100 BPM lasts 600 ms, and 30 percent of that is 180 ms.
    currentBpm = 100.0; // 180 ms
    EXPECT_FALSE(onsetAfter(179ms));
    EXPECT_TRUE(onsetAfter(1ms));
}

TEST_F(BeatDetectorTest, IntervalBounds)
{
    struct Case
    {
        int ms;
        bool accepted;
    };
    for (const Case c :
        { Case { 199, false }, Case { 200, true }, Case { 2500, true }, Case { 2501, false } }) {
        SCOPED_TRACE(c.ms);
        resetBeatDetectorForTesting();
        BeatClock::setSource([this] { return now; });
        beatAfter(0ms);
        beatAfter(std::chrono::milliseconds(c.ms));
        EXPECT_EQ(beatIntervals.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(lastBeatTime, now); // moves even when rejected
    }
}

TEST_F(BeatDetectorTest, TempoShiftMedianAndClamps)
{
    beatAfter(0ms);
    for (int i = 0; i < 3; ++i) {
        beatAfter(500ms);
    }
    EXPECT_DOUBLE_EQ(*currentBpm.value(), 120.0); // the first value is taken unchanged
    // The mean before this beat is 500 ms, so the limit is 900 ms. The tempo is still smoothed
    // from the old value, giving 108 BPM.
    beatAfter(1000ms); // > 1.8 x the mean: history starts again
    EXPECT_EQ(beatIntervals, std::vector<int> { 1000 });
    EXPECT_DOUBLE_EQ(*currentBpm.value(), 0.8 * 120.0 + 0.2 * 60.0);

    resetBeatDetectorForTesting();
    BeatClock::setSource([this] { return now; });
    beatAfter(0ms);
    beatAfter(400ms);
    // 600 ms stays below 1.8 x 400 = 720 ms, so both intervals are kept.
    beatAfter(600ms);
    EXPECT_DOUBLE_EQ(*currentBpm.value(), 0.8 * 150.0 + 0.2 * 100.0); // upper middle of 400, 600

    resetBeatDetectorForTesting();
    BeatClock::setSource([this] { return now; });
    beatAfter(0ms);
    beatAfter(2500ms);
    EXPECT_DOUBLE_EQ(*currentBpm.value(), 30.0); // 24 raised to the lower limit
}

TEST_F(BeatDetectorTest, KeepsTwelveIntervalsAndForgetsAfterFiveSeconds)
{
    beatAfter(0ms);
    for (int i = 0; i < 13; ++i) {
        // Thirteen intervals, 300 to 312 ms, are one too many, so the oldest is dropped.
        beatAfter(std::chrono::milliseconds(300 + i));
    }
    ASSERT_EQ(beatIntervals.size(), 12u);
    EXPECT_EQ(beatIntervals.front(), 301);

    beatAfter(5001ms); // rejected, and every old time ages out
    EXPECT_TRUE(beatTimes.empty());
    beatAfter(500ms); // counts as a first beat
    EXPECT_EQ(beatTimes.size(), 1u);
    EXPECT_EQ(beatIntervals.size(), 12u);
}

TEST_F(BeatDetectorTest, ClassificationByStrongestRange)
{
    struct Case
    {
        int bin;
        BeatType type;
    };
    for (const Case c :
        { Case { 0, BeatType::kick }, Case { 8, BeatType::snare }, Case { 100, BeatType::hat } }) {
        FloatList frame(256, 0.0f);
        frame[c.bin] = 1.0f;
        EXPECT_EQ(classifyBeat(frame), c.type) << c.bin;
    }
    EXPECT_EQ(classifyBeat(FloatList(256, 0.0f)), BeatType::unknown);
    EXPECT_EQ(beatTypeName(BeatType::hat), "BeatType.hat");
}

} // namespace
