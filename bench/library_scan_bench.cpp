// Imports 2,000 generated tagged mp3 files end to end (listing, tags, covers, database) and,
// in the same run, reads the same files with a plain single-threaded TagLib loop. Then
// reloads an unchanged library of 10,000 tracks from the database without a scan.
// Counters: files (or tracks) per second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/id3v2tag.h>

#include "core/AppFolders.h"
#include "library/MediaDatabase.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "library/ScanTimestamp.h"
#include "settings/Settings.h"

namespace {

constexpr int fileCount = 2000;

QTemporaryDir &musicDir()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString seed = dir.path() + "/seed.mp3";
        QProcess::execute("ffmpeg", { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-id3v2_version",
                                        "3", seed });
        for (int i = 0; i < fileCount; ++i) {
            const QString folder = dir.path() + QStringLiteral("/music/album%1").arg(i / 20);
            QDir().mkpath(folder);
            const QString file = folder + QStringLiteral("/track%1.mp3").arg(i);
            QFile::copy(seed, file);
            TagLib::MPEG::File f(QFile::encodeName(file).constData());
            TagLib::Tag *tag = f.ID3v2Tag(true);
            tag->setTitle(TagLib::String(QStringLiteral("Title %1").arg(i).toStdString(), TagLib::String::UTF8));
            tag->setArtist(TagLib::String(QStringLiteral("Artist %1").arg(i % 50).toStdString(), TagLib::String::UTF8));
            tag->setAlbum(TagLib::String(QStringLiteral("Album %1").arg(i / 20).toStdString(), TagLib::String::UTF8));
            tag->setTrack(i % 20 + 1);
            f.save(TagLib::MPEG::File::ID3v2);
        }
        QFile::remove(seed);
        return true;
    }();
    Q_UNUSED(made);
    return dir;
}

void BM_FullImport(benchmark::State &state)
{
    QTemporaryDir &music = musicDir();
    for (auto _ : state) {
        QTemporaryDir app;
        resetMediaDatabaseForTesting();
        resetScanTimestampForTesting();
        resetMediaLibraryForTesting();
        setAppFolderForTesting(app.path());
        mediaExtensions = supportedMediaExtensions;
        useID3 = true;
        songPaths = { music.path() + "/music" };
        QCoro::waitFor(initMediaLibrary());
        if (trackCount != fileCount) {
            state.SkipWithError("not every file was imported");
        }
        resetMediaDatabaseForTesting();
    }
    state.counters["files_per_s"] = benchmark::Counter(double(fileCount) * state.iterations(),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlainTagLibLoop(benchmark::State &state)
{
    QTemporaryDir &music = musicDir();
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        files << music.path() + QStringLiteral("/music/album%1/track%2.mp3").arg(i / 20).arg(i);
    }
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QString &file : files) {
            TagLib::FileRef ref(QFile::encodeName(file).constData(), true, TagLib::AudioProperties::Average);
            if (!ref.isNull() && ref.tag()) {
                sum += ref.tag()->title().size() + ref.audioProperties()->lengthInMilliseconds();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["files_per_s"] = benchmark::Counter(double(fileCount) * state.iterations(),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTagLibLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReloadUnchangedLibrary(benchmark::State &state)
{
    QTemporaryDir app;
    resetMediaDatabaseForTesting();
    resetScanTimestampForTesting();
    setAppFolderForTesting(app.path());
    mediaDatabase().getMediaDb();
    {
        MediaWriteBatch batch;
        for (int i = 0; i < 10000; ++i) {
            TrackRecord t;
            t.trackTitle = QStringLiteral("Track %1").arg(i);
            t.filename = QStringLiteral("/music/%1.mp3").arg(i);
            t.trackDuration = 1000.0;
            t.artistId = 1;
            t.albumId = 1;
            t.genreId = 0;
            t.mediaTypeId = audioMediaType;
            t.mediaFiletype = QStringLiteral("mp3");
            t.trackPlayCount = 0;
            mediaDatabase().insertTrack(t);
        }
    }
    updateIndex = false;
    songSort = QStringLiteral("artist");
    for (auto _ : state) {
        resetMediaLibraryForTesting();
        QCoro::waitFor(initMediaLibrary());
        if (trackCount != 10000) {
            state.SkipWithError("reload lost tracks");
        }
    }
    state.counters["tracks_per_s"] = benchmark::Counter(10000.0 * state.iterations(),
        benchmark::Counter::kIsRate);
    resetMediaDatabaseForTesting();
}
BENCHMARK(BM_ReloadUnchangedLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
