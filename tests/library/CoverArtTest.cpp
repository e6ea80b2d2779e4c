/*
 * Checks how cover art is named in the cache, how a song's folder is searched for a picture, and
 * how a file type is told from its first bytes. The folder tests build real files, links and pipes
 * in the fixture's music folder and call findFolderCoverArt with the path of a song there. One of
 * them compares the search with searchByQDir, a plain second implementation of the same rules,
 * through the path written to the log. The type tests need no files and work on byte strings.
 */
#include "library/CoverArt.h"

#include <sys/stat.h>

#include <QRegularExpression>

#include "LibraryFixture.h"
#include "library/MimeType.h"

namespace {

class CoverArtTest : public LibraryTest
{
protected:
    // Only the folder of the song path matters: song.mp3 is not created. The log lines are
    // dropped, so use this where the picture's bytes are enough to judge by.
    std::optional<QByteArray> find(const QString &folder)
    {
        LogLines lines;
        return findFolderCoverArt(folder + "/song.mp3", lines);
    }
};

TEST_F(CoverArtTest, CacheFileNamesAreSanitisedAndFit)
{
    // Left as it is, the slash in the artist's name would lead into a subfolder.
    EXPECT_EQ(coverArtCacheFile("North/South", "Blue Harbour"),
        albumArtFolder + "/North-South-Blue Harbour.png");
    // The run of dots at the end becomes a single "-", while the dot inside "Vol. 1" stays.
    EXPECT_EQ(coverArtCacheFile("Various Artists", "Vol. 1..."),
        albumArtFolder + "/Various Artists-Vol. 1-.png");
    // Each forbidden character gets its own replacement, with no merging: the last three, >, | and
    // the control character, become "---".
    EXPECT_EQ(sanitizeFileName("a:b*c?\"d<e>|\x01", "-"), QStringLiteral("a-b-c--d-e---"));
    // A reserved device name is replaced as a whole, even with an extension.
    EXPECT_EQ(sanitizeFileName("CON.txt", "-"), QStringLiteral("-"));
    EXPECT_EQ(sanitizeFileName("...", "-"), QStringLiteral("-"));
    // 300 of these letters take 600 bytes in UTF-8. The limit of 255 counts bytes, not characters,
    // and the extension must survive the cut.
    const QString longName = coverArtCacheFile(QString(300, QChar(0x00E9)), "x");
    EXPECT_LE(QFileInfo(longName).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(".png"));
    makeDirectory(albumArtFolder);
    // Writing and reading back shows that the file system accepts the shortened name.
    EXPECT_TRUE(writeArtworkFile("bytes", longName));
    EXPECT_EQ(readFileBytes(longName), QByteArray("bytes"));
}

TEST_F(CoverArtTest, FolderSearchOrder)
{
    const QString guid = "AlbumArt_{12345678-1234-1234-1234-123456789012}_Large.jpg";
    // Each of the first four cases sets a name against one of lower rank: the configured name,
    // cover.jpg, the AlbumArt name, a .jpg in any letter case, then a .png.
    struct Case
    {
        QStringList files;
        QString expected;
    } cases[] = {
        { { "folder.jpg", "cover.jpg" }, "folder.jpg" },
        { { "cover.jpg", "a.jpg" }, "cover.jpg" },
        { { "back.png", guid }, guid },
        { { "b.png", "scan.JPG" }, "scan.JPG" },
        { { "b.png" }, "b.png" },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString folder = music(QString::number(n++));
        for (const QString &file : c.files) {
            // The content is the file's own name, so the bytes returned tell which file was
            // chosen.
            writeFileBytes(folder + '/' + file, file.toUtf8());
        }
        EXPECT_EQ(find(folder), c.expected.toUtf8()) << c.expected.toStdString();
    }
    EXPECT_FALSE(find(music("nothing-here")));
}

// The folder search as QDir's listing makes it: the first name of each kind among the files
// QDir::Files lists, in QDir::Name order.
QString searchByQDir(const QString &folder)
{
    // The configured name goes ahead of cover.jpg. isFile follows links and is false for folders,
    // so a folder called cover.jpg does not count.
    for (const QString &name : { coverArtFileName(), QStringLiteral("cover.jpg") }) {
        const QString candidate = normalizePath(folder + u'/' + name);
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    // Without the Hidden and System flags the listing leaves out dot files, pipes and broken
    // links. Names are ordered by character code: of "É.jpg", "e.jpg" and "Z.jpg", Z comes first.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    const QRegularExpression guidName(
        QStringLiteral("^AlbumArt_\\{.{8}-.{4}-.{4}-.{4}-.{12}\\}_Large\\.jpg$"));
    for (const QString &name : files) {
        if (guidName.match(name).hasMatch()) {
            // Returned without the folder, unlike the other results, because the log names this
            // kind of picture by its bare name and the test compares that text.
            return name;
        }
    }
    // The suffix is the outer loop, so a .jpg late in the list still goes before an earlier .png.
    for (const char *suffix : { ".jpg", ".png" }) {
        for (const QString &name : files) {
            if ((folder + u'/' + name).toLower().endsWith(QLatin1String(suffix))) {
                return folder + u'/' + name;
            }
        }
    }
    return QString();
}

// The search takes what QDir's listing would: links to files and not to folders or to
// nothing, no hidden names, no pipes, names in QDir::Name order (capitals first).
TEST_F(CoverArtTest, FolderSearchFindsWhatQDirListingFinds)
{
    const QString guid = "AlbumArt_{12345678-1234-1234-1234-123456789012}_Large.jpg";
    const QString target = music("elsewhere/real.jpg");
    writeFileBytes(target, "real");
    // A folder for a link to point at; the link itself is called a.jpg, so its name alone would
    // pass as a picture.
    QDir().mkpath(music("elsewhere/folder.jpg.d"));
    // The members with {} may be left out, so a case states only what it needs. The first two
    // cases check order and letter case, the next ones things that look like pictures but are no
    // plain files.
    struct Case
    {
        QStringList files;
        QStringList folders {};
        QList<QPair<QString, QString>> links {}; // name, target
        QStringList pipes {};
    } cases[] = {
        { { "a.jpg", "B.jpg", "c.png" } },
        { { "b.PNG", "a.png", "z.txt" } },
        { { ".hidden.jpg", "x.png" } },
        { { "y.png" }, { "d.jpg" } },
        { { "y.png" }, {}, { { "a.jpg", target } } },
        { { "y.png" }, {}, { { "a.jpg", music("elsewhere/folder.jpg.d") } } },
        { { "y.png" }, {}, { { "a.jpg", music("elsewhere/missing.jpg") } } },
        { { "y.png" }, {}, {}, { "a.jpg" } },
        { { "z.jpg", guid, "AlbumArt_x.jpg" } },
        { { "AlbumArt_{1}_Large.jpg", "k.JPG" } },
        { { "cover.jpg", "a.jpg" } },
        { {}, { "cover.jpg", "folder.jpg" } },
        { { "notes.txt" } },
        { { "É.jpg", "e.jpg", "Z.jpg" } },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString folder = music(QStringLiteral("q%1").arg(n++));
        QDir().mkpath(folder);
        for (const QString &file : c.files) {
            writeFileBytes(folder + '/' + file, file.toUtf8());
        }
        for (const QString &sub : c.folders) {
            QDir().mkpath(folder + '/' + sub);
        }
        for (const auto &[name, to] : c.links) {
            ASSERT_TRUE(QFile::link(to, folder + '/' + name));
        }
        for (const QString &pipe : c.pipes) {
            // Opening a pipe for reading can block until something writes to it, so the search has
            // to rule it out by its kind and not by trying to read it.
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder + '/' + pipe).constData(), 0600), 0);
        }
        // Must come after the folder is filled, as the expected path is found by looking at the
        // real files.
        const QString expected = searchByQDir(folder);
        SCOPED_TRACE(folder.toStdString() + " expects " + expected.toStdString());
        LogLines lines;
        const std::optional<QByteArray> found = findFolderCoverArt(folder + "/song.mp3", lines);
        QStringList texts;
        for (const LogLine &line : lines) {
            texts << line.text;
        }
        if (expected.isEmpty()) {
            EXPECT_FALSE(found);
            EXPECT_FALSE(texts.join(u'\n').contains("Found image"))
                << texts.join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(found);
            // The log is compared and not the bytes, as a linked picture returns the content of
            // its target. The quotes and the full stop around the path keep a longer path from
            // matching.
            EXPECT_TRUE(texts.join(u'\n').contains("Found image:\t\"" + expected + "\"."))
                << texts.join(u'\n').toStdString();
        }
    }
}

TEST_F(CoverArtTest, CoverArt1IsABareFileName)
{
    writeFileBytes(music("a/mine.jpg"), "mine");
    writeFileBytes(path("secret.jpg"), "outside");
    coverArt1 = "mine.jpg";
    EXPECT_EQ(find(music("a")), QByteArray("mine"));
    // A value with a path in it is not used; the name falls back to folder.jpg, which does not
    // exist here.
    coverArt1 = "../../secret.jpg";
    EXPECT_EQ(coverArtFileName(), QStringLiteral("folder.jpg"));
    EXPECT_EQ(find(music("a")), QByteArray("mine")); // found by the .jpg step, not the escape
}

TEST(MimeTypes, DetectFromFirstBytes)
{
    // Takes int values because constants such as 0xFF do not fit a signed char in a braced list;
    // each is cast to one byte. The tail is added as text and ends at its first zero byte.
    const auto b = [](std::initializer_list<int> values, const char *tail = "") {
        QByteArray bytes;
        for (int v : values) {
            bytes.append(char(v));
        }
        return bytes + QByteArray(tail);
    };
    // The length of 8 is given because the literal begins with zero bytes and would otherwise
    // count as empty. The brand follows at offset 8, and four zero bytes fill up the rest.
    const auto ftyp = [](const char *brand) {
        return QByteArray("\0\0\0\x18"
                          "ftyp",
                   8)
            + brand + QByteArray(4, '\0');
    };
    // No value means the bytes were too few or matched nothing, while "Unknown" is a real result
    // for an ftyp header with an unlisted brand. Some pairs share their first bytes and differ
    // later: the TIFF start becomes a Nikon type when that word follows, and the cut-off "mat"
    // gives no type where "matroska" does.
    const QList<QPair<QByteArray, std::optional<QString>>> cases = {
        { QByteArray(), std::nullopt },
        { b({ 0xFF, 0xD8 }), std::nullopt },
        { b({ 0xFF, 0xD8, 0xFF, 0xE0 }), "image/jpeg" },
        { b({ 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }), "image/png" },
        { "GIF89a..", "image/gif" },
        { QByteArray("RIFF\0\0\0\0WEBP", 12), "image/webp" },
        { ftyp("M4A "), "audio/mp4" },
        { ftyp("mp42"), "video/mp4" },
        { ftyp("mmp4"), "MP4" },
        { ftyp("qt  "), "video/quicktime" },
        { ftyp("zzzz"), "Unknown" },
        { b({ 0x49, 0x49, 0x2A, 0x00 }, "Nikon"), "image/x-nikon-nef" },
        { b({ 0x49, 0x49, 0x2A, 0x00, 0x00 }), "image/tiff" },
        { "ID3\x03", "audio/mpeg" },
        { b({ 0xFF, 0xF1, 0x50 }), "audio/aac" },
        { b({ 0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x84 }, "webm"), "video/webm" },
        { b({ 0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x88 }, "matroska"), "video/x-matroska" },
        { b({ 0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x00, 0x00 }), std::nullopt },
        { b({ 0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x82, 0x88 }, "mat"), std::nullopt },
        { "PK\x03\x04word/x",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "%PDF-1.4", "application/pdf" },
        { "SQLite format 3", "application/vnd.sqlite3" },
        { b({ 0x7F, 'E', 'L', 'F' }), "application/x-executable" },
        { "plain words", std::nullopt },
    };
    for (const auto &[bytes, type] : cases) {
        EXPECT_EQ(detectMimeType(bytes), type) << bytes.toHex().toStdString();
    }
    // The last argument turns on matching without regard to case; by default the case must agree.
    EXPECT_TRUE(bytesContainText("xxFujiFilm", "FUJIFILM", true));
    EXPECT_FALSE(bytesContainText("xxFujiFilm", "FUJIFILM"));
    // From offset 1 only one byte is left for a pattern of two, so the answer is no match although
    // that byte is equal.
    EXPECT_FALSE(bytesMatchAt("ab", { 'b', 'c' }, 1));
}

} // namespace
