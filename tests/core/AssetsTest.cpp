/*
 * Checks copying bundled assets, unpacking zip archives and setting up the application folder, all
 * inside the temporary folder of AppFolderTest. Archives with unusual entries are built by
 * writeZip and handed to extractZipToFolder. Results are read from the disk and from the messages:
 * these collect in startupLogBuffer until a test calls openLog, and are read through logText after
 * that.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"

namespace {

// One entry for writeZip. A name ending in a slash makes a folder and its data is ignored; with
// isLink set, the data is the link's target.
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool isLink = false;
};

// Writes a zip with exactly the given entry names, hostile ones included.
void writeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry &entry : entries) {
        if (entry.name.endsWith('/')) {
            ASSERT_GE(zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close.
        // The entries must therefore stay alive and unchanged until then, which the reference
        // parameter gives.
        zip_source_t *source = zip_source_buffer(
            archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(
            archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << entry.name.constData();
        if (entry.isLink) {
            // On Unix the upper 16 bits hold the file mode: 0120000 marks a symbolic link and 0777
            // is its permissions. Without this the entry would be a plain file containing the
            // target's path.
            zip_file_set_external_attributes(
                archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
        }
    }
    // The archive is written to disk only here, so a source that cannot be read shows up as a
    // failure of this call.
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace

class AssetsTest : public AppFolderTest
{
};

TEST_F(AssetsTest, CopyAssetWritesTheBundledFile)
{
    // The folder "sub" does not exist yet; copyAsset has to make it.
    EXPECT_TRUE(copyAsset("jukebox.ini", path("sub"), "assets/settings/jukebox.ini"));
    EXPECT_EQ(
        readFileBytes(path("sub/jukebox.ini")), *loadAssetBytes("assets/settings/jukebox.ini"));
    EXPECT_TRUE(
        startupLogBuffer.contains("ASSETS:\tCopying asset \"assets/settings/jukebox.ini\""));
}

TEST_F(AssetsTest, CopyAssetOfAMissingKeyWritesNothing)
{
    EXPECT_FALSE(copyAsset("x.ini", path("out"), "assets/settings/no-such-file.ini"));
    EXPECT_FALSE(QFileInfo::exists(path("out/x.ini")));
    // With logging not yet on, the reason waits in the start-up buffer.
    EXPECT_TRUE(startupLogBuffer.contains("Failed to load asset"));
}

TEST_F(AssetsTest, BundleHoldsTheSkinsArchiveAndImages)
{
    EXPECT_TRUE(loadAssetBytes("assets/zipped/skins.zip").has_value());
    EXPECT_TRUE(loadAssetBytes("assets/images/blank.png").has_value());
    EXPECT_TRUE(loadAssetBytes("assets/settings/controls.ini").has_value());
}

TEST_F(AssetsTest, EnsureSkinsFolderUnpacksTheArchiveOnce)
{
    openLog(3);
    ensureSkinsFolder();
    EXPECT_EQ(pathKind(path("skins")), pathKindDir);
    EXPECT_FALSE(QDir(path("skins")).isEmpty());
    // No staging folder is left behind.
    const QStringList leftovers
        = QDir(m_dir.path())
              .entryList(QStringList() << ".skins-unpacking-*", QDir::Dirs | QDir::Hidden);
    // The staging names begin with a dot, so a listing without QDir::Hidden would miss them and
    // this check would pass for nothing.
    EXPECT_TRUE(leftovers.isEmpty());
    const QString log = logText();
    EXPECT_TRUE(log.contains("ASSETS:\tWARNING:\tSkins folder"));
    const qsizetype at = log.indexOf("Created temp folder: \"");
    ASSERT_GE(at, 0);
    // The searched text, with its opening quote, is 22 characters long, so mid starts at the path
    // and section cuts it at the closing quote: from Created temp folder: "/tmp/x" it yields
    // /tmp/x.
    const QString temp = log.mid(at + 22).section('"', 0, 0);
    EXPECT_FALSE(QFileInfo::exists(temp));

    // An existing skins folder is left alone, even when files are missing from it.
    QDir(path("skins")).removeRecursively();
    QDir().mkpath(path("skins"));
    ensureSkinsFolder();
    // The folder was left empty on purpose: a single file unpacked again would show.
    EXPECT_TRUE(QDir(path("skins")).isEmpty());
}

TEST_F(AssetsTest, ExtractZipRefusesEntriesOutsideTheTarget)
{
    openLog(1);
    const QString zip = path("hostile.zip");
    writeZip(zip,
        {
            { "skins/", {} },
            { "skins/good.txt", "good" },
            { "../escape.txt", "bad" },
            { "/tmp/jb-absolute-escape.txt", "bad" },
            { "skins/../../up.txt", "bad" },
            { "skins/link", "/etc/passwd", true },
        });
    // One refused entry makes the whole result false, yet the acceptable entries are still
    // unpacked, as the next check shows.
    EXPECT_FALSE(extractZipToFolder(path("target"), zip));
    EXPECT_EQ(readFileBytes(path("target/skins/good.txt")), QByteArray("good"));
    // From "target", "../escape.txt" leads to escape.txt beside it, and "skins/../../up.txt" goes
    // down one level and up two, to up.txt in the same place.
    EXPECT_FALSE(QFileInfo::exists(path("escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("up.txt")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/jb-absolute-escape.txt"));
    EXPECT_FALSE(QFileInfo(path("target/skins/link")).exists());
    // Four refusals: the two relative escapes, the absolute path and the link. The folder "skins/"
    // and good.txt pass.
    EXPECT_EQ(logText().count("Refused archive entry"), 4);
}

TEST_F(AssetsTest, ExtractZipOfABrokenFileFailsCleanly)
{
    openLog(1);
    // Starts with the signature of a zip entry but has no central directory, so looking at the
    // first bytes alone would not reject it.
    writeFileBytes(path("broken.zip"), "PK\x03\x04 this is not really a zip");
    EXPECT_FALSE(extractZipToFolder(path("target"), path("broken.zip")));
    EXPECT_FALSE(extractZipToFolder(path("target"), path("missing.zip")));
    EXPECT_TRUE(logText().contains("Cannot read archive"));
}

TEST_F(AssetsTest, CreateAppFoldersStartsTheBufferWithTheBanner)
{
    // Neither "new" nor "new/app" exists. The application folder is taken from the executable's
    // path, and the other paths follow from it.
    executablePath = path("new/app/jukebox");
    EXPECT_TRUE(createAppFolders());
    EXPECT_EQ(appFolder, path("new/app"));
    EXPECT_TRUE(QFileInfo(appFolder).isDir());
    EXPECT_TRUE(startupLogBuffer.startsWith(logBanner()));
    EXPECT_TRUE(startupLogBuffer.contains(": Created \"" + appFolder + "\"\n"));
    EXPECT_EQ(logFilePath, appFolder + "/JBDEBUG.LOG");
    EXPECT_EQ(albumArtFolder, appFolder + "/Album.Art");
    EXPECT_EQ(screenshotFolder, appFolder + "/Screenshots");
    EXPECT_EQ(dataFolder(), appFolder + "/data/");
}

// Whether the jukebox can write its folder, and when not why, as the system says it; the
// probe leaves nothing behind.
TEST_F(AssetsTest, AFolderThatCannotBeWrittenSaysWhy)
{
    setAppFolderForTesting(path("jukebox"));
    ASSERT_TRUE(QDir().mkpath(appFolder));
    EXPECT_EQ(appFolderWriteProblem(), std::nullopt);
    EXPECT_TRUE(QDir(appFolder)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

    // A plain file in the folder's place makes writing fail for every user; removed write
    // permission would not stop a test run as root.
    writeFileBytes(path("plain"), "a file, not a folder");
    setAppFolderForTesting(path("plain"));
    const std::optional<QString> problem = appFolderWriteProblem();
    ASSERT_TRUE(problem.has_value());
    // The wording comes from the system and varies, so only its presence is checked.
    EXPECT_FALSE(problem->isEmpty());
}
