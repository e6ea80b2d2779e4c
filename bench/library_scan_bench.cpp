// Imports 10,000 generated tagged mp3 files end to end (listing, tags, covers, database)
// with logging off and at the shipped DebugLevel (2), and, in the same run, reads the same
// files with a plain single-threaded TagLib loop. Then starts over the unchanged library of
// those files as a launch does: with UpdateIndex on (load, rescan, reload) and off (load).
// Counters: files (or tracks) per second. Compare the figures of one run only.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "core/AppFolders.h"
#include "core/Log.h"
#include "library/MediaDatabase.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "library/ScanTimestamp.h"
#include "settings/Settings.h"

namespace {

constexpr int fileCount = 10000;

QTemporaryDir &musicDir()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString seed = dir.path() + "/seed.mp3";
        QProcess::execute("ffmpeg",
            { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-id3v2_version", "3",
                seed });
        for (int i = 0; i < fileCount; ++i) {
            const QString folder = dir.path() + QStringLiteral("/music/album%1").arg(i / 20);
            QDir().mkpath(folder);
            const QString file = folder + QStringLiteral("/track%1.mp3").arg(i);
            QFile::copy(seed, file);
            TagLib::MPEG::File f(QFile::encodeName(file).constData());
            TagLib::Tag *tag = f.ID3v2Tag(true);
            tag->setTitle(TagLib::String(
                QStringLiteral("Title %1").arg(i).toStdString(), TagLib::String::UTF8));
            tag->setArtist(TagLib::String(
                QStringLiteral("Artist %1").arg(i % 50).toStdString(), TagLib::String::UTF8));
            tag->setAlbum(TagLib::String(
                QStringLiteral("Album %1").arg(i / 20).toStdString(), TagLib::String::UTF8));
            tag->setTrack(i % 20 + 1);
            f.save(TagLib::MPEG::File::ID3v2);
        }
        QFile::remove(seed);
        return true;
    }();
    Q_UNUSED(made);
    return dir;
}

// A fresh application folder pointed at the generated music.
void prepareLibrary(const QString &appPath)
{
    resetMediaDatabaseForTesting();
    resetScanTimestampForTesting();
    resetMediaLibraryForTesting();
    setAppFolderForTesting(appPath);
    mediaExtensions = supportedMediaExtensions;
    useID3 = true;
    songPaths = { musicDir().path() + "/music" };
}

// The log at a level, opened once in the process (the sink can only be opened once).
void logAt(int level)
{
    static QTemporaryDir logFolder;
    static const bool opened = openLogFile(logFolder.path() + "/JBDEBUG.LOG");
    Q_UNUSED(opened);
    debugLevel = level;
}

void BM_FullImport(benchmark::State &state)
{
    musicDir();
    logAt(int(state.range(0)));
    for (auto _ : state) {
        QTemporaryDir app;
        prepareLibrary(app.path());
        QCoro::waitFor(initMediaLibrary());
        if (trackCount != fileCount) {
            state.SkipWithError("not every file was imported");
        }
        resetMediaDatabaseForTesting();
    }
    logAt(-1);
    state.counters["files_per_s"]
        = benchmark::Counter(double(fileCount) * state.iterations(), benchmark::Counter::kIsRate);
}
// Argument: DebugLevel (-1 logging off, 2 as shipped).
BENCHMARK(BM_FullImport)
    ->Arg(-1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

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
            TagLib::FileRef ref(
                QFile::encodeName(file).constData(), true, TagLib::AudioProperties::Average);
            if (!ref.isNull() && ref.tag()) {
                sum += ref.tag()->title().size() + ref.audioProperties()->lengthInMilliseconds();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["files_per_s"]
        = benchmark::Counter(double(fileCount) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTagLibLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A launch over the unchanged library, after a first scan: argument 1 with UpdateIndex on
// (the load, a rescan that finds every file known, the reload), 0 with it off (the load).
void BM_LaunchUnchangedLibrary(benchmark::State &state)
{
    musicDir();
    logAt(2);
    QTemporaryDir app;
    prepareLibrary(app.path());
    QCoro::waitFor(initMediaLibrary());
    songSort = QStringLiteral("artist");
    for (auto _ : state) {
        resetMediaDatabaseForTesting(); // closed, as at the end of a run
        resetScanTimestampForTesting();
        resetMediaLibraryForTesting();
        updateIndex = state.range(0) != 0;
        QCoro::waitFor(initMediaLibrary());
        if (trackCount != fileCount) {
            state.SkipWithError("the launch lost tracks");
        }
    }
    logAt(-1);
    state.counters["tracks_per_s"]
        = benchmark::Counter(double(fileCount) * state.iterations(), benchmark::Counter::kIsRate);
    resetMediaDatabaseForTesting();
}
BENCHMARK(BM_LaunchUnchangedLibrary)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
