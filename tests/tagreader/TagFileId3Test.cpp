/*
 * Checks how the MP3 reader turns ID3v2 bytes built in memory into an ID3Metadata model. The tests
 * assemble frames, wrap them in a tag and pass it through readMp3, then look at the model's tag
 * list or at the getters that pick a value from it. Three outcomes must stay apart: a model,
 * possibly without tags, a null pointer for bytes without a usable header, and a TagReadError for
 * a tag whose sizes do not fit its bytes.
 */
#include <gtest/gtest.h>

#include "TagFileTestSupport.h"
#include "tagreader/file/ID3Metadata.h"
#include "tagreader/file/Id3Reader.h"

namespace {

// The extension in the name selects the reader, so it has to stay .mp3.
std::unique_ptr<ID3Metadata> readMp3(const QByteArray &bytes)
{
    return readModel<ID3Metadata>(bytes, QStringLiteral("a.mp3"));
}

// Writes the ten header bytes by hand so that a test can set the flags. The size field leaves
// these ten bytes out and holds seven bits in each of its four bytes.
QByteArray tagWithFlags(int version, int flags, const QByteArray &body)
{
    return ByteBuilder()
        .text("ID3")
        .u8(unsigned(version))
        .u8(0)
        .u8(unsigned(flags))
        .synchsafe(uint32_t(body.size()))
        .bytes(body);
}

QString titleOf(const QByteArray &frameData)
{
    const auto model = readMp3(id3Tag(3, id3Frame("TIT2", frameData)));
    return text(model->trackName());
}

} // namespace

TEST(TagFileId3, FrameWalkOfVersions3And4)
{
    const QByteArray data200 = ByteBuilder().u8(0).bytes(QByteArray(199, 'a'));
    // Version 4 stores seven bits per byte: 200 = 1 * 128 + 72, hence 01 48, where version 3 has a
    // plain c8. Only sizes from 128 up show the difference: 01 48 read as a plain number is 328,
    // which would run over the TPE1 frame behind.
    EXPECT_EQ(id3Frame("TIT2", data200, 4).mid(4, 4).toHex(), "00000148");
    EXPECT_EQ(id3Frame("TIT2", data200, 3).mid(4, 4).toHex(), "000000c8");
    for (int version : { 3, 4 }) {
        const QByteArray frames = concat(
            { id3Frame("TIT2", data200, version), id3TextFrame("TPE1", "Artist", 0, version) });
        // Zero padding behind the last frame must not turn into a tag, so the count is 2 with it
        // and without it.
        for (int padding : { 0, 20 }) {
            const auto model = readMp3(id3Tag(version, frames, padding));
            ASSERT_NE(model, nullptr);
            ASSERT_EQ(model->tags.size(), 2u);
            // 200 data bytes less the encoding byte.
            EXPECT_EQ(model->trackName()->size(), 199);
            EXPECT_EQ(text(model->firstArtists()), "Artist");
        }
    }
    // One short frame can serve both versions, because below 128 the plain and the seven-bit size
    // are the same bytes.
    const QByteArray frame = id3TextFrame("TIT2", "T");
    EXPECT_EQ(readMp3(tagWithFlags(3, 0x20, frame))->tags.size(), 1u); // experimental flag only
    // In version 3 the size of the extended header leaves out its own four bytes, so 4 + 6 = 10
    // bytes lie before the frame.
    EXPECT_EQ(
        text(readMp3(tagWithFlags(3, 0x40, concat({ ByteBuilder().u32be(6).zeros(6), frame })))
                 ->trackName()),
        "T");
    // In version 4 the size counts itself, so 6 bytes are skipped in all. The version 3 rule would
    // land four bytes inside the frame.
    EXPECT_EQ(
        text(readMp3(tagWithFlags(4, 0x40, concat({ ByteBuilder().synchsafe(6).zeros(2), frame })))
                 ->trackName()),
        "T");
    // Fewer bytes than a frame header at the end are not a frame.
    EXPECT_EQ(readMp3(id3Tag(3, concat({ frame, "TPE1\0\0" })))->tags.size(), 1u);
    // Version 2.2 is walked but gives no frames.
    const auto v22 = readMp3(id3Tag(2, ByteBuilder().text("TT2").u24be(3).text("\0ab").text("XY")));
    ASSERT_NE(v22, nullptr);
    EXPECT_TRUE(v22->tags.empty());
}

TEST(TagFileId3, HeadersThatGiveNoModelAndTagsThatAreErrors)
{
    // Too few bytes, a wrong mark, 0xFF as version or revision, and major version 5: each means
    // there is no tag to read, which is not an error.
    for (const QByteArray &bytes : { QByteArray("ID"), QByteArray("TAG......."),
             ByteBuilder().text("ID3").u8(0xFF).u8(0).u8(0).synchsafe(0).build(),
             ByteBuilder().text("ID3").u8(3).u8(0xFF).u8(0).synchsafe(0).build(),
             ByteBuilder().text("ID3").u8(5).u8(0).u8(0).synchsafe(0).build() }) {
        EXPECT_EQ(readMp3(bytes), nullptr) << bytes.toHex().toStdString();
    }
    const QByteArray frame = id3TextFrame("TIT2", "Title");
    // The header is good here, but a size goes past its bounds: the first tag keeps only 5 bytes
    // of its body, the second holds a frame that claims 100 bytes and has one.
    for (const QByteArray &bytes : {
             id3Tag(3, frame).left(15), // tag past the end
             id3Tag(3, concat({ frame.left(4), ByteBuilder().u32be(100).u16be(0).text("x") })),
         }) {
        EXPECT_THROW(readMp3(bytes), TagReadError) << bytes.toHex().toStdString();
    }
}

TEST(TagFileId3, TextDecoding)
{
    // A byte order mark outranks the encoding byte: encoding 0 with FF FE is still read as UTF-16.
    // Encoding 1 without a mark is taken as little-endian. Text ends at the first terminator, and
    // half a UTF-16 unit at the end costs the whole value.
    struct Case
    {
        // The whole frame body. Data that starts with a zero byte needs an explicit length, as a
        // plain literal would end right there.
        QByteArray data;
        QString title;
    } cases[] = {
        { QByteArray("\0Caf\xE9", 5), QString::fromUtf8("Café") }, // not UTF-8: Latin-1
        { "\3Caf\xC3\xA9", QString::fromUtf8("Café") }, // UTF-8
        { QByteArray("\0Caf\xC3\xA9", 6),
            QString::fromUtf8("Café") }, // encoding 0 that is valid UTF-8
        { ByteBuilder().u8(1).bytes({ 0xFE, 0xFF }).utf16be("Big end"), "Big end" },
        { ByteBuilder().u8(1).bytes({ 0xFF, 0xFE }).utf16le("Little"), "Little" },
        { ByteBuilder().u8(0).bytes({ 0xFF, 0xFE }).utf16le("Marked"), "Marked" },
        { ByteBuilder().u8(2).utf16be("Plain BE").u16be(0).utf16be("rest"), "Plain BE" },
        { ByteBuilder().u8(1).utf16le("No mark"), "No mark" },
        { QByteArray("\0a\0b", 4), "a" },
        { ByteBuilder().u8(1).bytes({ 0xFF, 0xFE, 0x41, 0x00, 0x00 }), "<none>" }, // odd UTF-16
        { QByteArray(1, '\0'), "" },
        { QByteArray(), "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(titleOf(c.data), c.title) << c.data.toHex().toStdString();
    }
}

TEST(TagFileId3, CommentsLyricsPicturesAndObjects)
{
    // Six bytes more than the 64 that are kept as description; those six turn up again at the
    // front of the cover.
    const QByteArray longDescription(70, 'd');
    const auto model = readMp3(id3Tag(3,
        concat({
            id3Frame("COMM", ByteBuilder().u8(0).text("eng").u8(0).text("A comment")),
            id3Frame("USLT",
                ByteBuilder()
                    .u8(1)
                    .text("eng")
                    .bytes({ 0xFF, 0xFE, 0, 0, 0xFF, 0xFE })
                    .utf16le("Words")),
            id3Frame("APIC",
                ByteBuilder()
                    .u8(0)
                    .text("image/png")
                    .u8(0)
                    .u8(3)
                    .bytes(longDescription)
                    .text("PIC")),
            id3Frame(
                "APIC", ByteBuilder().u8(1).text("image/png").u8(0).u8(3).u16be(0).text("SECOND")),
            id3Frame("GEOB",
                ByteBuilder()
                    .u8(0)
                    .text("text/plain")
                    .u8(0)
                    .text("f.txt")
                    .u8(0)
                    .text("desc")
                    .u8(0)
                    .text("OBJ")),
            id3Frame("TXXX", ByteBuilder().u8(3).text("KEY").u8(0).text("value")),
            id3Frame("WOAR", "http://a.example/"),
            id3Frame("COMM", QByteArray(1, '\1')),
            id3Frame("APIC", QByteArray()),
            id3TextFrame("TSOP", "ignored"),
        })));
    ASSERT_NE(model, nullptr);
    // One tag per frame in file order, even for the cut COMM, the empty APIC and the TSOP, so the
    // checks can go by index.
    ASSERT_EQ(model->tags.size(), 10u);
    EXPECT_EQ(model->tags[0]->toString(),
        "ID3Comment(tagId: COMM, encodingByte: 0, language: \"eng\", description: \"\", "
        "lyrics: \"A comment\")");
    // USLT supplies the lyrics, although the COMM tag before it has a field of that name too.
    EXPECT_EQ(text(model->lyrics()), "Words");
    // The description is cut after 64 bytes and the picture taken to start right there.
    const auto *picture = dynamic_cast<const ID3Picture *>(model->tags[2].get());
    EXPECT_EQ(picture->description, QString(64, u'd'));
    EXPECT_EQ(model->cover()->toByteArray(), "ddddddPIC");
    // A UTF-16 description ends at its two-byte terminator, whatever its mark.
    EXPECT_EQ(
        dynamic_cast<const ID3Picture *>(model->tags[3].get())->picture().toByteArray(), "SECOND");
    // 26 = 1 for the encoding, 10 + 1 for the type, 5 + 1 for the file name, 4 + 1 for the
    // description and 3 for the object.
    EXPECT_TRUE(model->tags[4]->toString().startsWith(
        "ID3Geob(dataLength: 26, encodingByte: 0, mimeType: \"text/plain\", filename: \"f.txt\", "
        "contentDescription: \"desc\", object: "));
    EXPECT_EQ(dynamic_cast<const ID3Geob *>(model->tags[4].get())->objectLength, 3);
    EXPECT_EQ(
        model->tags[5]->toString(), "ID3UserText(encodingByte: 3, description: KEY, value: value)");
    EXPECT_EQ(model->tags[6]->toString(), "ID3Url(tagId: WOAR, value: http://a.example/)");
    // Frames too short for their fields give empty fields, never negative lengths.
    EXPECT_EQ(dynamic_cast<const ID3Picture *>(model->tags[8].get())->pictureLength, 0);
    // typeid compares the exact class; a cast to the base would succeed for a derived tag as well.
    EXPECT_EQ(typeid(*model->tags[9]), typeid(ID3Tag));
    EXPECT_EQ(text(model->genres()), "<none>");
}

TEST(TagFileId3, GetterSources)
{
    const auto model = readMp3(id3Tag(4,
        concat({
            id3TextFrame("TYER", "2019", 0, 4),
            id3TextFrame("TDAT", "0101", 0, 4),
            id3TextFrame("TOAL", "Original", 0, 4),
            id3TextFrame("TOLY", "Old words", 0, 4),
            id3Frame("USLT", ByteBuilder().u8(0).text("eng").u8(0), 4),
            id3TextFrame("TCON", "(17)", 0, 4),
            id3TextFrame("TRCK", "3/12", 0, 4),
        })));
    EXPECT_EQ(text(model->date()), "2019"); // the year, never the day and month of TDAT
    // There is no TALB frame, so the original album title stands in.
    EXPECT_EQ(text(model->album()), "Original");
    EXPECT_EQ(text(model->lyrics()), ""); // an empty USLT wins over TOLY
    // The genre reference is passed on as written, not turned into a name.
    EXPECT_EQ(text(model->genres()), "(17)");
    EXPECT_EQ(text(model->trackNo()), "3/12");
    EXPECT_EQ(model->duration(), std::nullopt);
    EXPECT_TRUE(model->toString().contains(
        "tags: [ID3Text(tagId: TYER, encodingByte: 0, value: \"2019\"), "));
    // Version 2.4 keeps the whole recording time in TDRC.
    const auto v24 = readMp3(id3Tag(4,
        concat({ id3TextFrame("TDAT", "0405", 0, 4), id3TextFrame("TDRC", "2019-05-04", 0, 4) })));
    // TDAT comes first in the tag, yet TDRC decides: the choice goes by frame id, not by position.
    EXPECT_EQ(text(v24->date()), "2019-05-04");
}
