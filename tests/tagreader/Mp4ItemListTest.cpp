/*
 * Checks how items of an MP4 item list become tags: text in several encodings, packed numbers,
 * genres, freeform items and covers. Most cases run through itemTags, which wraps the items in
 * ftyp and moov/udta/meta/ilst and reads the result. The last test builds its own meta box,
 * because it is about how the walk inside that box recovers. An expected QVariant() stands for a
 * tag that is missing, not for one that is zero or empty.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file whose movie box holds udta/meta/ilst with the given items.
QByteArray withItems(const QByteArray &items)
{
    const QByteArray meta
        = mp4FullBox("meta", 0, 0, mp4Box("hdlr", QByteArray(25, '\0')) + mp4Box("ilst", items));
    return mp4Box("ftyp", ByteBuilder().text("M4A ").u32be(0))
        + mp4Box("moov", mp4Box("udta", meta));
}

// A read that returns nothing becomes an empty map, so a failure shows up as missing tags in the
// checks; an exception still passes through.
TagMap itemTags(const QByteArray &items) { return readBytes(withItems(items)).value_or(TagMap()); }

// The text in mean and name follows 4 bytes of version and flags, while the value in data follows
// 8 bytes, the type 1 and a zero. With withName false, the name argument is ignored and its child
// left out.
QByteArray freeform(
    const QByteArray &mean, const QByteArray &name, const QByteArray &value, bool withName = true)
{
    QByteArray children = mp4FullBox("mean", 0, 0, mean);
    if (withName) {
        children += mp4FullBox("name", 0, 0, name);
    }
    children += mp4Box("data", ByteBuilder().u32be(1).u32be(0).bytes(value));
    return mp4Box("----", children);
}

} // namespace

TEST(Mp4ItemList, TextItemsAndRepeats)
{
    // The last argument of mp4Item is the data type: 2 marks UTF-16 big endian and 0 marks untyped
    // bytes. The artist literals are split after \xA9 because A is a hex digit and would be taken
    // into the escape; the n in \xA9nam is not, so that one can stay whole.
    const TagMap tags = itemTags(mp4Item("\xA9nam", "Song") + mp4Item("aART", "Band")
        + mp4Item("\xA9"
                  "ART",
            "A")
        + mp4Item("\xA9"
                  "ART",
            "B")
        + mp4Item("\xA9"
                  "ART",
            "C")
        + mp4Item("cprt", "\xE9", 0) + mp4Item("sonm", ByteBuilder().utf16be(u"x"_s), 2)
        + mp4Item("abcd", ByteBuilder().utf16be(u"Hi"_s), 2) + mp4Item("efgh", "\x01\x02", 0)
        + mp4Item("ijkl", "", 13));
    EXPECT_EQ(tags.value(u"title"_s), u"Song"_s);
    EXPECT_EQ(tags.value(u"albumArtist"_s), u"Band"_s);
    // Repeats of one item collect into a list in file order, while an item that occurs once stays
    // a plain value.
    EXPECT_EQ(tags.value(u"artist"_s).toList(), QVariantList({ u"A"_s, u"B"_s, u"C"_s }));
    EXPECT_EQ(tags.value(u"copyright"_s), u"6Q=="_s); // not UTF-8: Base64
    EXPECT_EQ(tags.value(u"abcd"_s), u"Hi"_s);
    EXPECT_EQ(tags.value(u"efgh"_s).toByteArray(), "\x01\x02");
}

TEST(Mp4ItemList, NumbersFlagsAndGenres)
{
    // Track and disc values hold the number in bytes 2-3 and the total in bytes 4-5, so 00 05 00
    // 0c is track 5 of 12; a total of 0 counts as absent. Genre codes start at 1, and 18 is Rock;
    // codes outside the table become "Genre n". A free-text genre beats the code unless it is
    // blank. The literals need their explicit lengths, as they start with a zero byte that would
    // otherwise end them.
    const struct
    {
        const char *name;
        QByteArray items;
        const char *key;
        QVariant expected;
    } cases[] = {
        { "trkn number", mp4Item("trkn", QByteArray("\0\0\0\x05\0\x0c\0\0", 8), 0), "trackNumber",
            qint64(5) },
        { "trkn total", mp4Item("trkn", QByteArray("\0\0\0\x05\0\x0c\0\0", 8), 0), "trackTotal",
            qint64(12) },
        { "trkn without total", mp4Item("trkn", QByteArray("\0\0\0\x05\0\0\0\0", 8), 0),
            "trackTotal", QVariant() },
        { "short trkn", mp4Item("trkn", QByteArray("\0\0\0\x05", 4), 0), "trackNumber",
            QVariant() },
        { "disk", mp4Item("disk", QByteArray("\0\0\0\x01\0\x02", 6), 0), "discTotal", qint64(2) },
        { "tmpo", mp4Item("tmpo", QByteArray("\0\x78", 2), 21), "tempo", qint64(120) },
        { "rtng", mp4Item("rtng", QByteArray("\0\0\0\x04", 4), 21), "rating", qint64(4) },
        { "short rtng", mp4Item("rtng", QByteArray("\0\x04", 2), 21), "rating", QVariant() },
        { "gnre 18", mp4Item("gnre", QByteArray("\0\x12", 2), 0), "genre", u"Rock"_s },
        { "gnre 0", mp4Item("gnre", QByteArray("\0\0", 2), 0), "genre", u"Genre 0"_s },
        { "gnre 200", mp4Item("gnre", QByteArray("\0\xC8", 2), 0), "genre", u"Genre 200"_s },
        { "free genre wins",
            mp4Item("gnre", QByteArray("\0\x12", 2), 0) + mp4Item("\xA9gen", "Jazz"), "genre",
            u"Jazz"_s },
        { "blank free genre",
            mp4Item("\xA9gen", "  ") + mp4Item("gnre", QByteArray("\0\x12", 2), 0), "genre",
            u"Rock"_s },
    };
    for (const auto &c : cases) {
        const TagMap tags = itemTags(c.items);
        EXPECT_EQ(tags.value(QLatin1String(c.key)), c.expected) << c.name;
    }
    const struct
    {
        const char *id;
        char value;
        int number;
        const char *description;
    } kinds[] = { { "stik", 9, 9, "Podcast" }, { "cpil", 1, 1, "Normal" },
        { "stik", 15, 15, "Unknown" } };
    for (const auto &k : kinds) {
        const TagMap tags = itemTags(mp4Item(k.id, QByteArray(1, k.value), 21));
        // Both kinds come back as a map of value and description, under a key picked by the id.
        // Any id other than stik is looked up as compilation, so a further kind needs its own
        // branch here.
        const TagMap kind = mapAt(
            tags.value(QString::fromLatin1(k.id) == u"stik" ? u"mediaType"_s : u"compilation"_s));
        EXPECT_EQ(kind.value(u"value"_s).toLongLong(), k.number);
        EXPECT_EQ(kind.value(u"description"_s).toString(), QLatin1String(k.description));
    }
}

TEST(Mp4ItemList, FreeformItemsCoversAndShortData)
{
    // Freeform items are normally keyed as mean:name. Two names are special: iTunSMPB becomes
    // gaplessPlayback with its blanks trimmed, and iTunMOVI is dropped.
    const TagMap tags = itemTags(freeform("com.apple.iTunes", "iTunSMPB", " 00000000 ")
        + freeform("com.apple.iTunes", "iTunMOVI", "x") + freeform("org.example", "Mood", "calm")
        + freeform("a", "b", "c", false)
        + mp4Box("covr",
            mp4Box("data", ByteBuilder().u32be(13).u32be(0).text("one"))
                + mp4Box("data", ByteBuilder().u32be(14).u32be(0).text("two")))
        + mp4Box("\xA9too",
            mp4Box("data", ByteBuilder().u32be(1).u32be(0))
                + mp4Box("data", ByteBuilder().u32be(1).u32be(0).text("x"))));
    EXPECT_EQ(tags.value(u"gaplessPlayback"_s), u"00000000"_s);
    EXPECT_FALSE(tags.contains(u"com.apple.iTunes:iTunMOVI"_s));
    EXPECT_EQ(tags.value(u"org.example:Mood"_s), u"calm"_s);
    EXPECT_FALSE(tags.contains(u"a:b"_s));
    // With several data children in one covr, the later picture is the one kept.
    EXPECT_EQ(mapAt(tags.value(u"cover"_s)).value(u"bytes"_s).toByteArray(), "two");
    EXPECT_FALSE(tags.contains(u"encoder"_s)); // a data child without value bytes ends the item
}

TEST(Mp4ItemList, MetaWalkStepsPastABrokenChild)
{
    // The first child of the meta box has size 0: the walk tries again 5 bytes later, so an
    // item list placed there is still found at the top level.
    const QByteArray ilst = mp4Box("ilst", mp4Item("\xA9nam", "Found"));
    // The payload starts with 4 bytes of version and flags, then a zero child size. The extra
    // single byte puts the item list at offset 9, which is 4 + 5 and so exactly where the second
    // try lands; any other filler length would miss it.
    const QByteArray meta = mp4Box("meta", ByteBuilder().u32be(0).u32be(0).u8(0).bytes(ilst));
    const auto tags = readBytes(mp4Box("ftyp", ByteBuilder().text("isom").u32be(0)) + meta);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->value(u"title"_s), u"Found"_s);
    // Inside udta the same broken child ends the meta walk.
    const auto inUdta = readBytes(
        mp4Box("ftyp", ByteBuilder().text("isom").u32be(0)) + mp4Box("moov", mp4Box("udta", meta)));
    ASSERT_TRUE(inUdta);
    EXPECT_FALSE(inUdta->contains(u"title"_s));
}
