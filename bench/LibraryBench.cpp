// The library at a large size, each figure beside its reference measured in the same run:
//   first scan  - the import of every file into an empty database, against a plain
//                 single-threaded TagLib loop reading the same files;
//   launch      - the load over the unchanged library with the rescan on, against a walk
//                 that finds and stats the same files;
//   memory      - the resident size of a fresh process once the launch is ready, with the
//                 rescan on and off (and of the same process before the load, for the
//                 library's own share);
//   play count  - the event-loop time of one counted play, against the same UPDATE and
//                 SELECT run by SQLite alone on a connection with the same pragmas.
// Rounds alternate the measure and its reference; medians are printed with their ratio.
//
//   build/bench/bench_library [--tracks N] [--rounds R] [--music folder] [--only name,...]
//                             [--library folder]
//
// The tagged files are written straight as bytes (an ID3v2.3 tag before a short MPEG tone),
// 20 to an album folder, into a temporary folder, or into --music when given (kept there for
// later runs). The log is open at the shipped level 2, as in the program. The library the
// launch rows start from (the database and the stamps of a first scan) is made in a temporary
// folder, or in --library when given: kept there, a later run without the scan row takes it as
// it is when it holds every file.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "library/MediaDatabase.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "library/ScanTimestamp.h"
#include "playback/TrackPlayer.h"
#include "settings/Settings.h"

namespace {

struct Options
{
    int tracks = 100000;
    int rounds = 3;
    QString music;
    QString library; // the application folder of the launch rows, kept between runs
    QStringList only;
    QString child; // "memory" or "baseline": the run of a measuring child process
    QString app; // the child's application folder
    bool rescan = true; // the child's launch: UpdateIndex
};

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
};

double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms
        = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Sample measure(const std::function<void()> &work)
{
    const double cpu = cpuMs();
    QElapsedTimer wall;
    wall.start();
    work();
    return { double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpu };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianWall(const std::vector<Sample> &samples)
{
    std::vector<double> v;
    for (const Sample &s : samples) {
        v.push_back(s.wallMs);
    }
    return median(v);
}

double medianCpu(const std::vector<Sample> &samples)
{
    std::vector<double> v;
    for (const Sample &s : samples) {
        v.push_back(s.cpuMs);
    }
    return median(v);
}

// One ID3v2.3 text frame: id, big-endian size, no flags, ISO-8859-1 text.
QByteArray textFrame(const char *id, const QByteArray &text)
{
    QByteArray frame(id, 4);
    const quint32 size = quint32(text.size() + 1);
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.append(char((size >> shift) & 0xff));
    }
    frame.append(2, '\0');
    frame.append('\0');
    frame.append(text);
    return frame;
}

QByteArray id3Tag(int i)
{
    QByteArray frames = textFrame("TIT2", "Title " + QByteArray::number(i))
        + textFrame("TPE1", "Artist " + QByteArray::number(i % 500))
        + textFrame("TALB", "Album " + QByteArray::number(i / 20))
        + textFrame("TRCK", QByteArray::number(i % 20 + 1))
        + textFrame("TCON", "Genre " + QByteArray::number(i % 40));
    QByteArray tag("ID3\x03\x00\x00", 6);
    const quint32 size = quint32(frames.size());
    for (int shift = 21; shift >= 0; shift -= 7) { // syncsafe
        tag.append(char((size >> shift) & 0x7f));
    }
    return tag + frames;
}

QString trackPath(const QString &music, int i)
{
    return music + QStringLiteral("/album%1/track%2.mp3").arg(i / 20).arg(i);
}

// Writes the files that are not there yet; a folder kept from an earlier run is reused.
bool makeMusic(const QString &music, int tracks)
{
    if (QFileInfo::exists(trackPath(music, tracks - 1))) {
        return true;
    }
    QDir().mkpath(music);
    const QString seed = music + "/../seed.mp3";
    if (QProcess::execute("ffmpeg",
            { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=0.5", "-ac", "1", "-ar", "22050", "-b:a", "32k",
                "-c:a", "libmp3lame", "-id3v2_version", "0", "-write_id3v1", "0", seed })
        != 0) {
        return false;
    }
    QFile seedFile(seed);
    seedFile.open(QIODevice::ReadOnly);
    const QByteArray audio = seedFile.readAll();
    QElapsedTimer made;
    made.start();
    for (int i = 0; i < tracks; ++i) {
        if (i % 20 == 0) {
            QDir().mkpath(music + QStringLiteral("/album%1").arg(i / 20));
        }
        QFile file(trackPath(music, i));
        if (!file.open(QIODevice::WriteOnly) || file.write(id3Tag(i) + audio) < 0) {
            return false;
        }
    }
    std::printf("made %d files in %.1f s\n", tracks, double(made.elapsed()) / 1e3);
    return true;
}

void plainTagLibLoop(const QString &music, int tracks)
{
    qint64 sum = 0;
    for (int i = 0; i < tracks; ++i) {
        TagLib::FileRef ref(QFile::encodeName(trackPath(music, i)).constData(), true,
            TagLib::AudioProperties::Average);
        if (!ref.isNull() && ref.tag()) {
            sum += ref.tag()->title().size() + ref.audioProperties()->lengthInMilliseconds();
        }
    }
    if (sum == 0) {
        std::printf("the TagLib loop read nothing\n");
    }
}

size_t statWalk(const std::string &folder)
{
    size_t files = 0;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        return 0;
    }
    std::vector<std::string> folders;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = folder + '/' + entry->d_name;
        struct stat info
        {
        };
        if (::stat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            folders.push_back(path);
        } else if (S_ISREG(info.st_mode)) {
            ++files;
        }
    }
    ::closedir(dir);
    for (const std::string &sub : folders) {
        files += statWalk(sub);
    }
    return files;
}

void logAt(int level, const QString &folder)
{
    static const bool opened = openLogFile(folder + "/JBDEBUG.LOG");
    Q_UNUSED(opened);
    debugLevel = level;
}

void prepareLibrary(const QString &app, const QString &music)
{
    resetMediaDatabaseForTesting();
    resetScanTimestampForTesting();
    resetMediaLibraryForTesting();
    setAppFolderForTesting(app);
    mediaExtensions = supportedMediaExtensions;
    useID3 = true;
    songPaths = { music };
    songSort = QStringLiteral("artist");
}

// The first scan into an empty database; trackCount tells whether it took every file.
int firstScan(const QString &app, const QString &music)
{
    QDir(app).removeRecursively();
    QDir().mkpath(app);
    prepareLibrary(app, music);
    QCoro::waitFor(initMediaLibrary());
    const int count = trackCount;
    resetMediaDatabaseForTesting(); // closed, as at the end of a run
    return count;
}

int launch(const QString &app, const QString &music, bool rescan = true)
{
    prepareLibrary(app, music);
    updateIndex = rescan;
    QCoro::waitFor(initMediaLibrary());
    return trackCount;
}

qint64 statusKb(const char *field)
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// In a child process: the resident size once a launch is ready ("memory"), or with nothing
// loaded ("baseline"). Prints "rss <kB> peak <kB>".
int runChild(const Options &options)
{
    if (options.child == QLatin1String("memory")) {
        logAt(2, options.app);
        launch(options.app, options.music, options.rescan);
    }
    std::printf("rss %lld peak %lld\n", statusKb("VmRSS:"), statusKb("VmHWM:"));
    return 0;
}

std::pair<qint64, qint64> childMemory(
    const Options &options, const QString &kind, const QString &app, bool rescan = true)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        { "--child", kind, "--app", app, "--music", options.music, "--rescan",
            rescan ? "on" : "off" });
    child.waitForFinished(-1);
    const QList<QByteArray> words
        = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (words.size() < 4) {
        return { -1, -1 };
    }
    return { words[1].toLongLong(), words[3].toLongLong() };
}

bool wanted(const Options &options, const char *name)
{
    return options.only.isEmpty() || options.only.contains(QLatin1String(name));
}

void printRow(const char *name, const std::vector<Sample> &measured, const char *reference,
    const std::vector<Sample> &ref, double goal)
{
    const double m = medianWall(measured);
    const double r = medianWall(ref);
    std::printf("%-11s %9.0f ms wall %9.0f ms cpu | %-14s %8.0f ms wall %8.0f ms cpu | "
                "ratio %.2fx wall, %.2fx cpu (goal %.1fx)\n",
        name, m, medianCpu(measured), reference, r, medianCpu(ref), r > 0 ? m / r : 0,
        medianCpu(ref) > 0 ? medianCpu(measured) / medianCpu(ref) : 0, goal);
}

// The play count of every n-th file, measured on the event loop through the program's own
// writer, then the same statements on a plain connection. The writer's own work may go on
// elsewhere: it is let finish (the event loop turning) before the next write.
void playCountRows(const Options &options, const QString &app)
{
    prepareLibrary(app, options.music);
    QCoro::waitFor(initMediaLibrary()); // open, loaded, no rescan (UpdateIndex off)
    constexpr int writes = 200;
    std::vector<double> loopUs;
    for (int i = 0; i < writes; ++i) {
        const QString file = normalizePath(trackPath(options.music, (i * 499) % options.tracks));
        QElapsedTimer t;
        t.start();
        playCountWriter(file);
        loopUs.push_back(double(t.nsecsElapsed()) / 1e3);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 20) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    resetMediaDatabaseForTesting();

    std::vector<double> aloneUs;
    {
        SQLite::Database db(mediaDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode = TRUNCATE;");
        SQLite::Statement update(
            db, "UPDATE Tracks SET TrackPlayCount = TrackPlayCount + 1 WHERE Filename = ?");
        SQLite::Statement select(db, "SELECT TrackPlayCount FROM Tracks WHERE Filename = ?");
        for (int i = 0; i < writes; ++i) {
            const std::string file
                = normalizePath(trackPath(options.music, (i * 499 + 7) % options.tracks))
                      .toStdString();
            QElapsedTimer t;
            t.start();
            update.bind(1, file);
            update.exec();
            update.reset();
            select.bind(1, file);
            select.executeStep();
            select.reset();
            aloneUs.push_back(double(t.nsecsElapsed()) / 1e3);
        }
    }
    const auto p95 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[size_t(double(v.size() - 1) * 0.95)];
    };
    const double m = median(loopUs);
    const double r = median(aloneUs);
    std::printf("play count  median %8.1f us p95 %8.1f us on the event loop | SQLite alone median "
                "%8.1f us p95 %8.1f us | ratio %.3fx (goal: nothing of it on the event loop)\n",
        m, p95(loopUs), r, p95(aloneUs), r > 0 ? m / r : 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args[i];
        const QString &value = args[i + 1];
        if (key == "--tracks") {
            options.tracks = value.toInt();
        } else if (key == "--rounds") {
            options.rounds = std::max(1, value.toInt());
        } else if (key == "--music") {
            options.music = value;
        } else if (key == "--library") {
            options.library = value;
        } else if (key == "--only") {
            options.only = value.split(',');
        } else if (key == "--child") {
            options.child = value;
        } else if (key == "--app") {
            options.app = value;
        } else if (key == "--rescan") {
            options.rescan = value != QLatin1String("off");
        }
    }
    if (!options.child.isEmpty()) {
        return runChild(options);
    }
    QTemporaryDir temp;
    if (options.music.isEmpty()) {
        options.music = temp.path() + "/music";
    }
    options.music = QDir(options.music).absolutePath();
    if (!makeMusic(options.music, options.tracks)) {
        std::printf("cannot write the music files\n");
        return 1;
    }
    const QString appFolder
        = options.library.isEmpty() ? temp.path() + "/app" : QDir(options.library).absolutePath();
    logAt(2, temp.path());
    std::printf("%d tracks, %d rounds, %d threads\n", options.tracks, options.rounds,
        QThread::idealThreadCount());

    plainTagLibLoop(options.music, options.tracks); // the files into the page cache
    if (wanted(options, "scan")) {
        std::vector<Sample> scans;
        std::vector<Sample> loops;
        for (int round = 0; round < options.rounds; ++round) {
            loops.push_back(measure([&] { plainTagLibLoop(options.music, options.tracks); }));
            int count = 0;
            scans.push_back(measure([&] { count = firstScan(appFolder, options.music); }));
            if (count != options.tracks) {
                std::printf("the first scan took %d of %d files\n", count, options.tracks);
            }
        }
        printRow("first scan", scans, "TagLib loop", loops, 0.5);
    }
    const bool kept = !options.library.isEmpty() && !wanted(options, "scan") && [&] {
        prepareLibrary(appFolder, options.music);
        return databaseTrackCount(mediaDatabasePath()) == options.tracks;
    }();
    if (kept) {
        std::printf("the library kept in %s is used\n", qPrintable(appFolder));
    } else if (firstScan(appFolder, options.music) != options.tracks) {
        std::printf("the library is incomplete\n");
    }
    if (wanted(options, "launch")) {
        std::vector<Sample> launches;
        std::vector<Sample> walks;
        for (int round = 0; round < options.rounds; ++round) {
            size_t found = 0;
            walks.push_back(
                measure([&] { found = statWalk(QFile::encodeName(options.music).toStdString()); }));
            int count = 0;
            launches.push_back(measure([&] { count = launch(appFolder, options.music); }));
            resetMediaDatabaseForTesting();
            if (count != options.tracks || found != size_t(options.tracks)) {
                std::printf("the launch loaded %d and the walk found %zu of %d files\n", count,
                    found, options.tracks);
            }
        }
        printRow("launch", launches, "stat walk", walks, 3.0);
    }
    if (wanted(options, "memory")) {
        const auto [baseline, basePeak] = childMemory(options, "baseline", appFolder);
        Q_UNUSED(basePeak);
        for (const bool rescan : { true, false }) {
            const auto [rss, peak] = childMemory(options, "memory", appFolder, rescan);
            std::printf("memory      rescan %-3s at ready %.1f MB resident (peak %.1f MB); the "
                        "process before the load %.1f MB, so the library %.1f MB\n",
                rescan ? "on" : "off", double(rss) / 1024, double(peak) / 1024,
                double(baseline) / 1024, double(rss - baseline) / 1024);
        }
    }
    if (wanted(options, "playcount")) {
        updateIndex = false;
        playCountRows(options, appFolder);
    }
    resetMediaDatabaseForTesting();
    return 0;
}
