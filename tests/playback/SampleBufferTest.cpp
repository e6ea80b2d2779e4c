#include <numeric>

#include "TestSupport.h"
#include "WavWriter.h"
#include "playback/AudioDecoder.h"
#include "playback/SampleBuffer.h"

namespace {

std::int16_t patternAt(std::size_t index) { return std::int16_t(index * 7919 % 65521 - 32760); }

// Appends count pattern samples in pieces of the given size, as the decoder does.
void appendPattern(SampleBuffer &buffer, std::size_t count, std::size_t piece)
{
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(piece, count - done);
        std::int16_t *room = buffer.appendSpace(n + 64); // asks for more than it writes
        ASSERT_NE(room, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            room[i] = patternAt(buffer.size() + i);
        }
        buffer.commit(n);
        done += n;
    }
}

::testing::AssertionResult holdsPattern(const SampleBuffer &buffer, std::size_t count)
{
    if (buffer.size() != count) {
        return ::testing::AssertionFailure() << "size " << buffer.size() << ", expected " << count;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (buffer[i] != patternAt(i)) {
            return ::testing::AssertionFailure() << "sample " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(SampleBufferTest, KeepsEverySampleThroughGrowthSlackReleaseAndMoves)
{
    struct Case
    {
        const char *name;
        std::size_t reserved; // samples reserved before writing
        std::size_t written;
        bool mapAhead;
    };
    const Case cases[] = {
        { "no reserve, grown many times", 0, 700'000, false },
        { "reserve falls short", 100'000, 3'000'000, false },
        { "reserve too large", 8'000'000, 1'234'567, false },
        { "pages mapped ahead while writing", 6'000'000, 5'999'000, true },
        { "mapped ahead, then grown past the reserve", 2'000'000, 4'500'000, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SampleBuffer buffer;
        ASSERT_TRUE(buffer.reserve(c.reserved));
        if (c.mapAhead) {
            buffer.mapAheadOfWriter();
        }
        appendPattern(buffer, c.written, 2304); // one stereo mp3 frame
        buffer.releaseSlack();
        EXPECT_GE(buffer.capacity(), buffer.size());
        EXPECT_LT(buffer.capacity() - buffer.size(), 4096u); // no more than a page of slack
        EXPECT_TRUE(holdsPattern(buffer, c.written));

        SampleBuffer moved(std::move(buffer));
        EXPECT_TRUE(buffer.empty());
        EXPECT_TRUE(holdsPattern(moved, c.written));
    }
}

TEST(SampleBufferTest, CopiesFromAList)
{
    std::vector<std::int16_t> samples(1000);
    std::iota(samples.begin(), samples.end(), std::int16_t(-500));
    SampleBuffer buffer;
    buffer = samples;
    ASSERT_EQ(buffer.size(), samples.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), samples.begin()));
    buffer = std::vector<std::int16_t> {};
    EXPECT_TRUE(buffer.empty());
}

class DecodedSamplesTest : public AppFolderTest
{
};

// Long enough for the pages to be mapped ahead of the decoder; at the engine's own rate
// and format every sample must come through unchanged.
TEST_F(DecodedSamplesTest, LongWavDecodesToExactlyItsSamples)
{
    wav::Samples samples = wav::sine(440, 20.0, 0.7);
    for (size_t i = 0; i < samples.size(); i += 2) {
        samples[i + 1] = std::int16_t(-samples[i] / 2); // the channels differ
    }
    writeFileBytes(path("long.wav"), wav::bytes(samples));
    const auto decoded = decodeAudioFile(path("long.wav"), 44100);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    const SampleBuffer &out = (*decoded.value)->samples;
    ASSERT_EQ(out.size(), samples.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), samples.begin()));
    EXPECT_LT(out.capacity() - out.size(), 4096u);
}

} // namespace
