// Inserts 10,000 tracks through the scan's write path (one write batch) and reads them
// back as the library load does. Reports rows per second.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/AppFolders.h"
#include "library/MediaDatabase.h"

namespace {

constexpr int trackCount = 10000;

// Builds row i from its index alone, so every run inserts the same data, and the index in the file
// name keeps each path distinct. Row 100 gives "/music/artist 3/album/track 100.mp3", genre 0,
// track number 0 and year 2000.
TrackRecord benchTrack(int i)
{
    TrackRecord t;
    t.trackTitle = QStringLiteral("Track %1").arg(i);
    t.filename = QStringLiteral("/music/artist %1/album/track %2.mp3").arg(i % 97).arg(i);
    t.trackDuration = 200000.0 + i;
    t.artistId = 1;
    t.albumId = 1;
    t.genreId = i % 50;
    t.trackNumber = i % 20;
    t.trackReleaseYear = 1990 + i % 30;
    t.mediaTypeId = audioMediaType;
    t.mediaFiletype = QStringLiteral("mp3");
    t.partOfSet = 1;
    t.setSize = 0;
    t.trackPlayCount = 0;
    t.trackChecksum = QString();
    return t;
}

// The reset comes before the folder change, so no state of an earlier run carries over into the
// new folder. The caller must keep dir alive while the database is in use, because QTemporaryDir
// deletes its folder when destroyed.
void freshDatabase(QTemporaryDir &dir)
{
    resetMediaDatabaseForTesting();
    setAppFolderForTesting(dir.path());
    mediaDatabase().getMediaDb();
}

void insertTracks()
{
    // The batch spans the loop and ends on return, so its end falls within the time
    // BM_InsertTracks measures.
    MediaWriteBatch batch;
    for (int i = 0; i < trackCount; ++i) {
        mediaDatabase().insertTrack(benchTrack(i));
    }
}

void BM_InsertTracks(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        freshDatabase(dir);
        state.ResumeTiming();
        insertTracks();
        state.PauseTiming();
        // Runs before dir leaves scope, so the database is reset while its folder still exists.
        resetMediaDatabaseForTesting();
        state.ResumeTiming();
    }
    state.counters["rows/s"]
        = benchmark::Counter(double(trackCount) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_GetAvailableTracks(benchmark::State &state)
{
    QTemporaryDir dir;
    freshDatabase(dir);
    insertTracks();
    // Declared outside the loop because the rate below needs the row count of the last read.
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = mediaDatabase().getAvailableTracks().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows/s"]
        = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
    resetMediaDatabaseForTesting();
}

} // namespace

// Wall-clock rates: the database work waits on the disk, which CPU time does not show.
BENCHMARK(BM_InsertTracks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetAvailableTracks)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
