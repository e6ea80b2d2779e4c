/*
 * Builds small MP4 buffers in memory and checks what the tag reader reports about the outer box
 * structure: brands, duration, bit rate, creation time and the point where a walk over boxes
 * stops. Tests join boxes with +, pass the bytes to readBytes and look up named values in the map
 * that comes back. Byte counts matter throughout, because the bit rate is worked out from sizes
 * and a broken size field decides how far the walk gets.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray ftyp(const char *major, std::initializer_list<const char *> brands)
{
    ByteBuilder b;
    b.text(major).u32be(512);
    for (const char *brand : brands) {
        b.text(brand);
    }
    return mp4Box("ftyp", b);
}

// Takes 108 bytes: 8 of box header, 4 of version and flags, 16 of fields and 80 of padding. The
// "buffer length" case counts these bytes, so a change to the padding changes its expected bit
// rate.
QByteArray mvhd0(uint32_t timescale, uint32_t duration, uint32_t created = 0)
{
    return mp4FullBox("mvhd", 0, 0,
        ByteBuilder().u32be(created).u32be(0).u32be(timescale).u32be(duration).zeros(80));
}

} // namespace

TEST(Mp4BoxWalk, FileTypeBrands)
{
    // The second ftyp replaces the first outright: isom, iso2 and the others appear in neither
    // brand list afterwards. The three last bytes are too few for a box header and must not fail
    // the read.
    const auto tags = readBytes(ftyp("isom", { "isom", "iso2", "avc1", "mp41" })
        + ftyp("M4A ", { "XYZ1", "qt  " }) + QByteArray("\0\0\0", 3));
    ASSERT_TRUE(tags);
    const TagMap record = mapAt(tags->value(u"ftyp"_s));
    EXPECT_EQ(record.value(u"majorBrand"_s), u"M4A "_s);
    EXPECT_TRUE(record.value(u"majorBrandValid"_s).toBool());
    EXPECT_EQ(record.value(u"minorVersion"_s).toLongLong(), 512);
    EXPECT_EQ(record.value(u"validCompatibleBrands"_s).toStringList(), QStringList { u"qt  "_s });
    EXPECT_EQ(record.value(u"invalidCompatibleBrands"_s).toStringList(), QStringList { u"XYZ1"_s });
}

TEST(Mp4BoxWalk, DurationBitRateAndTimes)
{
    // Durations are in milliseconds and bit rates in bits per second; nullopt means the key must
    // be missing. With an mdat, its whole size counts, header included: 3440000 * 8 / 215 s =
    // 128000. Without one, the buffer length does: 16 + 116 = 132 bytes over 2 s gives 528. The
    // 64-bit mdat has a 16-byte header, hence 20 bytes.
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::optional<double> duration;
        std::optional<qint64> bitRate;
    } cases[] = {
        { "mdat total",
            ftyp("isom", {}) + mp4Box("moov", mvhd0(1000, 215000))
                + mp4Box("mdat", QByteArray(3440000 - 8, '\0')),
            215000.0, 128000 },
        { "buffer length", ftyp("isom", {}) + mp4Box("moov", mvhd0(1000, 2000)), 2000.0,
            qint64(132 * 8 / 2) },
        { "64-bit mdat",
            ftyp("isom", {}) + mp4Box64("mdat", QByteArray(4, 'x')) + mp4Box("moov", mvhd0(1, 1)),
            1000.0, 20 * 8 },
        { "timescale 0", ftyp("isom", {}) + mp4Box("moov", mvhd0(0, 5)), std::nullopt,
            std::nullopt },
        { "version 2",
            ftyp("isom", {}) + mp4Box("moov", mp4FullBox("mvhd", 2, 0, QByteArray(96, '\0'))),
            std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        const auto tags = readBytes(c.bytes);
        ASSERT_TRUE(tags) << c.name;
        EXPECT_EQ(tags->value(u"duration"_s).isValid(), c.duration.has_value()) << c.name;
        if (c.duration) {
            EXPECT_DOUBLE_EQ(tags->value(u"duration"_s).toDouble(), *c.duration) << c.name;
        }
        EXPECT_EQ(tags->contains(u"bitRate"_s), c.bitRate.has_value()) << c.name;
        if (c.bitRate) {
            EXPECT_EQ(tags->value(u"bitRate"_s).toLongLong(), *c.bitRate) << c.name;
        }
    }
    // Times count seconds from the start of 1904 in UTC, so 86400 is exactly one day later.
    const auto timed = readBytes(ftyp("isom", {}) + mp4Box("moov", mvhd0(1, 1, 86400)));
    EXPECT_EQ(timed->value(u"creationTime"_s).toDateTime(),
        QDateTime(QDate(1904, 1, 2), QTime(0, 0), Qt::UTC));
    // A version 1 time beyond any date gives no value instead of a wrapped one.
    const QByteArray far = mp4FullBox("mvhd", 1, 0,
        ByteBuilder().u64be(0x7FFFFFFFFFFFFFFFull).u64be(0).u32be(1).u64be(1).zeros(80));
    EXPECT_FALSE(readBytes(ftyp("isom", {}) + mp4Box("moov", far))->contains(u"creationTime"_s));
}

TEST(Mp4BoxWalk, WalkEndsAtBrokenBoxesAndListsSkippedOnes)
{
    // The base alone yields 1000 ms. Each tail is followed by a valid moov of 9000 ms, so a result
    // of 1000 proves that the walk stopped at the tail and did not resume behind it.
    const QByteArray base = ftyp("isom", {}) + mp4Box("free", QByteArray(92, '\0'))
        + mp4Box("moov", mvhd0(1000, 1000));
    const struct
    {
        const char *name;
        QByteArray tail;
    } tails[] = {
        { "size 4", ByteBuilder().u32be(4).text("junk") },
        { "past the end", ByteBuilder().u32be(1000).text("mdat") },
        { "64-bit size below 8", ByteBuilder().u32be(1).text("mdat").u64be(3) },
        { "64-bit size with the top bit",
            ByteBuilder().u32be(1).text("mdat").u64be(0x8000000000000010ull) },
    };
    for (const auto &t : tails) {
        const auto tags = readBytes(base + t.tail + mp4Box("moov", mvhd0(1000, 9000)));
        ASSERT_TRUE(tags) << t.name;
        EXPECT_DOUBLE_EQ(tags->value(u"duration"_s).toDouble(), 1000.0) << t.name;
        EXPECT_EQ(tags->value(u"skippedAtoms"_s).toStringList(), QStringList { u"free"_s })
            << t.name;
    }
    // A later moov replaces the duration; a movie child with a non-code type ends only that walk.
    const QByteArray second = mp4Box("moov",
        mvhd0(1000, 3000)
            + mp4Box("a\x01"
                     "bc",
                "")
            + mvhd0(1000, 7000));
    // The 7000 behind the bad child is not reached. The type literal is split after \x01 because b
    // and c are hex digits and would otherwise join the escape.
    EXPECT_DOUBLE_EQ(readBytes(base + second)->value(u"duration"_s).toDouble(), 3000.0);
    // Without a leading ftyp the read still returns a map, but an empty one.
    EXPECT_TRUE(readBytes(ByteBuilder().u32be(8).text("moov").zeros(4))->isEmpty());
}

TEST(Mp4BoxWalk, ShortHeaderFieldsAreRangeErrors)
{
    // A trex whose fields run past the end of the buffer ends the read with the reader's error.
    const QByteArray trex = ByteBuilder().u32be(16).text("trex").zeros(8);
    // The hand-written sizes agree with each other (16 in 24 in 32), so the walk itself has
    // nothing to object to and the error must come from reading the trex fields.
    const QByteArray bytes = ftyp("isom", {})
        + ByteBuilder().u32be(8 + 8 + 16).text("moov").u32be(8 + 16).text("mvex").bytes(trex);
    EXPECT_THROW(readBytes(bytes), TagReadError);
}
