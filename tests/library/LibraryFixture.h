#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>

#include "MediaDbFixture.h"
#include "core/FileUtils.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "library/TrackImport.h"
#include "models/DisplayLines.h"
#include "models/TitlePages.h"
#include "settings/Settings.h"

// A fresh application folder and database, every library global at its start value, all
// media extensions accepted, and media files made by ffmpeg on demand.
class LibraryTest : public MediaDbTest
{
protected:
    void SetUp() override
    {
        MediaDbTest::SetUp();
        mediaExtensions = supportedMediaExtensions;
        useID3 = true;
        QDir().mkpath(music());
    }

    QString music(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? path(QStringLiteral("music"))
                                  : path(QStringLiteral("music/") + relative);
    }

    // A 64x64 picture of one colour, saved as PNG or JPEG by the suffix.
    QString picture(const QString &file, QColor colour = Qt::red) const
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(colour);
        QDir().mkpath(QFileInfo(file).path());
        image.save(file);
        return file;
    }

    // Runs ffmpeg on a short sine tone (or a test picture for video), adding args before
    // the output file. False when ffmpeg fails.
    static bool ffmpeg(const QStringList &inputs, const QStringList &args, const QString &output)
    {
        QDir().mkpath(QFileInfo(output).path());
        QProcess process;
        process.start(QStringLiteral("ffmpeg"),
            QStringList { "-hide_banner", "-loglevel", "error", "-y" } + inputs + args
                + QStringList { output });
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    static QStringList tone(double seconds = 1.0)
    {
        return { "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds) };
    }
    static QStringList tags(const QString &title, const QString &artist, const QString &album,
        const QStringList &more = {})
    {
        QStringList args = { "-metadata", "title=" + title, "-metadata", "artist=" + artist,
            "-metadata", "album=" + album };
        for (const QString &m : more) {
            args << "-metadata" << m;
        }
        return args;
    }
    // A tagged mp3 with ID3v2.3 (optionally with an attached cover).
    static bool mp3(
        const QString &file, const QStringList &tagArgs, const QString &cover = QString())
    {
        QStringList inputs = tone();
        QStringList args;
        if (!cover.isEmpty()) {
            inputs << "-i" << cover;
            args << "-map"
                 << "0"
                 << "-map"
                 << "1"
                 << "-c:v"
                 << "copy"
                 << "-disposition:v"
                 << "attached_pic";
        }
        args << "-c:a"
             << "libmp3lame"
             << "-id3v2_version"
             << "3" << tagArgs;
        return ffmpeg(inputs, args, file);
    }
    bool untaggedMp3(const QString &file)
    {
        return ffmpeg(tone(),
            { "-c:a", "libmp3lame", "-map_metadata", "-1", "-id3v2_version", "0", "-write_id3v1",
                "0", "-write_xing", "0" },
            file);
    }
    static bool video(const QString &file, const QStringList &args = {})
    {
        return ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1" },
            QStringList { "-pix_fmt", "yuv420p" } + args, file);
    }

    QList<TrackRecord> storedTracks() { return mediaDatabase().getAvailableTracks(); }
    std::optional<TrackRecord> stored(const QString &file)
    {
        return mediaDatabase().getTrackByFilename(normalizePath(file));
    }
};
