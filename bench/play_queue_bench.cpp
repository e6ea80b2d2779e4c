// The play queue at its largest (500 items): a selection added through ValidateSelection
// (every rule checked, the album looked up in a real database, the displays refreshed), an
// advance to the next item (players that do nothing, the play counted in the database) and
// the up-next summary of display 2. Each is reported per operation: the time divided by
// the 500 items (items_per_second).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/AppFolders.h"
#include "core/StartupSignals.h"
#include "library/MediaDatabase.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/DisplayLines.h"
#include "models/Snackbar.h"
#include "playback/DisplayWriters.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackReset.h"
#include "playback/PlayerControl.h"
#include "playback/QueueRunner.h"
#include "playback/TrackPlayer.h"
#include "settings/Settings.h"

namespace {

constexpr int queueSize = 500;

// Remembers only whether something is open: from open() to stop() it reports both media and
// playing, and pause() does not change that.
class SilentPlayer : public PlayerControl
{
public:
    void open(const QString &) override { loaded = true; }
    void play() override { }
    void pause() override { }
    void stop() override { loaded = false; }
    void setVolume(double) override { }
    void setRate(double) override { }
    void setPlaylistMode(PlaylistMode) override { }
    bool isPlaying() const override { return loaded; }
    bool hasMedia() const override { return loaded; }
    bool loaded = false;
};

// Sets up the globals the queue needs and clears them again. dir is the first member and so
// destroyed last, after the destructor body has reset the database inside it. Keep it first.
struct Library
{
    QTemporaryDir dir;
    SilentPlayer track;
    SilentPlayer effects;

    Library()
    {
        // The folder is set before getMediaDb(), so the database belongs to the temporary folder
        // and not to a real installation.
        setAppFolderForTesting(dir.path());
        resetSettingsForTesting();
        resetMediaDatabaseForTesting();
        resetPlaybackEngineForTesting();
        mediaDatabase().getMediaDb();
        mediaList.clear();
        {
            MediaWriteBatch batch;
            for (int i = 0; i < queueSize; ++i) {
                TrackRecord t;
                // The same record goes into mediaList without being read back from the database,
                // so its id must be filled in here; ids run from 1 to 500.
                t.trackId = i + 1;
                t.trackTitle = QStringLiteral("Track %1").arg(i);
                // Artists repeat after 40 tracks and albums after 60: track 125 gets "Artist 5"
                // and "Album 5".
                t.artistName = QStringLiteral("Artist %1").arg(i % 40);
                t.albumName = QStringLiteral("Album %1").arg(i % 60);
                t.filename = dir.filePath(QStringLiteral("track %1.mp3").arg(i));
                t.trackDuration = 180000.0 + i;
                t.artistId = 1;
                t.albumId = 1;
                t.genreId = 0;
                t.trackNumber = 1;
                t.trackReleaseYear = 2000;
                t.mediaTypeId = audioMediaType;
                t.mediaFiletype = QStringLiteral("mp3");
                t.partOfSet = 1;
                t.setSize = 0;
                t.trackPlayCount = 0;
                t.trackChecksum = QString();
                mediaDatabase().insertTrack(t);
                // Opening for writing creates an empty file, so each track's path exists on disk;
                // the QFile closes it at the end of the pass.
                QFile file(*t.filename);
                file.open(QIODevice::WriteOnly);
                mediaList.append(t);
            }
        }
        trackCount = queueSize;
        // The limit equals the number of tracks, so one selection of each fits the queue exactly.
        maxQueueSize = queueSize;
        maxBackCheck = 10;
        freePlay = true;
        freePlayCreditBonus = 1;
        songDelay = 0;
        visualizerEnabled = false;
        startupComplete = true;
        mainUiReady().complete();
        snackbarsSuppressed.set(true);
        setDisplayLineCounts(5, 10);
        // These pointers lead into this object, so the destructor must clear them before the
        // players go.
        playbackDevices = PlaybackDevices { &track, &effects, nullptr, nullptr };
    }
    ~Library()
    {
        playbackDevices = PlaybackDevices {};
        resetPlaybackEngineForTesting();
        resetMediaDatabaseForTesting();
        mediaList.clear();
    }

    // A full queue, nothing played yet.
    void fill()
    {
        // Starts from an empty queue on every call; without the reset a second fill would meet a
        // queue that is already full.
        resetPlaybackEngineForTesting();
        playState.set(PlayState::playing); // selections only queue
        for (int i = 0; i < queueSize; ++i) {
            // waitFor blocks until the selection is done, so the items are queued in index order.
            QCoro::waitFor(ValidateSelection(i));
        }
    }
};

void BM_AddSelection(benchmark::State &state)
{
    Library library;
    for (auto _ : state) {
        // The reset stays outside the measured time, yet is needed on each pass because the pass
        // before left 500 items queued.
        state.PauseTiming();
        resetPlaybackEngineForTesting();
        playState.set(PlayState::playing);
        state.ResumeTiming();
        for (int i = 0; i < queueSize; ++i) {
            const TrackSelectionStatus status = QCoro::waitFor(ValidateSelection(i));
            benchmark::DoNotOptimize(status);
        }
    }
    // Counts single selections and not passes: 5 passes of 500 give 2,500 items.
    state.SetItemsProcessed(state.iterations() * queueSize);
}

// state.range(0): 1 counts each play in the database (one committed write), 0 leaves it out.
void BM_AdvanceToNextItem(benchmark::State &state)
{
    Library library;
    for (auto _ : state) {
        state.PauseTiming();
        library.fill();
        // Swapped in after fill(), so that the engine reset in there cannot undo it. The choice is
        // made anew on each pass.
        if (state.range(0) == 0) {
            playCountWriter = [](const QString &) {};
        }
        state.ResumeTiming();
        // Makes as many advances as fill() queued items, which is why the queue is filled again,
        // with the clock paused, before each pass.
        for (int i = 0; i < queueSize; ++i) {
            QCoro::waitFor(NextTrack());
        }
    }
    state.SetItemsProcessed(state.iterations() * queueSize);
}

void BM_UpNextSummary(benchmark::State &state)
{
    Library library;
    // Filled once only, since the measured call refreshes the summary and adds nothing to the
    // queue.
    library.fill();
    queuePosition = 0;
    for (auto _ : state) {
        updateQueueDisplay();
        benchmark::DoNotOptimize(queueTotalMs);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// The pass count is fixed because the library would otherwise choose it from the measured time
// alone, without regard to the paused set-up.
BENCHMARK(BM_AddSelection)->Unit(benchmark::kMillisecond)->Iterations(5);
// Registers two runs, with and without the database write; their difference is the cost of
// counting a play.
BENCHMARK(BM_AdvanceToNextItem)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(0);
BENCHMARK(BM_UpNextSummary)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
