// Real files made by ffmpeg at test time, read for the facts that every encoder version
// writes the same way.
#include "TagBufferRead.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives a test its own temporary directory and a make() that encodes a file there and reads it
// back. GoogleTest builds a new fixture for each test, so files of different tests cannot meet.
class TagBufferInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so a machine without ffmpeg
        // reports skipped tests, not failed ones.
        if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
    }

    // Runs ffmpeg with a one-second tone (and, with cover, a small picture as second input).
    TagMap make(
        const QString &name, const QStringList &output, bool cover = false, bool video = false)
    {
        // The order of the arguments matters: ffmpeg applies options to the next file named, so
        // the inputs come first, then the metadata and the output options, and the output path
        // last.
        QStringList args { u"-loglevel"_s, u"error"_s, u"-y"_s };
        if (video) {
            // One second at 25 frames per second gives the 25 frames, and the size gives the 160
            // by 120, that Mp4Video expects.
            args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"testsrc=size=160x120:rate=25"_s << u"-t"_s
                 << u"1"_s;
        } else {
            args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"sine=frequency=440:duration=1"_s;
        }
        if (cover) {
            // Both inputs need a -map, or ffmpeg would pick streams by its own rules. attached_pic
            // marks the picture as cover art instead of a normal video track, and mjpeg makes its
            // bytes a JPEG.
            args << u"-f"_s << u"lavfi"_s << u"-i"_s << u"color=blue:size=16x16:duration=1"_s
                 << u"-frames:v"_s << u"1"_s << u"-map"_s << u"0"_s << u"-map"_s << u"1"_s
                 << u"-c:v"_s << u"mjpeg"_s << u"-disposition:v"_s << u"attached_pic"_s;
        }
        args << u"-metadata"_s << u"title=Song"_s << u"-metadata"_s << u"artist=Band"_s
             << u"-metadata"_s << u"album=Record"_s << u"-metadata"_s << u"track=3/12"_s << output
             << m_dir.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, args);
        // EXPECT is used here since the fatal ASSERT macros need a function that returns void. The
        // limit is 60 seconds, so a hanging encoder cannot block the run.
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        const auto tags = readBytes(readFileBytes(m_dir.filePath(name)));
        EXPECT_TRUE(tags) << name.toStdString();
        // After a failed read the caller gets an empty map, so its checks fail one by one without
        // touching an empty optional.
        return tags.value_or(TagMap());
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TagBufferInterop, Mp3WithId3v23And24)
{
    // The version goes into the file name as well, giving a3.mp3 and a4.mp3, so the second pass
    // cannot read the file of the first.
    for (const QString &version : { u"3"_s, u"4"_s }) {
        const TagMap tags = make(u"a"_s + version + u".mp3"_s,
            { u"-c:a"_s, u"libmp3lame"_s, u"-id3v2_version"_s, version }, true);
        EXPECT_EQ(tags.value(u"title"_s), u"Song"_s);
        EXPECT_EQ(tags.value(u"artist"_s), u"Band"_s);
        // The tag track=3/12 written by make() is split into a number and a total.
        EXPECT_EQ(tags.value(u"trackNumber"_s).toLongLong(), 3);
        EXPECT_EQ(tags.value(u"trackTotal"_s).toLongLong(), 12);
        const TagMap cover = mapAt(tags.value(u"cover"_s));
        EXPECT_EQ(cover.value(u"mimeType"_s), u"image/jpeg"_s);
        // FF D8 is the start marker of a JPEG, which shows that the picture bytes begin at the
        // right offset.
        EXPECT_TRUE(cover.value(u"bytes"_s).toByteArray().startsWith("\xFF\xD8"));
        EXPECT_GT(tags.value(u"duration"_s).toDouble(), 0.0);
    }
}

TEST_F(TagBufferInterop, FlacOggAndWav)
{
    // Without output options ffmpeg chooses the codec from the file extension.
    const TagMap flac = make(u"a.flac"_s, {});
    EXPECT_EQ(flac.value(u"title"_s), u"Song"_s);
    EXPECT_EQ(flac.value(u"album"_s), u"Record"_s);
    const TagMap ogg = make(u"a.ogg"_s, { u"-c:a"_s, u"libvorbis"_s });
    EXPECT_EQ(ogg.value(u"artist"_s), u"Band"_s);
    const TagMap wav = make(u"a.wav"_s, {});
    EXPECT_EQ(wav.value(u"title"_s), u"Song"_s);
    EXPECT_EQ(wav.value(u"artist"_s), u"Band"_s);
}

TEST_F(TagBufferInterop, M4aWithAndWithoutFaststart)
{
    // By default ffmpeg writes the moov box behind the media data; +faststart moves it to the
    // front. The tags must be found in both layouts.
    for (bool faststart : { false, true }) {
        // The sine source is mono, so -ac 2 is what makes the channel count of 2 below come true.
        QStringList output { u"-c:a"_s, u"aac"_s, u"-ar"_s, u"44100"_s, u"-ac"_s, u"2"_s };
        if (faststart) {
            output << u"-movflags"_s << u"+faststart"_s;
        }
        const TagMap tags = make(faststart ? u"fast.m4a"_s : u"slow.m4a"_s, output, true);
        EXPECT_EQ(tags.value(u"title"_s), u"Song"_s) << faststart;
        EXPECT_EQ(tags.value(u"artist"_s), u"Band"_s);
        EXPECT_EQ(tags.value(u"trackNumber"_s).toLongLong(), 3);
        EXPECT_EQ(tags.value(u"trackTotal"_s).toLongLong(), 12);
        EXPECT_EQ(tags.value(u"audioCodec"_s), u"AAC"_s);
        EXPECT_EQ(tags.value(u"audioChannelCount"_s).toLongLong(), 2);
        EXPECT_EQ(tags.value(u"audioSampleRate"_s).toLongLong(), 44100);
        // The duration is in milliseconds. AAC codes whole frames of 1024 samples, about 23 ms at
        // 44100 Hz, so one second does not come out as exactly 1000.
        EXPECT_NEAR(tags.value(u"duration"_s).toDouble(), 1000.0, 100.0);
        EXPECT_GT(tags.value(u"bitRate"_s).toLongLong(), 0);
        EXPECT_TRUE(
            mapAt(tags.value(u"cover"_s)).value(u"bytes"_s).toByteArray().startsWith("\xFF\xD8"));
    }
}

TEST_F(TagBufferInterop, Mp4Video)
{
    const TagMap tags
        = make(u"v.mp4"_s, { u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s }, false, true);
    EXPECT_EQ(tags.value(u"width"_s).toLongLong(), 160);
    EXPECT_EQ(tags.value(u"height"_s).toLongLong(), 120);
    EXPECT_EQ(tags.value(u"videoCodec"_s), u"H.264"_s);
    EXPECT_EQ(tags.value(u"frameCount"_s).toLongLong(), 25);
    EXPECT_EQ(tags.value(u"title"_s), u"Song"_s);
    EXPECT_TRUE(mapAt(tags.value(u"ftyp"_s)).value(u"majorBrandValid"_s).toBool());
}
