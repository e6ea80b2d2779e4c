/*
 * Makes test audio by running ffmpeg as a child process. Both tone builders differ just in their
 * encoder options and hand these to one helper, which adds the tags and a generated sine source
 * before the shared runner writes the file.
 */
#include "MediaFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

// The argument order matters: ffmpeg applies options to the file named after them, so inputs come
// first and the output last. The target folder is created beforehand, and "-y" overwrites an
// existing file instead of asking.
bool runFfmpeg(const QStringList &inputs, const QStringList &args, const QString &output)
{
    QDir().mkpath(QFileInfo(output).path());
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { "-hide_banner", "-loglevel", "error", "-y" } + inputs + args
            + QStringList { output });
    // A program that cannot start, or runs beyond 30 seconds, gives false here as well.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

namespace {

bool makeTone(const QString &output, double seconds, const QString &title, const QString &artist,
    const QString &album, int frequency, QStringList args)
{
    const QStringList tags = { "title=" + title, "artist=" + artist, "album=" + album };
    for (const QString &tag : tags) {
        // An empty value leaves just "title=", so that tag is left out.
        if (!tag.endsWith(u'=')) {
            args << "-metadata" << tag;
        }
    }
    return runFfmpeg(
        { "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds) },
        args, output);
}

} // namespace

bool makeToneMp3(const QString &output, double seconds, const QString &title, const QString &artist,
    const QString &album, int frequency)
{
    return makeTone(output, seconds, title, artist, album, frequency,
        { "-c:a", "libmp3lame", "-id3v2_version", "3" });
}

bool makeToneSong(const QString &output, double seconds, const QString &title,
    const QString &artist, const QString &album, int frequency)
{
    return makeTone(output, seconds, title, artist, album, frequency,
        { "-ac", "2", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "320k", "-id3v2_version",
            "3" });
}
