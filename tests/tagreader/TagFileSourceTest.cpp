/*
 * Checks the layers below the format readers: buffered access to a source, the choice of a reader
 * by file extension, and the asynchronous call that wraps both. A source hands out bytes at an
 * offset, BufferedReader keeps a position over it and throws TagReadError when asked for more than
 * is left, and readTagMetadata() turns such failures into an error text and a log line.
 */
#include <gtest/gtest.h>

#include "TagFileTestSupport.h"
#include "TestSupport.h"
#include "tagreader/file/BufferedReader.h"

namespace {

// Counts how often the reader goes to the source.
class CountingSource : public MemorySource
{
public:
    using MemorySource::MemorySource;
    qint64 readAt(qint64 offset, char *dest, qint64 count) override
    {
        ++reads;
        return MemorySource::readAt(offset, dest, count);
    }
    int reads = 0;
};

} // namespace

TEST(TagFileSource, ByteWiseScanReadsTheSourceOncePerBuffer)
{
    CountingSource source(QByteArray(10000, 'x'), QStringLiteral("a.mp3"));
    BufferedReader reader(source, 4096);
    int bytes = 0;
    while (reader.readByte() >= 0) {
        ++bytes;
    }
    EXPECT_EQ(bytes, 10000);
    // 4096 + 4096 + 1808 bytes make three reads; finding the end must not cost a fourth.
    EXPECT_EQ(source.reads, 3);
    EXPECT_EQ(reader.readByte(), -1); // stays at the end
}

TEST(TagFileSource, ReadsAcrossTheBufferAndRefusesWhatIsNotThere)
{
    // Each byte holds its own position modulo 256, so a read from the wrong place shows up.
    QByteArray bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.append(char(i));
    }
    MemorySource source(bytes, QStringLiteral("a.flac"));
    BufferedReader reader(source, 16);
    EXPECT_EQ(reader.readByte(), 0);
    EXPECT_EQ(reader.read(20), bytes.mid(1, 20)); // across a buffer boundary
    EXPECT_EQ(reader.read(100), bytes.mid(21, 100)); // larger than the buffer
    // 1 + 20 + 100 + 170 = 291 bytes are now behind the reader, which leaves 9 of 300.
    reader.skip(170);
    EXPECT_EQ(reader.remaining(), 9);
    EXPECT_THROW(reader.read(10), TagReadError); // a short read is an error, nothing consumed
    // Gives the 9 bytes that are left instead of throwing, and shows that the failed read did not
    // move the position.
    EXPECT_EQ(reader.readUpTo(10), bytes.mid(291));
    EXPECT_THROW(reader.skip(1), TagReadError);
    EXPECT_THROW(reader.read(-1), TagReadError);
}

TEST(TagFileSource, FileSourceReadsAndReportsAMissingFile)
{
    QString error;
    EXPECT_EQ(FileSource::open(QStringLiteral("/nonexistent/x.mp3"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(TagFileReader, ExtensionPicksTheReader)
{
    // The bytes are good FLAC in each case, so only the path can decide whether there is a model.
    // The extension is what follows the last dot of the whole path, in lower case.
    const QByteArray flac = concat({ "fLaC", flacBlock(0, true, QByteArray(34, '\0')) });
    struct Case
    {
        const char *path;
        const char *extension;
        bool model;
    } cases[] = {
        { "/music/Song.FLAC", "flac", true },
        { "/music/song.flac", "flac", true },
        { "/music/song", "", false },
        { "/music/song.", "", false },
        { "/music/Music.old/track", "old/track", false }, // a dot in a folder name counts
        { "/music/song.wav", "wav", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tagFileExtension(QString::fromLatin1(c.path)), QLatin1String(c.extension))
            << c.path;
        QByteArray bytes = flac;
        // 4 bytes of "fLaC", 4 of block header, then offset 10 in the stream info, where the
        // 20-bit sample rate begins.
        bytes[4 + 4 + 10] = char(0x0A); // a sample rate above 0
        EXPECT_EQ(readTagBytes(bytes, QString::fromLatin1(c.path)) != nullptr, c.model) << c.path;
    }
}

class TagFileAsyncRead : public AppFolderTest
{
};

TEST_F(TagFileAsyncRead, GivesTheModelOrTheErrorAndALogLineInsteadOfThrowing)
{
    openLog(5);
    QByteArray info(34, '\0');
    info[10] = char(0x0A); // a sample rate above 0
    const QByteArray comments = vorbisComments("v", { "TITLE=Fine" });
    // Only the last metadata block carries the end flag, so the comments have to come second.
    writeFileBytes(path("good.flac"),
        concat({ "fLaC", flacBlock(0, false, info), flacBlock(4, true, comments) }));
    // Ends 12 bytes into the 34-byte stream info.
    writeFileBytes(path("cut.flac"), concat({ "fLaC", flacBlock(0, false, info) }).left(20));

    const TagReadResult good = runTask(readTagMetadata(path("good.flac")));
    ASSERT_NE(good.metadata, nullptr);
    EXPECT_EQ(text(good.metadata->trackName()), "Fine");
    EXPECT_TRUE(good.error.isEmpty());

    // One file fails while it is parsed, the other when it is opened; the caller sees both in the
    // same way.
    for (const char *name : { "cut.flac", "missing.flac" }) {
        const TagReadResult bad = runTask(readTagMetadata(path(QLatin1String(name))));
        EXPECT_EQ(bad.metadata, nullptr) << name;
        EXPECT_FALSE(bad.error.isEmpty()) << name;
        EXPECT_TRUE(logText().contains(QLatin1String(name))) << name;
    }
    EXPECT_TRUE(logText().contains("[TAGFILE]"));
}
