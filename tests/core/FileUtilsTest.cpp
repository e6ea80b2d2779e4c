/*
 * Checks path, text and environment helpers against tables of inputs, and file operations against
 * real files. The FileOpsTest cases work below the folder their base fixture offers through path()
 * and m_dir, and read failures back from return values and log text. The safe write is tried on
 * regular files, links, folders, pipes, devices and a full disk. Environment changes are
 * process-wide and are not undone, so a test sets the variables it relies on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SmallTmpfs.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/Log.h"

using namespace std::chrono;

TEST(FileUtils, NormalizePath)
{
    // The result has no trailing slash unless it is the root, and an empty path stays empty
    // instead of becoming ".". A ".." takes the name before it away: "relative/./x/.." loses x and
    // ends as "relative".
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        { "/a//b/./c/", "/a/b/c" }, { "/a/b/../c", "/a/c" }, { "relative/./x/..", "relative" },
        { "/", "/" }, { "", "" },
        { "/music/AC\\DC", "/music/AC\\DC" }, // a backslash is a file-name character here
    };
    for (const Case &c : cases) {
        EXPECT_EQ(normalizePath(c.in), QString(c.out)) << c.in;
    }
}

// The hours appear from one full hour on and do not wrap at a day. 3725 s is 1 h (3600) + 2 min
// (120) + 5 s, hence 01:02:05. Parts of a second are dropped, not rounded, a missing duration
// prints like zero, and a minus sign stands before the whole text.
TEST(FileUtils, FormatDuration)
{
    struct Case
    {
        std::optional<microseconds> in;
        const char *out;
    } cases[] = {
        { std::nullopt, "00:00" },
        { seconds(65), "01:05" },
        { seconds(3725), "01:02:05" },
        { hours(100), "100:00:00" },
        { minutes(59) + seconds(59), "59:59" },
        { hours(1), "01:00:00" },
        { milliseconds(999), "00:00" },
        { seconds(-65), "-01:05" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatDuration(c.in), QString(c.out)) << c.out;
    }
}

TEST(FileUtils, DescribeRect)
{
    // The two points are opposite corners, so the size is 110.4 - 10.4 = 100 by 220.6 - 20.6 =
    // 200. The position is rounded to the nearest whole number: 10.4 gives 10 and 20.6 gives 21.
    const QRectF rect(QPointF(10.4, 20.6), QPointF(110.4, 220.6));
    EXPECT_EQ(describeRect(rect, false), QString("Position: 10,21\tSize: 100 x 200"));
    EXPECT_EQ(
        describeRect(rect), QString("Position: ⬅️10,⬆️21\tSize: ↔️100 x ↕️200"));
}

TEST(FileUtils, SubstituteEnvironmentVariables)
{
    qputenv("JB_TEST_MUSIC", "/srv/music");
    qputenv("HOME", "/home/owner");
    // With this variable gone, the %UserProfile% case has to get its /home/owner from HOME.
    qunsetenv("UserProfile");
    qunsetenv("JB_TEST_UNSET");
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        { "%JB_TEST_MUSIC%/rock", "/srv/music/rock" },
        { "$JB_TEST_MUSIC/rock", "/srv/music/rock" },
        { "%jb_test_music%/rock", "/srv/music/rock" }, // Windows-written names ignore case
        { "%home%/Music", "/home/owner/Music" },
        { "%UserProfile%/Music", "/home/owner/Music" },
        { "%JB_TEST_UNSET%/x", "%JB_TEST_UNSET%/x" },
        { "100% sure", "100% sure" },
    };
    // A name that is not set keeps its percent signs, and a lone % is ordinary text.
    for (const Case &c : cases) {
        EXPECT_EQ(substituteEnvironmentVariables(c.in), QString(c.out)) << c.in;
    }
}

TEST(FileUtils, ExpandPath)
{
    qputenv("HOME", "/home/owner");
    qputenv("JB_TEST_MUSIC", "/srv/music");
    EXPECT_EQ(expandPath("%home%/Music/../Videos"), QString("/home/owner/Videos"));
    // The backslash turns into a slash here, whereas normalizePath alone keeps it, as its AC\DC
    // case shows.
    EXPECT_EQ(expandPath("%home%\\Music"), QString("/home/owner/Music"));
    // Without a '%' nothing is substituted, but the path is normalised.
    EXPECT_EQ(expandPath("$JB_TEST_MUSIC//a/"), QString("$JB_TEST_MUSIC/a"));
}

class FileOpsTest : public AppFolderTest
{
};

TEST_F(FileOpsTest, FileExistsAndPathKind)
{
    writeFileBytes(path("f.txt"), "x");
    QDir().mkpath(path("dir"));
    EXPECT_TRUE(fileExists(path("f.txt")));
    EXPECT_FALSE(fileExists(path("dir")));
    EXPECT_FALSE(fileExists(std::optional<QString>()));
    EXPECT_EQ(pathKind(path("dir")), pathKindDir);
    EXPECT_EQ(pathKind(path("f.txt")), pathKindFile);
    EXPECT_EQ(pathKind(path("none")), pathKindInvalid);
}

TEST_F(FileOpsTest, RenameFile)
{
    openLog(4);
    writeFileBytes(path("a"), "new");
    writeFileBytes(path("b"), "old");
    // The target exists already and must be replaced, which QFile::rename on its own refuses to
    // do.
    EXPECT_TRUE(renameFile(path("a"), path("b")));
    EXPECT_EQ(readFileBytes(path("b")), QByteArray("new"));
    EXPECT_FALSE(fileExists(path("a")));

    EXPECT_FALSE(renameFile(path("missing"), path("b")));
    EXPECT_EQ(readFileBytes(path("b")), QByteArray("new"));
    EXPECT_TRUE(logText().contains("RENAME:\tFile does not exist: \"" + path("missing") + "\""));

    QDir().mkpath(path("folder"));
    EXPECT_FALSE(renameFile(path("folder"), path("c")));
}

TEST_F(FileOpsTest, DeleteFileAndFolder)
{
    openLog(1);
    EXPECT_FALSE(deleteFile(path("missing")));
    EXPECT_TRUE(logText().contains("FILEREAD:\tERROR:\tCould not delete file."));
    writeFileBytes(path("x/y/z.txt"), "z");
    EXPECT_TRUE(deleteFolder(path("x")));
    EXPECT_FALSE(QDir(path("x")).exists());
}

TEST_F(FileOpsTest, DeleteFolderRefusesDangerousTargets)
{
    writeFileBytes(path("keep.txt"), "k");
    // An empty path handed to QDir means the current folder, so accepting it here would delete
    // whatever folder the tests run in.
    EXPECT_FALSE(deleteFolder(QString()));
    EXPECT_FALSE(deleteFolder("/"));
    EXPECT_FALSE(deleteFolder(m_dir.path()));
    // The same folder spelled with "..": comparing the raw text would miss it, so the check has to
    // see the resolved path.
    EXPECT_FALSE(deleteFolder(m_dir.path() + "/sub/.."));
    EXPECT_TRUE(fileExists(path("keep.txt")));
}

TEST_F(FileOpsTest, MakeDirectory)
{
    openLog(1);
    makeDirectory(path("p/q/r"));
    EXPECT_EQ(pathKind(path("p/q/r")), pathKindDir);
    EXPECT_TRUE(logText().contains("Creating directory: " + path("p/q/r")));
    writeFileBytes(path("file"), "f");
    makeDirectory(path("file/sub")); // fails quietly, with a log line
    EXPECT_TRUE(logText().contains("MAKEDIR:\tERROR:\tError creating dir:"));
}

namespace {

// lstat looks at the entry itself, so a link to a pipe does not count as one, and a missing path
// gives false.
bool isFifo(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The names in a folder besides the given ones: what a write left behind.
QStringList leftovers(const QString &folder, const QStringList &expected)
{
    // Hidden takes in names that start with a dot, as a temporary copy may have, and System takes
    // in pipes and devices, which QDir leaves out otherwise.
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : expected) {
        names.removeAll(name);
    }
    return names;
}

} // namespace

// A regular file is replaced whole and keeps its permissions; through a link the target
// is written and the link stays; a folder is refused and stays.
TEST_F(FileOpsTest, WriteFileSafelyReplacesRegularFilesWholeAndLeavesFoldersAlone)
{
    EXPECT_EQ(writeFileSafely(path("new.txt"), "first"), std::nullopt);
    EXPECT_EQ(readFileBytes(path("new.txt")), QByteArray("first"));
    // Mode 0640 differs from the usual 0644 of a new file, so permissions lost in the replacement
    // would show.
    ASSERT_TRUE(QFile::setPermissions(path("new.txt"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(writeFileSafely(path("new.txt"), "second, longer"), std::nullopt);
    EXPECT_EQ(readFileBytes(path("new.txt")), QByteArray("second, longer"));
    // Qt reports the rights of the current user beside those of the owner. The test owns the file,
    // so both sets are expected.
    EXPECT_EQ(QFile::permissions(path("new.txt")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadUser | QFileDevice::WriteUser);

    ASSERT_TRUE(QFile::link(path("new.txt"), path("link.txt")));
    EXPECT_EQ(writeFileSafely(path("link.txt"), "through the link"), std::nullopt);
    // Both ends are checked: a write that replaced the link by a new file would leave new.txt with
    // its old text.
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(readFileBytes(path("new.txt")), QByteArray("through the link"));

    QDir().mkpath(path("folder"));
    const std::optional<QString> refused = writeFileSafely(path("folder"), "x");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains("folder")) << refused->toStdString();
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_EQ(writeFileSafely(QString(), "x"), QString("no file name"));
    EXPECT_EQ(leftovers(m_dir.path(), { "new.txt", "link.txt", "folder" }), QStringList());
}

// A named pipe is written into, not replaced: its reader gets the bytes. Without a reader
// the write fails at once (it never waits for one) and the pipe stays a pipe. A device
// is written into as well, also through a link.
TEST_F(FileOpsTest, WriteFileSafelyWritesIntoPipesAndDevices)
{
    const QString pipe = path("now-playing");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const std::optional<QString> unread = writeFileSafely(pipe, "nobody listens");
    ASSERT_TRUE(unread);
    EXPECT_EQ(*unread, QString("no program reads the pipe"));
    EXPECT_TRUE(isFifo(pipe));

    // O_NONBLOCK lets the open return without a writer at the other end. The reader must be open
    // before the write, or the write fails as above.
    const int reader
        = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // These 13 bytes fit into the pipe's buffer, so the write finishes although the same thread
    // reads them only afterwards.
    EXPECT_EQ(writeFileSafely(pipe, "Title\nArtist\n"), std::nullopt);
    char received[64] = {};
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    // A failed read gives -1; raised to 0 it makes an empty array, whereas a negative length would
    // make QByteArray look for a terminator.
    EXPECT_EQ(QByteArray(received, int(std::max<ssize_t>(got, 0))), QByteArray("Title\nArtist\n"));
    EXPECT_TRUE(isFifo(pipe));

    ASSERT_TRUE(QFile::link("/dev/null", path("display")));
    EXPECT_EQ(writeFileSafely(path("display"), "into the device"), std::nullopt);
    EXPECT_TRUE(QFileInfo(path("display")).isSymLink());
    EXPECT_EQ(leftovers(m_dir.path(), { "now-playing", "display" }), QStringList());
}

// A full disk: the old file stays whole and no half-written copy is left beside it, for a
// short text (which the file keeps in its buffer until the commit) and for a long one.
TEST(FileUtilsFullDisk, AFailedWriteKeepsTheOldFileWhole)
{
    SmallTmpfs disk;
    // Where the small file system cannot be mounted the test is skipped, not failed.
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString file = disk.path("settings.json");
    ASSERT_EQ(writeFileSafely(file, "{\"old\":true}"), std::nullopt);
    ASSERT_TRUE(disk.fill());
    for (const QByteArray &bytes : { QByteArray("{\"new\":true}"), QByteArray(64 * 1024, 'n') }) {
        SCOPED_TRACE(bytes.size());
        const std::optional<QString> failed = writeFileSafely(file, bytes);
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->contains("space", Qt::CaseInsensitive)) << failed->toStdString();
        EXPECT_EQ(readFileBytes(file), QByteArray("{\"old\":true}"));
        EXPECT_EQ(leftovers(disk.folder(), { "settings.json", ".filler" }), QStringList());
    }
}
