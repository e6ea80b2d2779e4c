// One selection end to end, in the program's own pieces as main puts them together: the
// real start-up with the production services, the real window (offscreen), libmpv with
// the null audio output and real short media files. Coins and a selection code go in as key
// events on the window and travel through the key bindings to ButtonAction; the track plays
// to its end, its play count in the database rises by one, and radio mode picks the next
// title on its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWindow>

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "app/JukeboxServices.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "library/MediaDatabase.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "platform/QtDisplayService.h"
#include "platform/QtWindowService.h"
#include "playback/PlayQueue.h"
#include "playback/TrackPlayer.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"

namespace {

QString logText()
{
    flushLogFile();
    return readFileText(logFilePath);
}

bool waitForLog(const QString &text, int timeoutMs = 20000)
{
    return waitUntil([&] { return logText().contains(text); }, timeoutMs);
}

// The default jukebox.ini with the keys changed; a key missing from it is appended to its
// section.
QByteArray jukeboxIni(const QMap<QString, QString> &changes)
{
    QString text
        = QString::fromUtf8(*loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini")));
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QRegularExpression key(
            QStringLiteral("(?im)^\\s*") + it.key() + QStringLiteral("\\s*=.*$"));
        EXPECT_TRUE(text.contains(key)) << it.key().toStdString();
        text.replace(key, it.key() + QStringLiteral(" = ") + it.value());
    }
    return text.toUtf8();
}

// A key press as the window system delivers it: to the window, which gives it to the
// widget with the focus.
void press(JukeboxApp &window, Qt::Key key, const QString &text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window.windowHandle(), &event);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window.windowHandle(), &release);
    runEventsFor(100);
}

TEST(PlayThrough, CoinsAndACodeTypedOnTheWindowPlayATrackThenRadioPicksTheNext)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString music = dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(
        makeToneMp3(music + "/a.mp3", 1.5, "Alpha Song", "Aardvark Band", "First Album", 440));
    ASSERT_TRUE(
        makeToneMp3(music + "/b.mp3", 1.5, "Beta Song", "Badger Band", "Second Album", 550));
    ASSERT_TRUE(makeToneMp3(music + "/c.mp3", 1.5, "Gamma Song", "Cat Band", "Third Album", 660));
    writeFileBytes(dir.filePath(QStringLiteral("jukebox.ini")),
        jukeboxIni({ { "SongPath", music }, { "RequireCredits", "true" }, { "RadioMode", "true" },
            { "DebugLevel", "5" }, { "SongDelay", "0" }, { "ScreenSaver", "none" } }));

    qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
    executablePath = dir.filePath(QStringLiteral("jukebox"));
    JukeboxServices services;
    setAppServices(&services);
    auto window = std::make_unique<JukeboxApp>();
    QtDisplayService displays;
    QtWindowService windowControl(window.get());
    setDisplayPlatform(&displays, &windowControl);
    startDetached(runStartupGuarded(AppArguments { { QStringLiteral("jukebox") } }, &services),
        QStringLiteral("The start-up"));
    ASSERT_TRUE(waitUntil([] { return startupComplete; }, 30000)) << logText().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return window->homePage() != nullptr && mainUiReady().isCompleted(); }, 10000));
    ASSERT_EQ(trackCount, 3);
    // Radio mode tried at start-up, without credits: nothing plays.
    ASSERT_TRUE(
        waitForLog(QStringLiteral("playNextIfQueued:  End of queue reached at position -1.")));
    EXPECT_TRUE(playQueue.isEmpty());

    window->show();
    QApplication::setActiveWindow(window.get());
    window->homePage()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return window->homePage()->hasFocus(); }, 2000));

    press(*window, Qt::Key_F2); // BTN_COIN2: 3 credits
    ASSERT_TRUE(waitUntil([] { return creditCount.value() == 3; }, 2000))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("BUTTON_ACTION: BTN_COIN2")));

    // A1: the first slot of the first page, the first title in artist order.
    const QString chosen = *mediaList.at(0).filename;
    ASSERT_TRUE(chosen.endsWith(QStringLiteral("/a.mp3"))) << chosen.toStdString();
    const auto playCount = [&] {
        const auto row = mediaDatabase().getTrackByFilename(chosen);
        return row ? row->trackPlayCount.value_or(-1) : -1;
    };
    const qint64 before = playCount();
    ASSERT_EQ(before, 0);
    press(*window, Qt::Key_A, QStringLiteral("a"));
    press(*window, Qt::Key_1, QStringLiteral("1"));
    ASSERT_TRUE(waitForLog(QStringLiteral("[PLAYQUEUED]:🚦\t Loading: \"") + chosen + u'"'))
        << logText().toStdString();
    EXPECT_EQ(creditCount.value(), 2);
    EXPECT_TRUE(waitUntil([] { return playState.value() == PlayState::playing; }, 5000));
    EXPECT_EQ(nowPlaying.value().title, QStringLiteral("Alpha Song"));

    // It plays to its end; radio mode then queues and plays a title of its own, at a credit.
    ASSERT_TRUE(waitForLog(QStringLiteral("\tEnd of playback reached."), 10000));
    ASSERT_TRUE(waitForLog(QStringLiteral("\") \tqueued at position\t1."), 10000))
        << logText().toStdString();
    EXPECT_TRUE(waitUntil(
        [] { return queuePosition == 1 && playState.value() == PlayState::playing; }, 5000));
    EXPECT_EQ(playQueue.size(), 2);
    EXPECT_EQ(creditCount.value(), 1);
    // The counts are written on the database's worker once each title is heard.
    const qint64 expected = before + 1 + (playQueue.at(1).filename == chosen ? 1 : 0);
    EXPECT_TRUE(waitUntil([&] { return playCount() == expected; }, 5000))
        << "play count " << playCount() << ", expected " << expected << "\n"
        << logText().toStdString();

    auto shutdown = ShutdownApp(0);
    runTask(std::move(shutdown));
    setDisplayPlatform(nullptr, nullptr);
    window.reset();
    setAppServices(nullptr);
}

} // namespace
