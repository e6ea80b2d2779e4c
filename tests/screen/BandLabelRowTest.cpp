// The band labels under the spectrum: their ranges, their texts and which bands get one.
#include <gtest/gtest.h>

#include "screen/BandLabelRow.h"

namespace {

TEST(BandLabelRowTest, LabelsOfThirtyTwoBandsForBothTransformLengths)
{
    const QStringList at512 { "86–172 Hz", "344–430 Hz", "1.4–1.6 kHz", "5.5–6.5 kHz",
        "18.5–22.1 kHz" };
    const QStringList at64 { "0.7–1.4 kHz", "1.4–2.1 kHz", "3.4–4.1 kHz", "9.0–9.6 kHz",
        "19.3–22.1 kHz" };
    EXPECT_EQ(BandLabelRow(512, 44100, 32).labelTexts(), at512);
    EXPECT_EQ(BandLabelRow(64, 44100, 32).labelTexts(), at64);
}

TEST(BandLabelRowTest, RangesSpreadLogarithmicallyWithAtLeastOneBin)
{
    // 256 bins in 32 bands: bands 0 to 3 are all bin 1 to 2, the last ends with bin 256.
    const auto ranges = bandFrequencyRanges(512, 32);
    ASSERT_EQ(ranges.size(), 32u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(ranges[j], (BandRange { 86, 172 })) << j;
    }
    EXPECT_EQ(ranges[4], (BandRange { 172, 258 }));
    EXPECT_EQ(ranges[31], (BandRange { 18518, 22050 }));
    // More bands than bins: the high bin never passes the last one.
    const auto crowded = bandFrequencyRanges(8, 6);
    EXPECT_EQ(crowded.back().highHz, 4 * 44100 / 8);
    EXPECT_TRUE(bandFrequencyRanges(512, 0).empty());
    EXPECT_TRUE(bandFrequencyRanges(0, 32).empty());
}

TEST(BandLabelRowTest, FewBandsAreAllLabelledAndManyGetFive)
{
    EXPECT_EQ(BandLabelRow(512, 44100, 3).labelTexts().size(), 3);
    EXPECT_TRUE(BandLabelRow(512, 44100, 0).labelTexts().isEmpty());
    EXPECT_EQ(labelledBands(4), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(labelledBands(5), (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(labelledBands(32), (std::vector<int> { 0, 8, 16, 24, 31 }));
    EXPECT_EQ(labelledBands(48), (std::vector<int> { 0, 12, 24, 36, 47 }));
}

TEST(BandLabelRowTest, HertzBelowAThousandAtTheTopKilohertzFromThere)
{
    EXPECT_EQ(formatBandRange(900, 999), QStringLiteral("900–999 Hz"));
    EXPECT_EQ(formatBandRange(900, 1000), QStringLiteral("0.9–1.0 kHz"));
    EXPECT_EQ(formatBandRange(18518, 22050), QStringLiteral("18.5–22.1 kHz"));
}

} // namespace
