// Loading a skin from a temporary skins folder: which file, the design canvas from the
// background, refused files and names, and what a failed load leaves in place.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PngFixtures.h"
#include "SkinFixture.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/ScreenSetup.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinLoader.h"
#include "skins/SkinResources.h"

namespace {

class SkinLoader : public SkinFixture
{
protected:
    bool load(const QStringList &names, int number = 1)
    {
        skinNames = names;
        currentSkinNumber = number;
        return runTask(processSkinIni());
    }
};

TEST_F(SkinLoader, TheSkinFileIsSoughtAsSknThenIniThenTheBareName)
{
    struct Case
    {
        QStringList files;
        const char *loaded;
    };
    const Case cases[] = {
        { { "Blue.skn", "Blue.ini", "Blue" }, "Blue.skn" },
        { { "Blue.ini", "Blue" }, "Blue.ini" },
        { { "Blue" }, "Blue" },
        { { "Blue/Blue.skn" }, "Blue/Blue.skn" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loaded);
        QDir(path("skins")).removeRecursively();
        for (const QString &file : c.files) {
            writeSkin(file, "[skin]\nAuthor = " + file + "\n");
        }
        ASSERT_TRUE(load({ "Blue" }));
        EXPECT_EQ(skinAuthor, std::optional<QString>(c.loaded));
    }
}

TEST_F(SkinLoader, AMissingSkinOrANumberOutsideTheListLoadsNothing)
{
    writeSkin("Red.skn", "[Icon1]\nx = 1\n");
    ASSERT_TRUE(load({ "Red", "Blue" }, 1));
    EXPECT_FALSE(load({ "Red", "Blue" }, 2));
    EXPECT_FALSE(load({ "Red", "Blue" }, 3));
    EXPECT_FALSE(load({}, 1));
    EXPECT_EQ(skinIcons.size(), 50); // the models of Red stay
    EXPECT_EQ(skinIcons[1].iconPosition, QPointF(1, -1));
}

TEST_F(SkinLoader, TheBackgroundSetsTheDesignCanvasAndTheScale)
{
    writePng("skins/small.png", 800, 600);
    writeSkin("Small.skn", "[skin]\nbackground = small.png\n");
    ASSERT_TRUE(load({ "Small" }));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(800, 600));
    EXPECT_EQ(skinScale.value(), (SkinScale { 2.4, 1.8 }));
    EXPECT_EQ(skinWallpaperFile.value(), path("skins/small.png"));
    EXPECT_FALSE(wallpaperIsVideo);

    // Once the main screen is up the wallpaper controller keeps the scale of its own area
    // (a window need not be the display's size): a load leaves it where it was.
    mainUiReady().complete();
    // Whatever waited for the main screen (the wallpaper controller, when an earlier test
    // made it) sets its scale now, not in the middle of the next load.
    QCoreApplication::sendPostedEvents(&mainUiReady(), QEvent::MetaCall);
    skinScale = SkinScale { 1.5, 0.9 };
    ASSERT_TRUE(load({ "Small" }));
    EXPECT_EQ(skinScale.value(), (SkinScale { 1.5, 0.9 }));
}

TEST_F(SkinLoader, WithoutABackgroundThePrimaryDisplayIsTheCanvas)
{
    openLog(5);
    writeSkin("Plain.skn", "");
    writeSkin("Lost.skn", "[skin]\nbackground = nowhere.png\n");
    ASSERT_TRUE(load({ "Plain" }));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1920, 1080));
    EXPECT_EQ(skinScale.value(), (SkinScale { 1.0, 1.0 }));
    EXPECT_TRUE(skinWallpaperFile.value().isEmpty());
    EXPECT_TRUE(logText().contains("[SKIN]: ❌ ERROR: No background image specified."));
    ASSERT_TRUE(load({ "Lost" }));
    EXPECT_TRUE(skinBackgroundPath.isEmpty());
    EXPECT_TRUE(logText().contains("📂❌ File not Found:\t\"nowhere.png\""));

    // No display known yet either: the start canvas, never a zero size.
    userPrimaryRect.reset(QRectF());
    ASSERT_TRUE(load({ "Plain" }));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1600, 1200));
    EXPECT_EQ(skinScale.value(), (SkinScale { 1.0, 1.0 }));
}

// A background that cannot give a sane canvas is no background: a tiny one would blow every
// coordinate up to many screens (and their pictures with them), a huge one, or one whose
// header promises more than its data holds, would shrink the skin into a corner. Each is
// one log line that names the setting, the file and why.
TEST_F(SkinLoader, BackgroundsThatGiveNoSaneCanvasAreNoBackground)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const auto png = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const Case cases[] = {
        { "one pixel", png(1, 1),
            "is 1 x 1 pixels, smaller than the least design canvas of 100 x 100" },
        { "too narrow", png(99, 600), "is 99 x 600 pixels, smaller than the least design canvas" },
        { "a header claiming 65535 x 65535", pngWithOneRow(65535, 65535),
            "is 65535 x 65535 pixels, over the decode limit" },
        { "a real 30000 x 30000 picture", blackOneBitPng(30000, 30000),
            "is 30000 x 30000 pixels, over the decode limit" },
        { "a header with one row of data", pngWithOneRow(800, 600), "cannot be decoded" },
    };
    openLog(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(path("skins/bg.png"), c.bytes);
        writeSkin("Hostile.skn", "[skin]\nbackground = bg.png\n");
        skinDesignSize = QSizeF(640, 480);
        ASSERT_TRUE(load({ "Hostile" }));
        EXPECT_EQ(skinDesignSize.value(), QSizeF(1920, 1080));
        EXPECT_EQ(skinScale.value(), (SkinScale { 1.0, 1.0 }));
        EXPECT_TRUE(skinWallpaperFile.value().isEmpty());
        EXPECT_FALSE(wallpaperIsVideo);
        EXPECT_TRUE(
            logText().contains("[SKIN]: ❌ ERROR: Background image refused: [skin] background \""
                + path("skins/bg.png") + "\" " + c.reason))
            << logText().toStdString();
    }
    // At the least canvas the picture is the canvas.
    writePng("skins/bg.png", 100, 100);
    ASSERT_TRUE(load({ "Hostile" }));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(100, 100));
    EXPECT_EQ(skinWallpaperFile.value(), path("skins/bg.png"));
}

// A background the skin names but that is not there, or that the search may not take,
// is not "no background": the log says the file was not found and, for a path that
// cannot be looked at, why.
TEST_F(SkinLoader, ANamedBackgroundThatCannotBeUsedIsNotCalledUnspecified)
{
    openLog(1);
    writeSkin("Outside.skn", "[skin]\nbackground = ../bg.png\n");
    ASSERT_TRUE(QFile::link("loop.png", path("skins/loop.png"))); // a link to itself
    writeSkin("Loop.skn", "[skin]\nbackground = loop.png\n");
    for (const char *skin : { "Outside", "Loop" }) {
        SCOPED_TRACE(skin);
        const qsizetype before = logText().size();
        ASSERT_TRUE(load({ skin }));
        EXPECT_TRUE(skinWallpaperFile.value().isEmpty());
        const QString log = logText().mid(before);
        EXPECT_TRUE(log.contains("[SKIN]: ❌ ERROR: Background image - file not found."))
            << log.toStdString();
        EXPECT_FALSE(log.contains("No background image specified")) << log.toStdString();
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("SCAN: 📂❌ Cannot be read:\t\"" + path("skins/loop.png")
        + "\" (Too many levels of symbolic links)"))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains("📂❌ File cannot be read:\t\"loop.png\" (Too many levels of symbolic links)"));
    EXPECT_FALSE(log.contains("File not Found:\t\"loop.png\""));
}

TEST_F(SkinLoader, OnlyLowerCaseVideoExtensionsMakeAVideoWallpaper)
{
    writePng("skins/bg.MP4", 640, 480); // a picture, whatever its name says
    writeSkin("Upper.skn", "[skin]\nbackground = bg.MP4\n");
    ASSERT_TRUE(load({ "Upper" }));
    EXPECT_FALSE(wallpaperIsVideo);
    EXPECT_EQ(skinDesignSize.value(), QSizeF(640, 480));

    writeText("skins/broken.mp4", "not a video at all");
    writeSkin("Broken.skn", "[skin]\nbackground = broken.mp4\n");
    ASSERT_TRUE(load({ "Broken" }));
    EXPECT_TRUE(wallpaperIsVideo);
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1080, 1920));
}

TEST_F(SkinLoader, AVideoWallpaperGivesItsOwnSize)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QDir().mkpath(path("skins"));
    const int status = QProcess::execute(ffmpeg,
        { "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=5", "-t", "1",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
            path("skins/loop.mp4") });
    ASSERT_EQ(status, 0);
    writeSkin("Movie.skn", "[skin]\nbackground = loop.mp4\n");
    ASSERT_TRUE(load({ "Movie" }));
    EXPECT_TRUE(wallpaperIsVideo);
    EXPECT_EQ(skinDesignSize.value(), QSizeF(160, 120));

    // A video too small to be a canvas plays at the default size.
    openLog(1);
    ASSERT_EQ(QProcess::execute(ffmpeg,
                  { "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=5",
                      "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                      "+faststart", path("skins/tiny.mp4") }),
        0);
    writeSkin("Tiny.skn", "[skin]\nbackground = tiny.mp4\n");
    ASSERT_TRUE(load({ "Tiny" }));
    EXPECT_TRUE(wallpaperIsVideo);
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1080, 1920));
    EXPECT_EQ(skinWallpaperFile.value(), path("skins/tiny.mp4"));
    EXPECT_TRUE(logText().contains("[skin] background \"" + path("skins/tiny.mp4")
        + "\" is 32 x 32 pixels, smaller than the least design canvas of 100 x 100; the default "
          "size is used."))
        << logText().toStdString();
}

// A skin that cannot be used leaves the one before it as it was, down to its background
// and design canvas: the screen the owner had stays.
TEST_F(SkinLoader, ASelectionWithoutItsKeysLeavesTheSkinBeforeInPlace)
{
    writePng("skins/good.png", 1280, 720);
    writeSkin("Good.skn",
        "[skin]\nAuthor = Good\nbackground = good.png\n[Icon1]\nx = 5\n[Display1]\nlines = 4\n");
    ASSERT_TRUE(load({ "Good", "Bad" }, 1));
    const QString goodFolder = lastResourceFolder;
    for (const char *selection :
        { "HighLetter = C\nHighNumber = 8", "SelectionMethod = alpha\nHighNumber = 8",
            "SelectionMethod = alpha\nHighLetter = C" }) {
        SCOPED_TRACE(selection);
        writePng("skins/Bad/bad.png", 800, 600);
        writeText("skins/Bad/Bad.skn",
            QStringLiteral("[skin]\nAuthor = Bad\nbackground = bad.png\n[Selection]\n") + selection
                + "\n[Icon1]\nx = 9\n[Display1]\nlines = 2\n");
        EXPECT_FALSE(load({ "Good", "Bad" }, 2));
        EXPECT_EQ(currentSkinName, QString("Good"));
        EXPECT_EQ(lastResourceFolder, goodFolder);
        EXPECT_EQ(skinAuthor, std::optional<QString>("Good"));
        EXPECT_EQ(skinBackgroundPath, path("skins/good.png"));
        EXPECT_EQ(skinWallpaperFile.value(), path("skins/good.png"));
        EXPECT_EQ(skinDesignSize.value(), QSizeF(1280, 720));
        EXPECT_EQ(skinIcons[1].iconPosition.x(), 5);
        EXPECT_EQ(displayDefinitions[0].lines, 4);
    }
}

TEST_F(SkinLoader, SkinFilesThatAreTooLargeOrNotTextAreRefused)
{
    openLog(1);
    writeSkin("Good.skn", "[skin]\nAuthor = Good\n");
    ASSERT_TRUE(load({ "Good", "Huge", "Binary" }, 1));
    writeSkin("Huge.skn", "[skin]\nAuthor = Huge\n; " + QString(maxSkinFileBytes, u'x') + "\n");
    writeFileBytes(
        path("skins/Binary.skn"), QByteArray("[skin]\nAuthor = \xff\xfe\x00 Binary\n", 27));
    EXPECT_FALSE(load({ "Good", "Huge", "Binary" }, 2));
    EXPECT_FALSE(load({ "Good", "Huge", "Binary" }, 3));
    EXPECT_EQ(skinAuthor, std::optional<QString>("Good"));
    EXPECT_TRUE(logText().contains("is larger than 1 MiB."));
    EXPECT_TRUE(logText().contains("is not UTF-8 text"));
}

TEST_F(SkinLoader, NamesThatLeaveTheSkinFoldersAreRefusedAndThoseThatStayInAreFound)
{
    openLog(3);
    writePng("skins/bg.png", 320, 200);
    const QString absolute = path("skins/bg.png");
    for (const QString &name : { absolute, QString("/bg.png"), QString("C:/bg.png") }) {
        EXPECT_FALSE(isRelativeResourceName(name)) << name.toStdString();
    }
    EXPECT_TRUE(isRelativeResourceName("images\\bg.png"));
    writeSkin("Escape.skn", "[skin]\nbackground = " + absolute + "\n");
    ASSERT_TRUE(load({ "Escape" }));
    EXPECT_TRUE(skinBackgroundPath.isEmpty());
    EXPECT_TRUE(logText().contains("SCAN: 📂❌ Refused:\t\"" + absolute + "\""));

    // One skin takes another's picture: the ".." moves within the skins folder.
    writePng("skins/Alpha/bg.png", 640, 360);
    for (const QString &name : { QString("../Alpha/bg.png"), QString("..\\Alpha\\bg.png") }) {
        SCOPED_TRACE(name.toStdString());
        writeSkin("Beta/Beta.skn", "[skin]\nbackground = " + name + "\n");
        ASSERT_TRUE(load({ "Beta" }));
        EXPECT_EQ(skinBackgroundPath, path("skins/Alpha/bg.png"));
        EXPECT_EQ(skinDesignSize.value(), QSizeF(640, 360));
    }
    // A skin named with ".." that stays inside is found too.
    EXPECT_TRUE(load({ "../skins/Escape" }));

    // A ".." that leads out of every skin folder to a picture that is there: not taken,
    // and the log says where the name led.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString outsidePicture = outside.path() + "/bg.png";
    ASSERT_TRUE(QImage(200, 200, QImage::Format_RGB32).save(outsidePicture));
    const QString leaving = QDir(path("skins")).relativeFilePath(outsidePicture);
    ASSERT_TRUE(leaving.startsWith("../../")) << leaving.toStdString();
    writeSkin("Leave.skn", "[skin]\nbackground = " + leaving + "\n");
    ASSERT_TRUE(load({ "Leave" }));
    EXPECT_TRUE(skinBackgroundPath.isEmpty());
    EXPECT_TRUE(logText().contains("SCAN: 📂 Outside the skin folders, not searched:\t\""
        + QDir::cleanPath(outsidePicture) + "\""))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("its \"..\" also leads out of them, to \""
        + QDir::cleanPath(outsidePicture) + "\", where skin files are not taken from)."))
        << logText().toStdString();

    // Every place the name leads to is outside: refused, saying why.
    const QString farOut = "../../../../../../../../../../../../../../../../etc/hostname";
    EXPECT_FALSE(findSkinResource(farOut).has_value());
    EXPECT_TRUE(logText().contains("SCAN: 📂❌ Refused:\t\"" + farOut
        + "\" (its \"..\" leads out of the skin folders, to \"/etc/hostname\"; skin files are "
          "taken only from inside them)."))
        << logText().toStdString();
}

TEST_F(SkinLoader, ANewSkinNeverFindsTheFilesOfTheSkinBefore)
{
    // Skin A's folder also holds a copy of B's file; B's own background is in its folder.
    writePng("skins/A/bg.png", 300, 300);
    writeSkin("A/A.skn", "[skin]\nbackground = bg.png\n");
    writeSkin("A/B.skn", "[skin]\nbackground = bg.png\n");
    writePng("skins/B/bg.png", 500, 500);
    writeSkin("B/B.skn", "[skin]\nbackground = bg.png\n");
    ASSERT_TRUE(load({ "A", "B" }, 1));
    EXPECT_EQ(skinBackgroundPath, path("skins/A/bg.png"));
    ASSERT_TRUE(load({ "A", "B" }, 2));
    EXPECT_EQ(skinBackgroundPath, path("skins/B/bg.png"));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(500, 500));
    EXPECT_EQ(lastResourceFolder, path("skins/B"));
}

TEST_F(SkinLoader, TheSearchTriesTheFolderOfTheLastHitFirst)
{
    writeText("skins/Blue/a.wav", "a");
    writeText("skins/b.wav", "b");
    writeText("skins/Blue/b.wav", "b");
    skinsFolder = path("skins");
    currentSkinName = "Blue";
    EXPECT_EQ(findSkinResource("a.wav"), std::optional<QString>(path("skins/Blue/a.wav")));
    EXPECT_EQ(findSkinResource("b.wav"), std::optional<QString>(path("skins/Blue/b.wav")));
    writeText("extra/c.wav", "c");
    resourcePaths = { "skins", "extra" };
    EXPECT_EQ(findSkinResource("c.wav"), std::optional<QString>(path("extra/c.wav")));
    EXPECT_EQ(lastResourceFolder, path("extra"));
    EXPECT_FALSE(findSkinResource("none.wav").has_value());
}

} // namespace
