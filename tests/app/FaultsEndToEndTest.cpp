// The real jukebox executable under faults from outside: a stop in the middle of a scan, a
// start that fails, a second jukebox in the same folder, hostile jukebox.ini files, hostile
// skins, and a now-playing file on a full disk or that is a named pipe.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QImage>

#include "JukeboxProcess.h"
#include "MediaFixtures.h"
#include "PngFixtures.h"
#include "SmallTmpfs.h"
#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "library/TagReadBudget.h"

namespace {

class FaultRun : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_jukebox.isPrepared()); }

    QString path(const QString &relative) const { return m_jukebox.path(relative); }
    void start() { ASSERT_TRUE(m_jukebox.start(QStringLiteral("offscreen"))); }
    QString log() const { return m_jukebox.log(); }

    // The shipped jukebox.ini with some keys set to other values.
    void writeIni(const QList<QPair<QString, QString>> &values)
    {
        QString text
            = QString::fromUtf8(*loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini")));
        for (const auto &[key, value] : values) {
            const QRegularExpression line(
                QStringLiteral("(?im)^\\s*") + key + QStringLiteral("\\s*=.*$"));
            ASSERT_TRUE(text.contains(line)) << key.toStdString();
            text.replace(line, key + QStringLiteral(" = ") + value);
        }
        writeFileBytes(path(QStringLiteral("jukebox.ini")), text.toUtf8());
    }

    // count copies of one short untagged mp3 under music/, a folder of 100 files each.
    void makeMusic(int count)
    {
        const QString seed = path(QStringLiteral("seed.mp3"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=0.2", "-c:a", "libmp3lame", "-map_metadata", "-1",
                "-id3v2_version", "0", "-write_id3v1", "0", seed });
        ASSERT_TRUE(ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0);
        const QByteArray bytes = readFileBytes(seed);
        QFile::remove(seed);
        for (int i = 0; i < count; ++i) {
            writeFileBytes(path(QStringLiteral("music/%1/Artist %2 - Title %3.mp3")
                                    .arg(i / 100)
                                    .arg(i % 7)
                                    .arg(i)),
                bytes);
        }
    }

    // A second program in the same folder, run to its end.
    struct OtherRun
    {
        int exitCode = -1;
        QString standardError;
        qint64 elapsedMs = 0;
    };
    OtherRun runAnother(int timeoutMs = 20000)
    {
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        other.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        other.start(path(QStringLiteral("jukebox")), {});
        OtherRun run;
        if (!other.waitForFinished(boundUnderLoad(timeoutMs))) {
            other.kill();
            other.waitForFinished(5000);
            return run;
        }
        run.elapsedMs = timer.elapsed();
        run.exitCode = other.exitStatus() == QProcess::NormalExit ? other.exitCode() : -1;
        run.standardError = QString::fromLocal8Bit(other.readAllStandardError());
        return run;
    }

    // Starts the program as an ordinary user (nobody, when the tests run as root), since
    // file permissions do not bind root; the folder becomes that user's.
    void startAsOrdinaryUser(QProcess &run)
    {
        QStringList command { path("jukebox") };
        if (::geteuid() == 0) {
            ASSERT_EQ(
                QProcess::execute("chown", { "-R", "nobody:nogroup", m_jukebox.folder() }), 0);
            command = QStringList {
                "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"
            } + command;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("JUKEBOX_AUDIO_OUTPUT", "null");
        env.insert("HOME", m_jukebox.folder());
        env.insert("XDG_RUNTIME_DIR", m_jukebox.folder());
        run.setProcessEnvironment(env);
        run.start(command.first(), command.mid(1));
        ASSERT_TRUE(run.waitForStarted());
    }

    // A run from a fresh log until the text is logged, then a stop in order.
    void runUntil(const QString &text, int timeoutMs = 30000)
    {
        QFile::remove(path("JBDEBUG.LOG"));
        start();
        EXPECT_TRUE(m_jukebox.waitForLog(text, timeoutMs)) << log().toStdString();
        EXPECT_EQ(m_jukebox.terminate(), 0);
    }

    // A few titles long enough to play for a while.
    void makeLongTitles()
    {
        for (int n = 1; n <= 2; ++n) {
            ASSERT_TRUE(makeToneMp3(path(QStringLiteral("music/%1.mp3").arg(n)), 12,
                QStringLiteral("Long Title %1").arg(n), QStringLiteral("Band"),
                QStringLiteral("Album"), 300 + 100 * n));
        }
    }

    // Waits until the now-playing text file holds the text; false when it never does.
    bool waitForDisplayFile(const QString &file, const QString &text, int timeoutMs = 30000) const
    {
        return waitUntil([&] { return readFileText(file).contains(text); }, timeoutMs);
    }

    // The most memory the program has held so far, in MiB (the kernel's high-water mark).
    qint64 peakMemoryMiB() const
    {
        const QString status
            = readFileText(QStringLiteral("/proc/%1/status").arg(m_jukebox.processId()));
        static const QRegularExpression peak(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
        const auto match = peak.match(status);
        return match.hasMatch() ? match.captured(1).toLongLong() / 1024 : -1;
    }

    JukeboxProcess m_jukebox;
};

// A stop in the middle of a scan: the scan stops at its next file, nothing opens the
// database again after the close, and the program ends at once.
TEST_F(FaultRun, AStopDuringTheScanEndsTheScanAndTheProgramAtOnce)
{
    makeMusic(4000);
    if (HasFatalFailure()) {
        return;
    }
    writeIni({ { "DebugLevel", "4" }, { "SongPath", path("music") } });
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("fetch completed successfully", 60000)) << log().toStdString();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_jukebox.terminate(), 0);
    EXPECT_LT(timer.elapsed(), boundUnderLoad(3000));
    const QString text = log();
    EXPECT_LT(text.count("fetch completed successfully"), 4000);
    const qsizetype closed = text.indexOf("[DB]:🗄️\tClosing database.");
    ASSERT_GE(closed, 0) << text.toStdString();
    EXPECT_FALSE(text.mid(closed).contains("fetch completed successfully"))
        << text.mid(closed, 2000).toStdString();
    EXPECT_TRUE(text.contains("Shutdown complete. Exiting."));
}

// A start that stops on its jukebox.ini never opened the database: it creates, backs up
// and rotates nothing.
TEST_F(FaultRun, AStartThatFailsOnItsIniTouchesNoDatabaseFile)
{
    writeIni({ { "DebugLevel", "2" }, { "SongPath", path("music") } });
    for (int run = 0; run < 2; ++run) { // a database and both backups
        QFile::remove(path("JBDEBUG.LOG"));
        start();
        ASSERT_TRUE(m_jukebox.waitForLog("System initialisation finished")) << log().toStdString();
        ASSERT_EQ(m_jukebox.terminate(), 0);
    }
    const QStringList files = { "data/jukebox.db", "data/jukebox_bk01.db", "data/jukebox_bk02.db" };
    const QStringList namesBefore = QDir(path("data")).entryList(QDir::Files);
    QList<QByteArray> before;
    for (const QString &file : files) {
        ASSERT_TRUE(QFile::exists(path(file))) << file.toStdString();
        before << readFileBytes(path(file));
    }
    writeFileBytes(path("jukebox.ini"), "[Settings]\nthis line breaks the syntax\n");
    start();
    EXPECT_GT(m_jukebox.waitForExit(), 0);
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(readFileBytes(path(files[i])) == before[i])
            << files[i].toStdString() << " changed";
    }
    EXPECT_EQ(QDir(path("data")).entryList(QDir::Files), namesBefore);

    // In a fresh folder no data folder appears at all.
    JukeboxProcess fresh;
    ASSERT_TRUE(fresh.isPrepared());
    writeFileBytes(fresh.path("jukebox.ini"), "[Settings]\nthis line breaks the syntax\n");
    ASSERT_TRUE(fresh.start(QStringLiteral("offscreen")));
    EXPECT_GT(fresh.waitForExit(), 0);
    EXPECT_FALSE(QFileInfo::exists(fresh.path("data")));
}

// A second jukebox in the same folder says so and stops before it reads or writes anything;
// a lock left by a killed jukebox does not keep the next one out.
TEST_F(FaultRun, ASecondJukeboxInTheSameFolderStopsAndTouchesNothing)
{
    writeIni({ { "DebugLevel", "3" }, { "SongPath", path("music") } });
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("System initialisation finished")) << log().toStdString();
    const QString logBefore = log();
    const QByteArray databaseBefore = readFileBytes(path("data/jukebox.db"));

    const OtherRun second = runAnother();
    EXPECT_GT(second.exitCode, 0);
    EXPECT_TRUE(second.standardError.contains("already running"))
        << second.standardError.toStdString();
    EXPECT_TRUE(log().startsWith(logBefore)); // not emptied by the second start
    EXPECT_TRUE(readFileBytes(path("data/jukebox.db")) == databaseBefore);
    EXPECT_EQ(m_jukebox.terminate(), 0);

    QFile::remove(path("JBDEBUG.LOG"));
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("System initialisation finished")) << log().toStdString();
    ::kill(pid_t(m_jukebox.processId()), SIGKILL);
    m_jukebox.waitForExit();
    QFile::remove(path("JBDEBUG.LOG"));
    start();
    EXPECT_TRUE(m_jukebox.waitForLog("System initialisation finished")) << log().toStdString();
    EXPECT_EQ(m_jukebox.terminate(), 0);
}

// jukebox.ini that is no regular file, or is too large, stops the start with the usual
// message and error exit; one with very many keys starts as quickly as any other.
TEST_F(FaultRun, HostileIniFilesAreRefusedOrReadQuickly)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        { "a FIFO",
            [](const QString &ini) { ASSERT_EQ(::mkfifo(QFile::encodeName(ini), 0600), 0); } },
        { "a link to /dev/zero",
            [](const QString &ini) { ASSERT_TRUE(QFile::link("/dev/zero", ini)); } },
        { "too large",
            [](const QString &ini) {
                writeFileBytes(
                    ini, "[Settings]\nDebugLevel = 2\n;" + QByteArray(iniFileSizeLimit, 'x'));
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("jukebox.ini"));
        c.make(path("jukebox.ini"));
        if (HasFatalFailure()) {
            return;
        }
        const OtherRun run = runAnother(15000);
        EXPECT_GT(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.contains("INI:")) << run.standardError.toStdString();
        EXPECT_FALSE(QFile::exists(path("JBDEBUG.LOG")));
    }

    QFile::remove(path("jukebox.ini"));
    writeIni({ { "DebugLevel", "2" }, { "SongPath", path("music") } });
    QByteArray keys = "\n[Many]\n";
    for (int i = 0; i < 160000; ++i) {
        keys += "Key" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    }
    QFile ini(path("jukebox.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(keys);
    ini.close();
    start();
    // A parse that grew with the square of the keys would take hours; a loaded machine
    // still starts within two minutes.
    EXPECT_TRUE(m_jukebox.waitForLog("System initialisation finished", 120000))
        << log().toStdString();
    EXPECT_EQ(m_jukebox.terminate(), 0);
}

// A file and a folder the jukebox may not read: each gets a warning with its reason, and
// neither becomes a title. Run as an ordinary user, since permissions do not bind root.
TEST_F(FaultRun, WhatTheJukeboxMayNotReadIsNamedAndNotImported)
{
    makeMusic(2);
    if (HasFatalFailure()) {
        return;
    }
    writeIni({ { "DebugLevel", "2" }, { "SongPath", path("music") } });
    ASSERT_TRUE(QDir().rename(path("music/0"), path("music/locked folder")));
    writeFileBytes(path("music/readable.mp3"),
        readFileBytes(path("music/locked folder/Artist 0 - Title 0.mp3")));
    writeFileBytes(path("music/locked.mp3"), readFileBytes(path("music/readable.mp3")));
    ASSERT_EQ(::chmod(QFile::encodeName(path("music/locked.mp3")), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("music/locked folder")), 0), 0);

    QProcess run;
    startAsOrdinaryUser(run);
    if (HasFatalFailure()) {
        return;
    }
    const bool ready = m_jukebox.waitForLog("System initialisation finished", 60000);
    ::kill(pid_t(run.processId()), SIGTERM);
    run.waitForFinished(10000);
    ::chmod(QFile::encodeName(path("music/locked folder")), 0755);
    ASSERT_TRUE(ready) << log().toStdString() << run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0);
    const QString text = log();
    EXPECT_TRUE(
        text.contains("Skipped \"" + path("music/locked folder") + "\": folder cannot be read: "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Cannot open \"" + path("music/locked.mp3") + "\""))
        << text.toStdString();

    SQLite::Database db(path("data/jukebox.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement titles(db, "SELECT Filename FROM Tracks WHERE IsAvailable = 1");
    QStringList available;
    while (titles.executeStep()) {
        available << QString::fromUtf8(titles.getColumn(0).getText());
    }
    EXPECT_EQ(available, QStringList { path("music/readable.mp3") });
}

// A huge file named like media, read when the stop comes: the exit does not wait for it.
TEST_F(FaultRun, TheExitNeverWaitsForATagRead)
{
    QDir().mkpath(path("music"));
    QFile big(path("music/big.mp3"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(8) * 1024 * 1024 * 1024)); // sparse
    big.close();
    writeIni({ { "DebugLevel", "4" }, { "SongPath", path("music") } });
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("File name to get meta data: \"" + path("music/big.mp3")))
        << log().toStdString();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_jukebox.terminate(), 0);
    // The read alone may take up to its own time limit; the exit comes well before that,
    // however loaded the machine.
    EXPECT_LT(timer.elapsed(), std::chrono::milliseconds(TagReadBudget::timeLimit).count());
}

namespace {

    // A skin of sane sizes, section by section: each hostile case changes some of its keys.
    using SkinSections = QList<std::pair<QString, QList<std::pair<QString, QString>>>>;

    SkinSections saneSkin()
    {
        return {
            { "skin", { { "background", "bg.png" }, { "Author", "Hostile" } } },
            { "Selection",
                { { "SelectionMethod", "alphanumeric" }, { "HighLetter", "C" },
                    { "HighNumber", "8" } } },
            { "Fonts", { { "TitleFontSize", "30" }, { "ArtistFontSize", "24" } } },
            { "TitleStrips",
                { { "Width", "440" }, { "Height", "160" }, { "SongsPerStrip", "double" } } },
            { "StripGrid",
                { { "x", "100" }, { "y", "60" }, { "cols", "3" }, { "rows", "4" },
                    { "colspace", "20" }, { "rowspace", "20" } } },
            { "Display1",
                { { "x", "100" }, { "y", "800" }, { "w", "800" }, { "h", "200" }, { "lines", "5" },
                    { "enabled", "true" }, { "bgcolor", "Black" } } },
            { "Display2",
                { { "x", "1000" }, { "y", "800" }, { "w", "800" }, { "h", "200" }, { "lines", "5" },
                    { "enabled", "true" } } },
            { "Display3",
                { { "x", "1500" }, { "y", "60" }, { "w", "200" }, { "h", "80" },
                    { "enabled", "true" } } },
            { "Display4",
                { { "x", "1500" }, { "y", "160" }, { "w", "200" }, { "h", "80" },
                    { "enabled", "true" } } },
        };
    }

    QString skinText(SkinSections sections,
        const QList<std::pair<QString, std::pair<QString, QString>>> &changes)
    {
        for (const auto &[section, change] : changes) {
            for (auto &[name, keys] : sections) {
                if (name != section) {
                    continue;
                }
                bool replaced = false;
                for (auto &key : keys) {
                    if (key.first == change.first) {
                        key.second = change.second;
                        replaced = true;
                    }
                }
                if (!replaced) {
                    keys.append(change);
                }
            }
        }
        QString text;
        for (const auto &[name, keys] : sections) {
            text += u'[' + name + QStringLiteral("]\n");
            for (const auto &[key, value] : keys) {
                text += key + QStringLiteral(" = ") + value + u'\n';
            }
        }
        return text;
    }

    QByteArray pngOfSize(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0x30, 0x60));
        const QString file
            = QDir::tempPath() + QStringLiteral("/hostile-background-%1.png").arg(::getpid());
        image.save(file, "PNG");
        const QByteArray bytes = readFileBytes(file);
        QFile::remove(file);
        return bytes;
    }

} // namespace

// Skins that size memory or work beyond any screen: each starts as quickly as a sane one,
// plays, stays within a few hundred MiB, names its refusal or cut in the log and stops in
// order on SIGTERM.
TEST_F(FaultRun, HostileSkinsStartQuicklyStayWithinBoundsAndStopInOrder)
{
    makeLongTitles();
    if (HasFatalFailure()) {
        return;
    }
    const QByteArray screenSized = pngOfSize(1920, 1080);
    struct Case
    {
        const char *name;
        QByteArray background;
        QList<std::pair<QString, std::pair<QString, QString>>> changes;
        const char *logged;
    };
    const Case cases[] = {
        { "a background of one pixel", pngOfSize(1, 1), {},
            "\" is 1 x 1 pixels, smaller than the least design canvas of 100 x 100; the skin has "
            "no background." },
        { "a background whose header claims 65535 x 65535", pngWithOneRow(65535, 65535), {},
            "\" is 65535 x 65535 pixels, over the decode limit" },
        { "a real 30000 x 30000 background", blackOneBitPng(30000, 30000), {},
            "\" is 30000 x 30000 pixels, over the decode limit" },
        { "a strip grid of 100000 x 100000", screenSized,
            { { "StripGrid", { "cols", "100000" } }, { "StripGrid", { "rows", "100000" } } },
            "[SKIN]: 📄 ⚠️ [StripGrid] rows = 100 with cols = 100 is 10000 strips, more than "
            "1000 "
            "on a page: rows = 10 is used." },
        { "a queue display of 1000000 lines", screenSized,
            { { "Display2", { "lines", "1000000" } } },
            "[SKIN]: 🪟 ⚠️ [Display2] lines = 1000000 is more than 100: 100 are used." },
        { "a queue display of 10000 lines", screenSized, { { "Display2", { "lines", "10000" } } },
            "[SKIN]: 🪟 ⚠️ [Display2] lines = 10000 is more than 100: 100 are used." },
        { "displays, strips and fonts larger than any screen", screenSized,
            { { "Display1", { "w", "2000000000" } }, { "Display1", { "h", "2000000000" } },
                { "Display2", { "x", "-2000000000" } }, { "Display2", { "w", "2147483647" } },
                { "TitleStrips", { "Width", "1000000" } },
                { "TitleStrips", { "Height", "1000000" } },
                { "Fonts", { "TitleFontSize", "1e12" } } },
            "[SKIN]: FONT: 🔤 ⚠️ [Fonts] TitleFontSize = " },
    };
    const QString nowPlaying = path("display.txt");
    writeIni({ { "DebugLevel", "2" }, { "SongPath", path("music") }, { "Skin0", "Hostile" },
        { "WriteDisplayTxt", "true" }, { "DisplayOutputFile", nowPlaying } });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("JBDEBUG.LOG"));
        QFile::remove(nowPlaying);
        writeFileBytes(path("skins/Hostile/bg.png"), c.background);
        writeFileBytes(path("skins/Hostile/Hostile.skn"), skinText(saneSkin(), c.changes).toUtf8());
        start();
        ASSERT_TRUE(m_jukebox.waitForLog("System initialisation finished", 30000))
            << log().toStdString();
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        // The displays have shown a title for a second when the file says so.
        EXPECT_TRUE(waitForDisplayFile(nowPlaying, "Run Time: 00:01/")) << log().toStdString();
        EXPECT_LT(peakMemoryMiB(), 400);
        EXPECT_EQ(m_jukebox.terminate(), 0);
        EXPECT_TRUE(log().contains("Shutdown complete. Exiting."))
            << log().right(2000).toStdString();
    }
}

// On a full disk the now-playing file keeps the text it held, and the log says so once,
// however often the text changes.
TEST_F(FaultRun, AFullDiskLeavesTheNowPlayingFileAsItWas)
{
    SmallTmpfs disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    makeLongTitles();
    if (HasFatalFailure()) {
        return;
    }
    const QString nowPlaying = disk.path("display.txt");
    const QByteArray before = "What played before\nBand\nRun Time: 03:00/03:00\nAlbum\n";
    writeFileBytes(nowPlaying, before);
    ASSERT_TRUE(disk.fill());
    writeIni({ { "DebugLevel", "5" }, { "SongPath", path("music") }, { "WriteDisplayTxt", "true" },
        { "DisplayOutputFile", nowPlaying } });
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("Position: \t❌ Unable to write \"" + nowPlaying + "\"", 30000))
        << log().toStdString();
    // A few more texts that cannot be written either.
    EXPECT_TRUE(waitUntil(
        [this] { return log().count("Position: \twrite to \"display.txt\".") >= 4; }, 30000));
    EXPECT_EQ(m_jukebox.terminate(), 0);
    EXPECT_EQ(readFileBytes(nowPlaying), before);
    EXPECT_EQ(log().count("Unable to write \"" + nowPlaying + "\""), 1);
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { ".filler", "display.txt" }));
}

// A named pipe as the now-playing file (a program that shows the text reads it): the text
// arrives through it, and it is still a pipe afterwards.
TEST_F(FaultRun, ANamedPipeAsTheNowPlayingFileReceivesTheText)
{
    makeLongTitles();
    if (HasFatalFailure()) {
        return;
    }
    const QString pipe = path("now-playing");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader
        = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    writeIni({ { "DebugLevel", "2" }, { "SongPath", path("music") }, { "WriteDisplayTxt", "true" },
        { "DisplayOutputFile", pipe } });
    start();
    QByteArray received;
    const bool arrived = waitUntil(
        [&] {
            char chunk[4096];
            const ssize_t got = ::read(reader, chunk, sizeof chunk);
            if (got > 0) {
                received.append(chunk, int(got));
            }
            return received.contains("Run Time: 00:02/");
        },
        30000);
    EXPECT_TRUE(arrived) << received.toStdString() << log().toStdString();
    EXPECT_TRUE(received.contains("Long Title ")) << received.toStdString();
    EXPECT_EQ(m_jukebox.terminate(), 0);
    ::close(reader);
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A phone's video names the turn that stands it upright; radio plays it to its end on the
// media display and goes on to the next title.
TEST_F(FaultRun, ATurnedPhoneVideoPlaysToItsEnd)
{
    ASSERT_TRUE(QDir().mkpath(path("music")));
    ASSERT_TRUE(runFfmpeg(path(QString()),
        { "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
            "aac", "-shortest", "plain.mp4" })
                    .isEmpty());
    ASSERT_TRUE(runFfmpeg(path(QString()),
        { "-y", "-i", "plain.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90",
            "music/Turned.mp4" })
                    .isEmpty());
    writeIni({ { "DebugLevel", "3" }, { "SongPath", path("music") } });
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("\tEnd of playback reached.", 30000)) << log().toStdString();
    ASSERT_TRUE(m_jukebox.waitForLog("\") \tqueued at position\t1.", 10000)) << log().toStdString();
    EXPECT_EQ(m_jukebox.process().state(), QProcess::Running);
    EXPECT_EQ(m_jukebox.terminate(), 0);
}

namespace {

    // The plays of each file in a database file.
    QMap<QString, int> playsIn(const QString &file)
    {
        QMap<QString, int> plays;
        try {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement rows(db, "SELECT Filename, TrackPlayCount FROM Tracks");
            while (rows.executeStep()) {
                plays[QString::fromUtf8(rows.getColumn(0).getText())] = rows.getColumn(1).getInt();
            }
        } catch (const std::exception &) {
        }
        return plays;
    }

    int totalOf(const QMap<QString, int> &plays)
    {
        int total = 0;
        for (const int n : plays) {
            total += n;
        }
        return total;
    }

} // namespace

// The database emptied or lost beside its backups, or left as a kill between the renames of
// the exit's swap leaves it: the next start brings the play counts back, and they stay over
// three more starts and stops (before, each exit rotated a database of zero counts into the
// backups until all three files held none).
TEST_F(FaultRun, ALostOrEmptiedDatabaseAndAnInterruptedExitKeepTheirPlayCounts)
{
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(makeToneMp3(path(QStringLiteral("music/%1.mp3").arg(n)), 0.5,
            QStringLiteral("Short %1").arg(n), QStringLiteral("Band"), QStringLiteral("Album"),
            300 + 100 * n));
    }
    writeIni({ { "DebugLevel", "3" }, { "SongPath", path("music") } });
    const QString live = path("data/jukebox.db");
    const QString first = path("data/jukebox_bk01.db");
    const QString second = path("data/jukebox_bk02.db");
    const QString swap = path("data/jukebox_bk01.db_temp");
    // The database and both backups, with plays in them.
    for (int n = 0; n < 3; ++n) {
        runUntil("Play counted: \"");
    }
    ASSERT_GT(totalOf(playsIn(first)), 0);
    const QString saved = path("saved");
    ASSERT_TRUE(QDir().mkpath(saved));
    for (const QString &file : { live, first, second }) {
        ASSERT_TRUE(QFile::copy(file, saved + u'/' + QFileInfo(file).fileName()));
    }

    struct Case
    {
        const char *name;
        std::function<void()> fault;
        QString cameFrom; // the file whose plays come back
        const char *logged;
    } cases[] = {
        { "emptied", [&] { writeFileBytes(live, QByteArray()); }, first,
            "is empty; it was restored from the backup" },
        { "missing", [&] { QFile::remove(live); }, first,
            "is missing; it was restored from the backup" },
        // The three renames of the swap before: the backup written at the exit renamed to
        // the swap name, the live file to the first backup, and the kill before the third.
        { "a kill between the renames of the exit",
            [&] {
                QFile::remove(second);
                QFile::rename(first, second);
                QFile::copy(live, swap);
                QFile::rename(live, first);
            },
            saved + "/jukebox.db", "The last exit stopped while it swapped in the backup" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &file : { live, first, second }) {
            QFile::remove(file);
            QFile::copy(saved + u'/' + QFileInfo(file).fileName(), file);
        }
        QMap<QString, int> plays = playsIn(c.cameFrom);
        c.fault();
        for (int start = 0; start < 4; ++start) {
            // Each run plays until a title is counted, and stops in order.
            runUntil("Play counted: \"");
            if (start == 0) {
                EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
            }
            const QMap<QString, int> now = playsIn(live);
            for (auto it = plays.begin(); it != plays.end(); ++it) {
                EXPECT_GE(now.value(it.key()), it.value())
                    << "start " << start << ": " << it.key().toStdString();
            }
            EXPECT_GT(totalOf(now), totalOf(plays)) << "start " << start; // the new play
            EXPECT_FALSE(QFileInfo::exists(swap));
            plays = now;
        }
        EXPECT_EQ(playsIn(first), plays);
    }
}

// A database another program holds locked: the start says so and tries again, and loads the
// library once the lock is gone. Another program's database is refused, and left as it is.
TEST_F(FaultRun, ADatabaseThatCannotBeUsedSaysWhyAndALockedOneIsTriedAgain)
{
    makeLongTitles();
    if (HasFatalFailure()) {
        return;
    }
    writeIni({ { "DebugLevel", "3" }, { "SongPath", path("music") } });
    runUntil("System initialisation finished");
    const QString live = path("data/jukebox.db");

    {
        SQLite::Database other(live.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        QFile::remove(path("JBDEBUG.LOG"));
        start();
        EXPECT_TRUE(m_jukebox.waitForLog("The media database is locked; trying again", 30000))
            << log().toStdString();
        EXPECT_TRUE(log().contains("another program holds the file locked"));
        EXPECT_FALSE(log().contains("Play counted"));
        other.exec("ROLLBACK");
    }
    EXPECT_TRUE(m_jukebox.waitForLog("Play counted: \"", 60000)) << log().toStdString();
    EXPECT_EQ(m_jukebox.terminate(), 0);

    QFile::remove(live);
    SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE Photos (Id INTEGER, Taken TEXT); PRAGMA user_version = 3;");
    const QByteArray photos = readFileBytes(live);
    QFile::remove(path("data/jukebox_bk01.db"));
    QFile::remove(path("data/jukebox_bk02.db"));
    runUntil("System initialisation finished");
    EXPECT_TRUE(log().contains("it is not this jukebox's database")) << log().toStdString();
    EXPECT_TRUE(readFileBytes(live) == photos);
}

// A database the jukebox may not write (its file read-only): it plays, and says that no play
// is counted. Run as an ordinary user, since permissions do not bind root.
TEST_F(FaultRun, AReadOnlyDatabasePlaysAndSaysThatPlaysAreNotKept)
{
    makeLongTitles();
    if (HasFatalFailure()) {
        return;
    }
    writeIni({ { "DebugLevel", "3" }, { "SongPath", path("music") } });
    runUntil("Play counted: \"");
    const QString live = path("data/jukebox.db");
    const QMap<QString, int> before = playsIn(live);

    ASSERT_EQ(::chmod(QFile::encodeName(live).constData(), 0444), 0);
    QFile::remove(path("JBDEBUG.LOG"));
    QProcess run;
    startAsOrdinaryUser(run);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(m_jukebox.waitForLog("Play counted: \"", 60000)) << log().toStdString();
    ::kill(pid_t(run.processId()), SIGTERM);
    run.waitForFinished(10000);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(log().contains("\" is read-only: play counts are not kept."))
        << log().toStdString();
    EXPECT_EQ(playsIn(live), before);
}

} // namespace
