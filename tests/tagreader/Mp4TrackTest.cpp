/*
 * Checks what the tag reader takes from track boxes: kind, size, codec, language, frame count,
 * audio format and edit list, plus the log lines for unknown children. The helpers each write one
 * box and are nested from the sample entry outwards to a whole file by movie. Most checks look at
 * the first track through firstTrack, while the first test also covers the facts copied to the top
 * level. Short boxes are followed by filler, so that the end of the box and not the end of the
 * buffer is what stops the reader.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"
#include "TestSupport.h"

#include "core/Log.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Width and height are 16.16 fixed point, hence the shift; values must stay below 65536. The 8 and
// 60 zeros hold the fields around the id in their places for version 0, where times take 4 bytes
// each.
QByteArray tkhd0(uint32_t id, uint32_t width, uint32_t height)
{
    return mp4FullBox("tkhd", 0, 0,
        ByteBuilder().zeros(8).u32be(id).zeros(60).u32be(width << 16).u32be(height << 16));
}

QByteArray mdhd0(uint16_t language)
{
    return mp4FullBox("mdhd", 0, 0, ByteBuilder().zeros(16).u16be(language).u16be(0));
}

// The type must have exactly four characters. The 13 zeros are 12 reserved bytes and the end of an
// empty name.
QByteArray hdlr(const char *type)
{
    return mp4FullBox("hdlr", 0, 0, ByteBuilder().u32be(0).text(type).zeros(13));
}

// The entry has 28 bytes, with the channel count at offset 16 and the rate at offset 24. The rate
// is 16.16 fixed point, so 44100 is stored in the upper half.
QByteArray audioEntry(const char *type, unsigned channels, unsigned rate)
{
    return mp4Box(
        type, ByteBuilder().zeros(16).u16be(channels).u16be(16).zeros(4).u32be(rate << 16));
}

// The zero before the count in stsz means that samples have no common size. Without samples the
// whole stsz box is left out, and no frame count can come from it.
QByteArray stbl(const QByteArray &entry, std::optional<uint32_t> samples = std::nullopt)
{
    QByteArray children = mp4FullBox("stsd", 0, 0, ByteBuilder().u32be(1).bytes(entry));
    if (samples) {
        children += mp4FullBox("stsz", 0, 0, ByteBuilder().u32be(0).u32be(*samples));
    }
    return mp4Box("stbl", children);
}

QByteArray trak(const QByteArray &children) { return mp4Box("trak", children); }

QByteArray movie(const QByteArray &children)
{
    return mp4Box("ftyp", ByteBuilder().text("isom").u32be(0)) + mp4Box("moov", children);
}

// A failed read and a movie without tracks both give an empty map, so callers see missing values
// instead of a crash.
TagMap firstTrack(const QByteArray &bytes)
{
    const auto tags = readBytes(bytes);
    const QVariantList tracks = tags ? tags->value(u"tracks"_s).toList() : QVariantList();
    return tracks.isEmpty() ? TagMap() : mapAt(tracks.first());
}

} // namespace

TEST(Mp4Track, VideoAndAudioTracksGiveTheTopLevelFacts)
{
    // A language packs three 5-bit letters counted from a = 1: 0x15C7 splits into 5, 14 and 7,
    // which is "eng".
    const QByteArray video = trak(tkhd0(1, 1920, 1080)
        + mp4Box("mdia",
            mdhd0(0x15C7) + hdlr("vide")
                + mp4Box("minf", stbl(mp4Box("avc1", QByteArray(78, '\0')), 250))));
    const QByteArray audio = trak(tkhd0(2, 0, 0)
        + mp4Box("mdia", hdlr("soun") + mp4Box("minf", stbl(audioEntry("mp4a", 2, 44100), 9000))));
    const auto tags = readBytes(movie(video + audio));
    ASSERT_TRUE(tags);
    // The audio track has size 0 x 0 and 9000 samples; neither may replace the figures of the
    // video track at the top level.
    EXPECT_EQ(tags->value(u"width"_s).toLongLong(), 1920);
    EXPECT_EQ(tags->value(u"height"_s).toLongLong(), 1080);
    EXPECT_EQ(tags->value(u"videoCodec"_s), u"H.264"_s);
    EXPECT_EQ(tags->value(u"frameCount"_s).toLongLong(), 250);
    EXPECT_EQ(tags->value(u"audioCodec"_s), u"AAC"_s);
    EXPECT_EQ(tags->value(u"audioChannelCount"_s).toLongLong(), 2);
    EXPECT_EQ(tags->value(u"audioSampleRate"_s).toLongLong(), 44100);
    const TagMap track = firstTrack(movie(video));
    // The comparison includes the order of the keys, and the audio keys are there even for a video
    // track. Adding or moving a track key in the reader breaks this check.
    EXPECT_EQ(track.keys(),
        QStringList(
            { u"isAudio"_s, u"isVideo"_s, u"width"_s, u"height"_s, u"codec"_s, u"frameCount"_s,
                u"audioChannelCount"_s, u"audioSampleRate"_s, u"trackId"_s, u"language"_s }));
    EXPECT_EQ(track.value(u"trackId"_s).toLongLong(), 1);
    EXPECT_EQ(track.value(u"language"_s), u"eng"_s);
}

TEST(Mp4Track, LanguagesCodecsAndShortBoxes)
{
    // A letter field of 0 or 27 lies outside a to z and makes the language "und", as does an
    // unknown mdhd version, while a box too short for the field gives no language. A codec without
    // a mapped name keeps its four-letter type. The 20-byte mp4a entry ends before the rate at
    // offset 24, and the short stsz ends before its count.
    const struct
    {
        const char *name;
        QByteArray mdia;
        const char *key;
        QVariant expected;
    } cases[] = {
        { "language 0", mdhd0(0), "language", u"und"_s },
        { "language field 27", mdhd0(uint16_t((27 << 10) | (1 << 5) | 1)), "language", u"und"_s },
        { "mdhd version 2", mp4FullBox("mdhd", 2, 0, QByteArray(20, '\0')), "language", u"und"_s },
        { "short mdhd", mp4FullBox("mdhd", 0, 0, QByteArray(8, '\0')) + QByteArray(), "language",
            QVariant() },
        { "fLaC entry", mp4Box("minf", stbl(mp4Box("fLaC", QByteArray(28, '\0')))), "codec",
            u"fLaC"_s },
        { "fLaC has no channels", mp4Box("minf", stbl(mp4Box("fLaC", QByteArray(28, '\0')))),
            "audioChannelCount", QVariant() },
        { "short audio entry", mp4Box("minf", stbl(mp4Box("mp4a", QByteArray(20, '\0')))),
            "audioSampleRate", QVariant() },
        { "short stsz",
            mp4Box("minf", mp4Box("stbl", mp4FullBox("stsz", 0, 0, ByteBuilder().u32be(0)))),
            "frameCount", QVariant() },
    };
    for (const auto &c : cases) {
        // Padding after the track keeps the short boxes from running off the buffer.
        const TagMap track = firstTrack(
            movie(trak(mp4Box("mdia", c.mdia)) + mp4Box("free", QByteArray(64, '\x05'))));
        EXPECT_EQ(track.value(QLatin1String(c.key)), c.expected) << c.name;
    }
    // A short track header is absent; version 2 gives zeros.
    EXPECT_FALSE(firstTrack(
        movie(trak(mp4FullBox("tkhd", 0, 0, QByteArray(40, '\0'))) + QByteArray(60, '\x07')))
                     .value(u"trackId"_s)
                     .isValid());
    EXPECT_EQ(firstTrack(movie(trak(mp4FullBox("tkhd", 2, 0, QByteArray(40, '\0')))))
                  .value(u"trackId"_s)
                  .toLongLong(),
        0);
}

TEST(Mp4Track, EditListsAndSizeZeroChildren)
{
    // Each version 0 entry takes 12 bytes: duration, media time and two halves of a rate. The
    // media time is reported unsigned, so 0xFFFFFFFF comes back as 4294967295 and not as -1.
    const QByteArray elst = mp4FullBox("elst", 0, 0,
        ByteBuilder()
            .u32be(2)
            .u32be(1000)
            .u32be(0xFFFFFFFF)
            .u16be(1)
            .u16be(0)
            .u32be(500)
            .u32be(12)
            .u16be(1)
            .u16be(0));
    const TagMap track = firstTrack(movie(trak(mp4Box("edts", elst) + tkhd0(3, 0, 0))));
    const QVariantList entries = mapAt(track.value(u"editList"_s)).value(u"entries"_s).toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(mapAt(entries[0]).value(u"mediaTime"_s).toLongLong(), 4294967295LL);
    EXPECT_EQ(mapAt(entries[1]).value(u"duration"_s).toLongLong(), 500);
    // A huge entry count is held to what the box holds.
    const QByteArray greedy = mp4FullBox("elst", 0, 0, ByteBuilder().u32be(0xFFFFFFFF).zeros(12));
    // The 12 zero bytes are room for exactly one entry; the 200 bytes behind the track must not be
    // counted as more.
    EXPECT_EQ(mapAt(firstTrack(movie(trak(mp4Box("edts", greedy)) + QByteArray(200, '\0')))
                        .value(u"editList"_s))
                  .value(u"entries"_s)
                  .toList()
                  .size(),
        1);
    // A last child of size 0 runs to the end of the track box.
    const QByteArray sizeZero = ByteBuilder().u32be(0).text("mdia").bytes(hdlr("soun"));
    // The hdlr inside is what sets isAudio, so the flag proves that the open-ended mdia was
    // entered. Such a child has to come last, since it takes in everything up to the end of the
    // track.
    EXPECT_TRUE(firstTrack(movie(trak(tkhd0(1, 0, 0) + sizeZero))).value(u"isAudio"_s).toBool());
}

class Mp4TrackLog : public AppFolderTest
{
};

// The reader may run on a worker thread: its lines come back with the reader, for the caller
// to write.
TEST_F(Mp4TrackLog, UnknownTrackChildIsNotedWithAPrintableType)
{
    openLog(4);
    const QByteArray bytes
        = movie(trak(tkhd0(1, 0, 0) + mp4Box("meta", "") + mp4Box("x\x01yz", "")));
    // The reader is set up by hand here, since logLines has to be looked at after the read. It
    // must be initialised with the bytes before they are read.
    MediaTagReader reader;
    initMediaTagReader(reader, bytes);
    readTagsFromBytes(reader, bytes);
    QStringList noted;
    for (const LogLine &line : reader.logLines) {
        EXPECT_EQ(line.level, 4);
        noted << line.text;
    }
    const QString text = noted.join(u'\n');
    // The text is compared only up to the word offset, so the position itself may change with the
    // layout of the boxes.
    EXPECT_TRUE(
        text.contains(u"[METADATA]: 🏷️⚠️\tTRACK:\tUnknown atom in trak: meta @ offset "_s))
        << text.toStdString();
    // The control byte 0x01 in the type is written out as the four characters \x01, which keeps
    // the line printable.
    EXPECT_TRUE(text.contains(u"Unknown atom in trak: x\\x01yz"_s)) << text.toStdString();
    // The log was opened before the read, so this shows that the reader only collected its lines
    // and wrote none of them itself.
    EXPECT_FALSE(logText().contains(u"Unknown atom"_s));
}
