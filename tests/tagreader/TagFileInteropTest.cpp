/*
 * Runs the tag readers on real MP3, FLAC and M4A files, so that they are checked against an
 * independent encoder and not only against hand-built bytes. encode() makes a tagged file in a
 * temporary folder, read() runs the reading task to its end and expects no error, and
 * expectCommonTags() compares the model with what encode() wrote. The folder and its cover.png are
 * shared by the suite and must exist before the first encode(); ffmpeg has to be on the search
 * path.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "TagFileTestSupport.h"
#include "TestSupport.h"

// Files written by ffmpeg at test time: ten seconds of a sine tone with common tags and a
// small PNG cover.
class TagFileInterop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=16x16:rate=1", "-frames:v", "1", "cover.png" });
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the folder with the files in it.
        delete s_dir;
        s_dir = nullptr;
    }

    static QString path(const QString &name) { return s_dir->filePath(name); }

    static void ffmpeg(QStringList arguments)
    {
        QProcess process;
        process.setWorkingDirectory(s_dir->path());
        // Each prepend goes in front of the last, so the command starts with -loglevel error -y.
        // Without -y ffmpeg would ask before overwriting a file.
        arguments.prepend("-y");
        arguments.prepend("error");
        arguments.prepend("-loglevel");
        process.start("ffmpeg", arguments);
        // Also false when ffmpeg could not be started.
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // Encodes the tone with the given codec options into name, tagged and with the cover.
    static void encode(const QString &name, const QStringList &codec)
    {
        // Input 0 is the tone, input 1 the picture. Copying the video stream keeps the PNG bytes
        // that expectCommonTags() looks for, and attached_pic marks it as a cover.
        QStringList arguments { "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-i",
            "cover.png", "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v",
            "attached_pic" };
        for (const char *tag : { "title=Title", "artist=Artist", "album=Album", "track=3/12",
                 "date=2019", "genre=Rock", "composer=Composer" }) {
            arguments << "-metadata" << tag;
        }
        // ffmpeg applies options to the output that follows them, so the codec options must stand
        // before the name.
        ffmpeg(arguments + codec + QStringList { name });
    }

    static std::shared_ptr<const TagMetadata> read(const QString &name)
    {
        const TagReadResult result = runTask(readTagMetadata(path(name)));
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        return result.metadata;
    }

    static void expectCommonTags(const TagMetadata &model)
    {
        EXPECT_EQ(text(model.trackName()), "Title");
        EXPECT_EQ(text(model.firstArtists()), "Artist");
        EXPECT_EQ(text(model.album()), "Album");
        EXPECT_EQ(text(model.composer()), "Composer");
        EXPECT_EQ(text(model.genres()), "Rock");
        EXPECT_TRUE(text(model.trackNo()).startsWith("3/12"));
        EXPECT_TRUE(text(model.date()).startsWith("2019"));
        ASSERT_TRUE(model.cover());
        EXPECT_TRUE(model.cover()->toByteArray().startsWith("\x89PNG"));
    }

    static QTemporaryDir *s_dir;
};

QTemporaryDir *TagFileInterop::s_dir = nullptr;

// The two rates belong to MPEG-1 and MPEG-2, with 1152 and 576 samples per Layer III frame. Mixing
// these up would double or halve the length, far outside the 300 ms allowed.
TEST_F(TagFileInterop, Mp3At44100And22050HzHasItsTagsAndItsLength)
{
    for (const char *rate : { "44100", "22050" }) {
        const QString name = QStringLiteral("tone%1.mp3").arg(rate);
        encode(name, { "-c:a", "libmp3lame", "-b:a", "128k", "-ar", rate, "-id3v2_version", "3" });
        const auto model = read(name);
        ASSERT_NE(model, nullptr) << rate;
        expectCommonTags(*model);
        ASSERT_TRUE(model->duration()) << rate;
        EXPECT_NEAR(double(*model->duration()), 10000, 300) << rate;
    }
}

TEST_F(TagFileInterop, FlacHasItsTagsAndExactLength)
{
    encode("tone.flac", { "-c:a", "flac" });
    const auto model = read("tone.flac");
    ASSERT_NE(model, nullptr);
    expectCommonTags(*model);
    EXPECT_EQ(model->duration(), 10000);
}

TEST_F(TagFileInterop, M4aWithTheMovieBeforeAndAfterTheMediaData)
{
    // faststart moves moov in front of mdat; the second file leaves it behind, which the assertion
    // below makes sure of.
    encode("fast.m4a", { "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart" });
    encode("late.m4a", { "-c:a", "aac", "-b:a", "64k" });
    const QByteArray late = readFileBytes(path("late.m4a"));
    ASSERT_LT(late.indexOf("mdat"), late.indexOf("moov")); // ffmpeg's default layout
    for (const char *name : { "fast.m4a", "late.m4a" }) {
        const auto model = read(name);
        ASSERT_NE(model, nullptr) << name;
        expectCommonTags(*model);
        ASSERT_TRUE(model->duration()) << name;
        EXPECT_NEAR(double(*model->duration()), 10000, 100) << name;
    }
}
