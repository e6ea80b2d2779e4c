#include <random>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <taglib/tfilestream.h>

#include "library/NativeTagStream.h"
#include "library/TagReadBudget.h"

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray numberedBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// The native tag library must meet the same file through the stream as through its own: every
// read, seek, position and length of a long run of them, in reach of the buffer's edges and
// past the end, gives what the library's own stream gives.
TEST(NativeTagStream, AnswersEveryCallAsTheLibrarysOwnStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const qsizetype size : { qsizetype(0), qsizetype(1), qsizetype(2584), qsizetype(4096),
             qsizetype(4097), qsizetype(20000) }) {
        SCOPED_TRACE(size);
        const QString path
            = writeFile(dir, QStringLiteral("f%1.mp3").arg(size), numberedBytes(size));
        NativeTagStream ours(path);
        TagLib::FileStream theirs(QFile::encodeName(path).constData(), true);
        ASSERT_TRUE(ours.isOpen());
        ASSERT_TRUE(theirs.isOpen());
        EXPECT_TRUE(ours.readOnly());
        EXPECT_STREQ(ours.name(), theirs.name());
        EXPECT_EQ(ours.fileSize(), size);
        std::mt19937 random(unsigned(size) + 1);
        const long lengths[]
            = { 0, 1, 3, 10, 128, 1023, 1024, 1025, 4095, 4096, 4097, 9000, 100000 };
        const long offsets[] = { 0, 1, -1, -3, -128, -160, 2583, 4095, 4096, 4100, 30000, -30000 };
        for (int step = 0; step < 3000; ++step) {
            const int what = int(random() % 6);
            if (what < 3) {
                const unsigned long length
                    = static_cast<unsigned long>(lengths[random() % std::size(lengths)]);
                ASSERT_EQ(ours.readBlock(length), theirs.readBlock(length))
                    << "step " << step << " read " << length;
            } else if (what < 5) {
                const long offset = offsets[random() % std::size(offsets)];
                const auto position = TagLib::IOStream::Position(random() % 3);
                ours.seek(offset, position);
                theirs.seek(offset, position);
            } else {
                ASSERT_EQ(ours.length(), theirs.length()) << "step " << step;
            }
            ASSERT_EQ(ours.tell(), theirs.tell()) << "step " << step;
        }
    }
}

// Another process cutting or growing the file while it is open: each read gives what the
// file then holds beyond what both streams hold in their buffers, and the length follows.
TEST(NativeTagStream, FollowsAFileCutOrGrownWhileOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = numberedBytes(20000);
    const QString path = writeFile(dir, QStringLiteral("cut.mp3"), bytes);
    NativeTagStream ours(path);
    TagLib::FileStream theirs(QFile::encodeName(path).constData(), true);
    const auto same = [&](long offset, unsigned long length) {
        ours.seek(offset, TagLib::IOStream::Beginning);
        theirs.seek(offset, TagLib::IOStream::Beginning);
        EXPECT_EQ(ours.readBlock(length), theirs.readBlock(length)) << offset << " " << length;
        EXPECT_EQ(ours.tell(), theirs.tell()) << offset;
    };
    same(0, 10);
    ASSERT_TRUE(QFile::resize(path, 5000));
    same(8000, 100);
    EXPECT_EQ(ours.length(), theirs.length());
    same(4990, 100);
    same(6000, 5000);
    ASSERT_TRUE(QFile::resize(path, 30000));
    same(25000, 100);
    EXPECT_EQ(ours.length(), theirs.length());
    same(29000, 8000);
    EXPECT_EQ(ours.length(), theirs.length());
}

// Reads ask the tag read's budget as before: the bound holds whatever the buffer holds.
TEST(NativeTagStream, ReadsStopAtTheBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(TagReadBudget::sourceByteLimit + 4096)); // sparse
    file.close();
    TagReadBudget budget;
    const TagReadBudget::Scope scope(budget);
    budget.startSource();
    NativeTagStream stream(path);
    qint64 read = 0;
    for (;;) {
        const TagLib::ByteVector bytes = stream.readBlock(1000);
        if (bytes.isEmpty()) {
            break;
        }
        read += bytes.size();
    }
    EXPECT_EQ(read, TagReadBudget::sourceByteLimit / 1000 * 1000);
    EXPECT_EQ(budget.stop(), TagReadBudget::Stop::bytes);
}

// A file that is no regular file goes through the library's own stream; one that cannot be
// opened is not open.
TEST(NativeTagStream, OtherFilesGoThroughTheLibrarysStream)
{
    NativeTagStream device(QStringLiteral("/dev/zero"));
    TagLib::FileStream theirs("/dev/zero", true);
    ASSERT_TRUE(device.isOpen());
    EXPECT_EQ(device.readBlock(10), TagLib::ByteVector(10, '\0'));
    EXPECT_EQ(device.readBlock(10), theirs.readBlock(10));
    EXPECT_EQ(device.tell(), theirs.tell());
    EXPECT_EQ(device.length(), theirs.length());

    NativeTagStream missing(QStringLiteral("/nonexistent/file.mp3"));
    EXPECT_FALSE(missing.isOpen());
}

} // namespace
