/*
 * Checks how the M4A reader walks MP4 boxes and which of them feed the model's getters. Small
 * builders nest boxes into a file in memory, readM4a() parses it, and the tests compare tags,
 * movie header and duration. They pin down which box wins when several are present, how numbers of
 * different widths are read, and where a broken size ends the walk quietly or raises a
 * TagReadError. Media data must be stepped over without being read, wherever it stands.
 */
#include <gtest/gtest.h>

#include "TagFileTestSupport.h"
#include "tagreader/file/AacMetadata.h"
#include "tagreader/file/AacReader.h"

namespace {

// Version 0 has 32-bit times and duration, version 1 has 64-bit ones, so every later field moves
// by 12 bytes between them. The duration counts units of 1/timeScale seconds, and version 0 keeps
// only its low 32 bits. The values differ from field to field, so a reader that is off by a field
// gets a visibly wrong number.
QByteArray mvhd(uint32_t timeScale, uint64_t duration, int version = 0)
{
    ByteBuilder b;
    if (version == 1) {
        b.u64be(11).u64be(12).u32be(timeScale).u64be(duration);
    } else {
        b.u32be(11).u32be(12).u32be(timeScale).u32be(uint32_t(duration));
    }
    b.u32be(0x00010000)
        .u16be(0x0100)
        .zeros(10 + 36)
        .u32be(1)
        .u32be(2)
        .u32be(3)
        .u32be(4)
        .u32be(5)
        .u32be(6)
        .u32be(7);
    return mp4FullBox("mvhd", version, 0, b);
}

// Four bytes of version and flags come before the children, and the reader has to step over hdlr
// to reach the item list.
QByteArray meta(std::initializer_list<QByteArray> items)
{
    return mp4FullBox("meta", 0, 0,
        concat({ mp4Box("hdlr", QByteArray(25, '\0')), mp4Box("ilst", concat(items)) }));
}

QByteArray moov(std::initializer_list<QByteArray> children)
{
    return mp4Box("moov", concat(children));
}

const QByteArray ftyp = mp4Box("ftyp", "M4A \0\0\0\0isom");
const QByteArray mdat = mp4Box("mdat", QByteArray(2000, '\x55'));

std::unique_ptr<AacMetadata> readM4a(const QByteArray &bytes)
{
    return readModel<AacMetadata>(bytes, QStringLiteral("a.m4a"));
}

QByteArray number(std::initializer_list<int> bytes) { return ByteBuilder().bytes(bytes); }

} // namespace

TEST(TagFileMp4, TagsAreFoundBeforeAndAfterTheMediaData)
{
    // The "\xA9" is a literal of its own before ART because A is a hex digit and would be taken
    // into the escape; n in "\xA9nam" is not.
    const QByteArray movie = moov({ mvhd(1000, 10000), mp4Box("trak", QByteArray(50, '\0')),
        mp4Box("udta",
            meta({ mp4Item("\xA9nam", "Title"),
                mp4Item("\xA9"
                        "ART",
                    "Artist") })) });
    // The last layout has an mdat with a 64-bit size, whose header takes 16 bytes instead of 8.
    for (const QByteArray &file : { concat({ ftyp, movie, mdat }), concat({ ftyp, mdat, movie }),
             concat({ ftyp, mp4Box64("mdat", QByteArray(100, '\0')), movie }) }) {
        const auto model = readM4a(file);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(text(model->trackName()), "Title");
        EXPECT_EQ(text(model->firstArtists()), "Artist");
        EXPECT_EQ(model->duration(), 10000);
        ASSERT_TRUE(model->mvhd);
        // The last field of the header, right only if the offsets before it are.
        EXPECT_EQ(model->mvhd->nextTrackID, 7u);
    }
}

TEST(TagFileMp4, MediaDataIsSeekedPastNotRead)
{
    class CountingSource : public MemorySource
    {
    public:
        using MemorySource::MemorySource;
        qint64 readAt(qint64 offset, char *dest, qint64 count) override
        {
            const qint64 n = MemorySource::readAt(offset, dest, count);
            // A negative result must not lower the count.
            bytesRead += std::max<qint64>(n, 0);
            return n;
        }
        qint64 bytesRead = 0;
    };
    const QByteArray big = mp4Box("mdat", QByteArray(1 << 20, '\0'));
    CountingSource source(concat({ ftyp, big, moov({ mvhd(10, 100) }) }), QStringLiteral("a.m4a"));
    // Called directly because readM4a() takes bytes, and the count needs a source that the test
    // holds.
    const auto model = readTagMetadataByExtension(source);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->duration(), 10000);
    EXPECT_LT(source.bytesRead, 256 * 1024); // two buffers at most, not the whole MiB
}

TEST(TagFileMp4, WhichItemListAndMovieHeaderWin)
{
    // At the top level the last item list wins. Without a movie header there is no duration, but
    // the tags are still read.
    const auto topLevel = readM4a(concat(
        { ftyp, meta({ mp4Item("\xA9nam", "first") }), meta({ mp4Item("\xA9nam", "later") }) }));
    EXPECT_EQ(text(topLevel->trackName()), "later");
    EXPECT_EQ(topLevel->mvhd, std::nullopt);
    EXPECT_EQ(topLevel->duration(), std::nullopt);

    // Inside moov it is the other way round: the first movie header and the first item list win.
    // The second header would give 5000 ms.
    const auto nested = readM4a(concat({ moov(
        { mvhd(3000, 1001), mvhd(1, 5), mp4Box("udta", meta({ mp4Item("\xA9nam", "first") })),
            mp4Box("udta", meta({ mp4Item("\xA9nam", "later") })) }) }));
    EXPECT_EQ(text(nested->trackName()), "first");
    EXPECT_EQ(nested->duration(), 333); // 1001 / 3000 s, truncated

    // 48000 * 7200 units at 48000 per second are 7200 s. A reader that took the version 0 layout
    // would find other numbers here.
    const auto v1 = readM4a(moov({ mvhd(48000, 48000ull * 7200, 1) }));
    ASSERT_TRUE(v1->mvhd);
    EXPECT_EQ(v1->mvhd->version, 1u);
    EXPECT_EQ(v1->mvhd->creationTime, 11u);
    EXPECT_EQ(v1->mvhd->nextTrackID, 7u);
    EXPECT_EQ(v1->duration(), 7200000);

    // A file without any tags still gives a model, only an empty one.
    const auto empty = readM4a(concat({ ftyp, mdat }));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->trackName(), std::nullopt);
    EXPECT_TRUE(empty->toString().endsWith(", mvhd: null, meta: null)"));
}

TEST(TagFileMp4, ItemListEntries)
{
    // The first six items are left out of the atom list; the rest keep file order, including a
    // ©nam without a data box. The ©day data box is built by hand: 8 header bytes, 4 for the type,
    // 4 for the locale and 8 of text make its size of 24. The ©alb item has 64-bit sizes on both
    // levels.
    const auto model = readM4a(meta({
        mp4Item("----", "freeform"),
        mp4Item("purd", "x"),
        mp4Item("sonm", "x"),
        mp4Item("soar", "x"),
        mp4Item("soal", "x"),
        mp4Item("apID", "x"),
        mp4Box("\xA9nam", mp4Box("name", "not data")),
        mp4Item("\xA9nam", "Second"),
        mp4Box("\xA9"
               "day",
            ByteBuilder().u32be(24).text("data").u32be(1).u32be(0).text("20190101")),
        mp4Box64("\xA9"
                 "alb",
            mp4Box64("data", ByteBuilder().u32be(1).u32be(0).text("Album"))),
        mp4Item("aART", "Album Artist"),
        mp4Item("\xA9wrt", "Writer"),
        mp4Item("\xA9lyr", "bad \xC3 utf-8"),
        mp4Item("covr", "PNGDATA", 14),
    }));
    ASSERT_TRUE(model->meta);
    QStringList keys;
    for (const AacKeyValueAtom &atom : model->meta->atoms) {
        keys.append(atom.atomType);
    }
    EXPECT_EQ(keys.join(u' '), QString::fromUtf8("©nam ©nam ©day ©alb aART ©wrt ©lyr covr"));
    EXPECT_FALSE(model->meta->atoms[0].data);
    EXPECT_TRUE(model->meta->atoms[2].data->toString().endsWith(":8)"));
    // The first item of a type decides even when it has no value; there is no fall back to
    // "Second".
    EXPECT_EQ(text(model->trackName()), "<none>"); // the first ©nam item has no data box
    EXPECT_EQ(text(model->date()), "20190101");
    EXPECT_EQ(text(model->album()), "Album");
    // No ©ART is present, so the album artist stands in.
    EXPECT_EQ(text(model->firstArtists()), "Album Artist");
    EXPECT_EQ(text(model->secondArtists()), "Album Artist"); // aART is the album artist
    EXPECT_EQ(text(model->composer()), "Writer");
    // With no aART the writer becomes the second artist; above, aART came before it.
    EXPECT_EQ(text(readM4a(meta({ mp4Item("\xA9wrt", "Writer") }))->secondArtists()), "Writer");
    EXPECT_EQ(model->lyrics(), std::nullopt); // bad text costs that getter only
    EXPECT_EQ(model->cover()->toByteArray(), "PNGDATA");
    EXPECT_EQ(model->language(), std::nullopt);
}

TEST(TagFileMp4, TrackNumbersAndGenres)
{
    // The length of the value sets the layout: 8 bytes hold 16-bit numbers at offsets 2 and 4, 4
    // bytes hold them at 0 and 2, and 2 bytes hold one byte each. A single byte is too short for
    // any of these and gives 0.
    struct TrackCase
    {
        QByteArray value;
        const char *trackNo;
    } tracks[] = {
        { number({ 0, 0, 0, 3, 0, 12, 0, 0 }), "3/12" },
        { number({ 0, 3, 0, 12 }), "3/12" },
        { number({ 3, 12 }), "3/12" },
        { number({ 0, 0, 0, 5, 0, 0, 0, 0 }), "5" }, // no total
        { number({ 7 }), "0" },
    };
    for (const TrackCase &c : tracks) {
        EXPECT_EQ(text(readM4a(meta({ mp4Item("trkn", c.value, 0) }))->trackNo()), c.trackNo);
    }

    struct GenreCase
    {
        std::initializer_list<QByteArray> items;
        const char *genre;
    } genres[] = {
        { { mp4Item("gnre", number({ 0, 2 })), mp4Item("geID", number({ 0, 0, 0, 21 })),
              mp4Item("\xA9gen", "Named") },
            "Named" },
        { { mp4Item("\xA9gen", "") }, "" }, { { mp4Item("geID", number({ 0, 0, 0, 26 })) }, "" },
        { { mp4Item("geID", number({ 0, 0, 0, 9 })) }, "Classical|Opera" },
        { { mp4Item("geID", number({ 0, 0, 3, 0xE7 })), mp4Item("gnre", number({ 0, 1 })) },
            "<none>" },
        { { mp4Item("gnre", number({ 0, 1 })) }, "Blues" },
        { { mp4Item("gnre", number({ 0, 192 })) }, "Psybient" },
        { { mp4Item("gnre", number({ 0, 0 })) }, "<none>" },
        { { mp4Item("gnre", number({ 0, 193 })) }, "<none>" },
        { { mp4Item("gnre", QByteArray(9, '\1')) }, "<none>" }, // longer than 8 bytes
    };
    for (const GenreCase &c : genres) {
        EXPECT_EQ(text(readM4a(meta(c.items))->genres()), c.genre) << c.genre;
    }
    // The number reader itself throws on 9 bytes; genres() turns that into no value, so one bad
    // item does not cost the model.
    EXPECT_THROW(readAacDataNumber(
                     *readM4a(meta({ mp4Item("gnre", QByteArray(9, '\1')) }))->meta->atoms[0].data),
        TagReadError);
}

TEST(TagFileMp4, BrokenBoxes)
{
    // A box smaller than its header, or of size 0, ends the walk; what came before stays.
    for (const QByteArray &stop :
        { ByteBuilder().u32be(4).text("free").build(), ByteBuilder().u32be(0).text("free").build(),
            ByteBuilder().u32be(1).text("free").u64be(12).build(), QByteArray("\0\0\0", 3) }) {
        // At the top level a later list would win, so "kept" proves that the walk never got to the
        // second one. The three zero bytes work by shifting it: with the first byte of its size
        // they read as a box of size 0.
        const auto model = readM4a(concat(
            { meta({ mp4Item("\xA9nam", "kept") }), stop, meta({ mp4Item("\xA9nam", "never") }) }));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(text(model->trackName()), "kept");
    }
    // Inside a parsed box the same rules hold, and the walk always moves forward.
    const auto inner
        = readM4a(moov({ mp4Box("udta", ByteBuilder().u32be(3).text("meta").zeros(8)) }));
    EXPECT_EQ(inner->meta, std::nullopt);

    // A size that is too large is an error, unlike one that is too small: the box claims bytes its
    // parent does not have. A time scale of 0 would leave nothing to divide the duration by.
    const QByteArray errors[] = {
        moov({ mvhd(0, 100) }), // time scale 0
        moov({ mp4FullBox("mvhd", 0, 0, QByteArray(20, '\0')) }), // header cut short
        meta({ ByteBuilder().u32be(500).text("\xA9nam").build() }), // item larger than its list
        moov({ mp4Box("udta", ByteBuilder().u32be(900).text("meta").zeros(8)) }),
    };
    for (const QByteArray &bytes : errors) {
        EXPECT_THROW(readM4a(bytes), TagReadError) << bytes.toHex().toStdString();
    }
}
