/*
 * Fills a temporary folder with files, a subfolder, a link and a hidden file, walks it through the
 * descriptor from openFolder and compares what the callback received with what was made. The test
 * closes the descriptor itself after the walk. A second test checks that a failed open gives a
 * negative result and leaves the reason in errno.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "core/FolderEntries.h"

namespace {

// Every entry once, with its type, however many reads of the system the folder takes.
TEST(FolderEntries, ListsEveryEntryOnceWithItsType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSet<QString> expected;
    for (int i = 0; i < 700; ++i) { // far more than one read holds
        // A name with a three-digit number is 98 characters long, so the 700 names alone come to
        // about 68,000 bytes.
        const QString name
            = QStringLiteral("file %1 with a name long enough to fill the read").arg(i).repeated(2);
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        expected.insert(name);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("link"))));
    QFile hidden(dir.filePath(QStringLiteral(".hidden")));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));

    const int folder = openFolder(QFile::encodeName(dir.path()).constData());
    ASSERT_GE(folder, 0);
    QSet<QString> files;
    QStringList others;
    // Counted apart, because a set would hide an entry reported twice. 700 files, sub, link and
    // .hidden make 703, so "." and ".." must not be reported.
    int entries = 0;
    EXPECT_TRUE(forEachFolderEntry(folder, [&](const char *name, unsigned char type) {
        ++entries;
        const QString text = QFile::decodeName(name);
        if (type == DT_REG && text != QLatin1String(".hidden")) {
            files.insert(text);
        } else {
            others << text + u':' + QString::number(type);
        }
    }));
    ::close(folder);
    EXPECT_EQ(entries, 703);
    EXPECT_EQ(files, expected);
    // The system returns entries in no fixed order.
    others.sort();
    EXPECT_EQ(others,
        QStringList({ QStringLiteral(".hidden:%1").arg(DT_REG),
            QStringLiteral("link:%1").arg(DT_LNK), QStringLiteral("sub:%1").arg(DT_DIR) }));
}

TEST(FolderEntries, AFileOrAMissingFolderDoesNotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_LT(openFolder(QFile::encodeName(file.fileName()).constData()), 0);
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_LT(openFolder(QFile::encodeName(dir.filePath(QStringLiteral("none"))).constData()), 0);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
