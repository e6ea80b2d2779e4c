#pragma once

#include <QString>
#include <QStringList>

// Media files made at test time with ffmpeg.

// Runs ffmpeg with the inputs and arguments, writing output; false when ffmpeg fails.
bool runFfmpeg(const QStringList &inputs, const QStringList &args, const QString &output);
// A sine tone of the given length as a tagged mp3 (title, artist and album tags).
bool makeToneMp3(const QString &output, double seconds, const QString &title = QString(),
    const QString &artist = QString(), const QString &album = QString(), int frequency = 440);
// The same tone as a song is encoded (stereo, 44.1 kHz, 320 kbit/s): as long to decode as a
// song of that length.
bool makeToneSong(const QString &output, double seconds, const QString &title,
    const QString &artist, const QString &album, int frequency);
