/*
 * Checks how a buffer is matched to a container format, and how the tags look in JSON form. The
 * first test goes through readBytes and mostly asks only whether a map came back; the second
 * drives a MediaTagReader itself, because mediaTagsToJson works from what initMediaTagReader left
 * in the reader.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TagBufferRecognition, ChoosesTheContainerByItsFirstBytes)
{
    const QByteArray v1 = id3v1Block("T1", "", "", "", "", 17);
    // The first two rows differ by a single byte and fix the lower limit for ID3 data at 12 bytes.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool hasMap;
    } cases[] = {
        { "11 bytes of ID3", QByteArray("ID3") + QByteArray(8, '\0'), false },
        { "12 bytes of ID3 go to MP3", QByteArray("ID3") + QByteArray(9, '\0'), true },
        { "short without ID3", QByteArray(100, 'x'), false },
        { "RIFF without WAVE", ByteBuilder().text("RIFF").u32le(4).text("AVI ").zeros(20), false },
        { "FORM without AIFF", ByteBuilder().text("FORM").u32be(4).text("AIFC").zeros(20), false },
        { "ID3v1 block at the end", QByteArray(20, 'x') + v1, true },
        { "Ogg without comments", oggPage(QByteArray(10, 'a')), false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readBytes(c.bytes).has_value(), c.hasMap) << c.name;
    }
    // "ftyp" decides before the ID3v1 test.
    const QByteArray mp4
        = mp4Box("ftyp", ByteBuilder().text("isom").u32be(0)) + QByteArray(20, 'x') + v1;
    const auto tags = readBytes(mp4);
    ASSERT_TRUE(tags);
    // The block at the end holds the title T1, so a missing title proves that it was not read.
    EXPECT_FALSE(tags->contains(u"title"_s));
    EXPECT_TRUE(tags->contains(u"ftyp"_s));
}

TEST(TagBufferRecognition, JsonFormDropsEmptyValuesAndFormatsTimes)
{
    // A movie header with creation time 0 and timescale 0: no duration, one time stamp text.
    const QByteArray mvhd
        = mp4FullBox("mvhd", 0, 0, ByteBuilder().u32be(0).u32be(0).u32be(0).u32be(10));
    const QByteArray bytes
        = mp4Box("ftyp", ByteBuilder().text("M4A ").u32be(0)) + mp4Box("moov", mvhd);
    MediaTagReader reader;
    ASSERT_TRUE(initMediaTagReader(reader, bytes));
    // The second call fails and must leave the first buffer in place: the JSON below still
    // describes it.
    EXPECT_FALSE(initMediaTagReader(reader, QByteArray("other")));
    const auto json = mediaTagsToJson(reader);
    ASSERT_TRUE(json);
    // MP4 times count seconds from the start of 1904, so 0 is a real date and is not dropped as
    // empty.
    EXPECT_EQ(json->value(u"creationTime"_s).toString(), u"1904-01-01T00:00:00.000Z"_s);
    // A duration of 10 units has no length in time when the timescale is 0, so the key is left
    // out.
    EXPECT_FALSE(json->contains(u"duration"_s));
    EXPECT_FALSE(json->contains(u"bitRate"_s));
}
