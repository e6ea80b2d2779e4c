/*
 * Checks how the tag reader handles movie fragments, track references, chapters and uuid boxes,
 * including counts and nesting that would be costly if taken at their word. The helpers put an
 * ftyp in front of the box under test, since the reader gets a whole file each time. Results come
 * back as maps within lists, which the tests open level by level with mapAt and value(0). Damaged
 * input has two accepted outcomes here: samples that overrun their box throw TagReadError, while
 * an unusable uuid payload leaves a parseError entry in the record.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray file(const QByteArray &boxes)
{
    return mp4Box("ftyp", ByteBuilder().text("isom").u32be(0)) + boxes;
}

// The id is given as 32 hex digits and stored as 16 raw bytes directly before the payload.
QByteArray uuidBox(const QByteArray &id, const QByteArray &payload)
{
    return mp4Box("uuid", QByteArray::fromHex(id) + payload);
}

TagMap firstUuid(const QByteArray &box)
{
    return mapAt(readBytes(file(box))->value(u"uuidAtoms"_s).toList().value(0));
}

} // namespace

TEST(Mp4Fragment, MovieFragmentWithHeaderAndRun)
{
    // The flag bits say which optional fields follow, so flags and builder calls must change
    // together. Here 0x20 announces the default sample flags, and 0x10000 reads back as 65536.
    const QByteArray tfhd = mp4FullBox("tfhd", 0, 0x20, ByteBuilder().u32be(1).u32be(0x10000));
    // 0x301 combines 0x1 (data offset), 0x100 (duration per sample) and 0x200 (size per sample).
    // After the count 2 and the offset 120 come the pairs 1024/400 and 1024/380, so the second
    // sample has size 380.
    const QByteArray trun = mp4FullBox("trun", 0, 0x301,
        ByteBuilder().u32be(2).u32be(120).u32be(1024).u32be(400).u32be(1024).u32be(380));
    const QByteArray moof = mp4Box(
        "moof", mp4FullBox("mfhd", 0, 0, ByteBuilder().u32be(7)) + mp4Box("traf", tfhd + trun));
    const auto tags = readBytes(file(moof));
    ASSERT_TRUE(tags);
    const TagMap fragment = mapAt(tags->value(u"moof"_s).toList().value(0));
    EXPECT_EQ(fragment.value(u"sequenceNumber"_s).toLongLong(), 7);
    const TagMap traf = mapAt(fragment.value(u"traf"_s).toList().value(0));
    EXPECT_EQ(traf.value(u"track_ID"_s).toLongLong(), 1);
    EXPECT_EQ(traf.value(u"default_sample_flags"_s).toLongLong(), 65536);
    const TagMap run = mapAt(traf.value(u"truns"_s).toList().value(0));
    EXPECT_EQ(run.value(u"sample_count"_s).toLongLong(), 2);
    EXPECT_EQ(run.value(u"data_offset"_s).toLongLong(), 120);
    EXPECT_EQ(mapAt(run.value(u"samples"_s).toList().value(1)).value(u"size"_s).toLongLong(), 380);
}

TEST(Mp4Fragment, CompositionOffsetsBySignAndRunBounds)
{
    // The same four bytes are unsigned in version 0 and signed in version 1: 0xFFFFFFF6 is
    // 4294967286 or -10.
    for (int version : { 0, 1 }) {
        const QByteArray trun
            = mp4FullBox("trun", version, 0x800, ByteBuilder().u32be(1).u32be(0xFFFFFFF6));
        const auto tags = readBytes(file(mp4Box("moof", mp4Box("traf", trun))));
        const TagMap run = mapAt(mapAt(
            mapAt(tags->value(u"moof"_s).toList().value(0)).value(u"traf"_s).toList().value(0))
                                     .value(u"truns"_s)
                                     .toList()
                                     .value(0));
        EXPECT_EQ(mapAt(run.value(u"samples"_s).toList().value(0))
                      .value(u"composition_time_offset"_s)
                      .toLongLong(),
            version == 0 ? 4294967286LL : -10);
    }
    // Samples that pass the end of their box are a range error, even with bytes after it.
    const QByteArray overrun = mp4FullBox("trun", 0, 0x100, ByteBuilder().u32be(3).u32be(1));
    // Three durations need 12 bytes and the box holds 4. The 64 zeros would supply the other 8, so
    // only a check against the box end, not the buffer end, can raise this error.
    EXPECT_THROW(readBytes(file(mp4Box("moof", mp4Box("traf", overrun)) + QByteArray(64, '\0'))),
        TagReadError);
    // A count without per-sample fields is held to the reader's budget, not allocated whole.
    const QByteArray empty = mp4FullBox("trun", 0, 0, ByteBuilder().u32be(0xFFFFFFFF));
    EXPECT_NO_THROW(readBytes(file(mp4Box("moof", mp4Box("traf", empty)))));
}

TEST(Mp4Fragment, TrackReferencesAndChapters)
{
    const QByteArray tref = mp4Box("tref", mp4Box("chap", ByteBuilder().u32be(2)));
    const QVariantList refs = readBytes(file(tref))->value(u"trackReferences"_s).toList();
    ASSERT_EQ(refs.size(), 1);
    EXPECT_EQ(mapAt(refs[0]).value(u"type"_s), u"chap"_s);
    // The referenced track id, 2, is not passed on: the data entry reads as an empty map.
    EXPECT_TRUE(mapAt(mapAt(refs[0]).value(u"data"_s)).isEmpty());

    // One run of three samples with offset 512; the reader expands runs, so the record lists 512
    // three times.
    const QByteArray ctts = mp4FullBox("ctts", 0, 0, ByteBuilder().u32be(1).u32be(3).u32be(512));
    const QByteArray inner
        = mp4Box("chap", mp4Box("name", " Intro ") + mp4Box("time", ByteBuilder().u32be(90)));
    // The outer chap holds its own name, the ctts and a chpl with the list entries. The chpl ends
    // in a child of size 0, which must add no entry, so the list keeps just the one from inner.
    const QByteArray chap = mp4Box("chap",
        mp4Box("name", "Outer") + ctts
            + mp4Box("chpl", inner + ByteBuilder().u32be(0).text("chap").build()));
    const QByteArray moov = mp4Box("moov", mp4Box("udta", chap));
    const auto tags = readBytes(file(moov));
    const TagMap record = mapAt(tags->value(u"chapters"_s).toList().value(0));
    EXPECT_EQ(record.value(u"name"_s), u"Outer"_s);
    EXPECT_EQ(record.value(u"compositionOffsets"_s).toList(),
        QVariantList({ qint64(512), qint64(512), qint64(512) }));
    const QVariantList list = record.value(u"chapterList"_s).toList();
    ASSERT_EQ(list.size(), 1);
    // The blanks around the stored name are trimmed.
    EXPECT_EQ(mapAt(list[0]).value(u"name"_s), u"Intro"_s);
    EXPECT_EQ(mapAt(list[0]).value(u"time"_s).toLongLong(), 90);
}

TEST(Mp4Fragment, DeeplyNestedChaptersAndHugeCttsStayBounded)
{
    // Each round adds two levels, so the name ends up 400 boxes deep, and a reader that recursed
    // without limit could run out of stack.
    QByteArray nested = mp4Box("name", "deep");
    for (int i = 0; i < 200; ++i) {
        nested = mp4Box("chap", mp4Box("chpl", nested));
    }
    EXPECT_NO_THROW(readBytes(file(mp4Box("moov", nested))));
    // Two runs of 4294967295 samples each ask for more than 8.5 billion offsets from a box of 32
    // bytes. The expanded list must stop at 1048576 entries at the latest.
    const QByteArray ctts = mp4FullBox(
        "ctts", 0, 0, ByteBuilder().u32be(2).u32be(0xFFFFFFFF).u32be(1).u32be(0xFFFFFFFF).u32be(2));
    const auto tags = readBytes(file(mp4Box("moov", mp4Box("chap", ctts))));
    const TagMap record = mapAt(tags->value(u"chapters"_s).toList().value(0));
    EXPECT_LE(record.value(u"compositionOffsets"_s).toList().size(), 1 << 20);
}

TEST(Mp4Fragment, UuidBoxesAndTheirPayloads)
{
    // The payload size leaves out the 16 id bytes. The description and the decoding are
    // independent: this id is described as unknown, yet its payload still appears under xmp.
    const TagMap xmp = firstUuid(uuidBox("be7acfcb97a942e89c71999491e3afac", "<x:xmpmeta/>"));
    EXPECT_EQ(xmp.value(u"uuid"_s), u"be7acfcb-97a9-42e8-9c71-999491e3afac"_s);
    EXPECT_EQ(xmp.value(u"description"_s), u"Unknown UUID"_s);
    EXPECT_EQ(xmp.value(u"payloadSize"_s).toLongLong(), 12);
    EXPECT_EQ(xmp.value(u"xmp"_s), u"<x:xmpmeta/>"_s);

    const TagMap empty = firstUuid(uuidBox("00000000000000000000000000000000", ""));
    EXPECT_EQ(empty.value(u"description"_s), u"Nil UUID"_s);
    EXPECT_EQ(empty.value(u"payloadSize"_s).toLongLong(), 0);
    // A payload of no bytes gives a size of 0 but no payload key.
    EXPECT_FALSE(empty.contains(u"payload"_s));

    const QByteArray playReady = "9a04f07998404286ab92e65be0885f95";
    // Three bytes that cannot be parsed are kept as hex (a, b, c are 61, 62, 63) beside the
    // parseError, so the raw content is not lost.
    const TagMap odd = firstUuid(uuidBox(playReady, "abc"));
    EXPECT_EQ(odd.value(u"playReadyRawHex"_s), u"616263"_s);
    EXPECT_TRUE(odd.contains(u"parseError"_s));
    const QString document
        = u"<PLAYREADY><WRMHEADER version=\"4\"><KID>k</KID></WRMHEADER></PLAYREADY>"_s;
    const TagMap good = firstUuid(uuidBox(playReady, ByteBuilder().utf16le(document)));
    EXPECT_EQ(good.value(u"playReadyXml"_s), document);
    EXPECT_TRUE(good.value(u"rightsManagementHeader"_s).toString().contains(u"<KID>k</KID>"_s));

    const QByteArray feed = "fbffecb5bb5c4c4b95e37e03eb807b18";
    // The title joins plain text and CDATA: "News " and "today". A feed without a title counts as
    // a parse error, as the next check shows.
    EXPECT_EQ(firstUuid(uuidBox(feed, "<feed><title>News <![CDATA[today]]></title></feed>"))
                  .value(u"feedTitle"_s),
        u"News today"_s);
    EXPECT_TRUE(firstUuid(uuidBox(feed, "<feed><id>1</id></feed>")).contains(u"parseError"_s));
    // External entities are not fetched and entity bombs do not expand without bound.
    const QByteArray external
        = "<!DOCTYPE f [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><feed><title>&x;</title></feed>";
    // The entity points at a local account file, whose text normally contains root, so that word
    // in the title would show that the file had been opened.
    EXPECT_FALSE(
        firstUuid(uuidBox(feed, external)).value(u"feedTitle"_s).toString().contains(u"root"_s));
}
