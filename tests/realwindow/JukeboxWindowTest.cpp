// The real jukebox executable on a real X server (scripts/with-two-monitors.sh): where its
// window opens, whether it has decorations, how it stops, and what real pointer input does
// on it. Elsewhere these skip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sys/mount.h>
#include <xcb/xcb.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "JukeboxProcess.h"
#include "MediaFixtures.h"
#include "ScreenPointer.h"
#include "TestSupport.h"
#include "XTools.h"
#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "screen/ExitQuestion.h"
#include "screen/OptionsMenu.h"

namespace {

struct XWindow
{
    QString id; // as xwininfo and xprop take it: 0x...
    QRect geometry;
};

// The jukebox's mapped top-level window (class "jukebox"), the largest if there are
// several (Qt also keeps small helper windows).
std::optional<XWindow> findJukeboxWindow()
{
    static const QRegularExpression line(
        QStringLiteral("^\\s*(0x[0-9a-f]+) \".*\": \\(\"jukebox\" "
                       "\"jukebox\"\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"),
        QRegularExpression::MultilineOption);
    std::optional<XWindow> found;
    auto matches = line.globalMatch(runTool(
        QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-children") }));
    while (matches.hasNext()) {
        const auto match = matches.next();
        const XWindow window { match.captured(1),
            QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(),
                match.captured(3).toInt()) };
        const bool mapped
            = runTool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window.id })
                  .contains(QStringLiteral("Map State: IsViewable"));
        if (mapped
            && (!found
                || window.geometry.width() * window.geometry.height()
                    > found->geometry.width() * found->geometry.height())) {
            found = window;
        }
    }
    return found;
}

// Waits until the window is mapped with the expected geometry; the last one seen.
std::optional<XWindow> waitForWindow(const std::function<bool(const QRect &)> &settled)
{
    std::optional<XWindow> window;
    waitUntil(
        [&] {
            window = findJukeboxWindow();
            return window && settled(window->geometry);
        },
        10000);
    return window;
}

// Motif hints with the decorations flag set and no decorations: what Qt writes for a
// frameless window, and what a window manager reads to leave the frame off.
bool isUndecorated(const QString &windowId)
{
    const QString hints = runTool(QStringLiteral("xprop"),
        { QStringLiteral("-id"), windowId, QStringLiteral("_MOTIF_WM_HINTS") });
    static const QRegularExpression values(
        QStringLiteral("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"));
    const auto match = values.match(hints);
    if (!match.hasMatch()) {
        return false;
    }
    const uint flags = match.captured(1).toUInt(nullptr, 16);
    const uint decorations = match.captured(3).toUInt(nullptr, 16);
    constexpr uint decorationsFlag = 0x2;
    return (flags & decorationsFlag) && decorations == 0;
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue());
}

// Whether the picture holds more than one colour (and not only a few stray pixels).
bool isFlat(const QImage &image)
{
    const QColor first = image.pixelColor(0, 0);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            differing += colourDistance(image.pixelColor(x, y), first) > 24;
        }
    }
    return differing < 100;
}

// The corners of the home page on the primary monitor are the wallpaper's corners (the
// default skin's background, stretched over the monitor).
void expectWallpaperCorners(const QImage &shot, const QImage &wallpaper)
{
    ASSERT_FALSE(wallpaper.isNull());
    const int w = shot.width();
    const int h = shot.height();
    const int ww = wallpaper.width();
    const int wh = wallpaper.height();
    const std::pair<QPoint, QPoint> corners[] = {
        { QPoint(4, 4), QPoint(4, 4) },
        { QPoint(w - 5, 4), QPoint(ww - 5, 4) },
        { QPoint(4, h - 5), QPoint(4, wh - 5) },
        { QPoint(w - 5, h - 5), QPoint(ww - 5, wh - 5) },
    };
    for (const auto &[onScreen, inPicture] : corners) {
        EXPECT_LE(colourDistance(shot.pixelColor(onScreen), wallpaper.pixelColor(inPicture)), 12)
            << onScreen.x() << "," << onScreen.y();
    }
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie
        = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// What a window manager sends when the user clicks the close button: a WM_PROTOCOLS
// client message with WM_DELETE_WINDOW.
bool sendCloseRequest(const QString &windowId)
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return false;
    }
    const xcb_atom_t protocols = internAtom(connection.get(), "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = internAtom(connection.get(), "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) {
        return false;
    }
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowId.toUInt(nullptr, 16);
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection.get(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
        reinterpret_cast<const char *>(&event));
    // A round trip before disconnecting: the server may drop requests that a client
    // closing its connection has not seen answered.
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> synced(
        xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr),
        &std::free);
    return synced != nullptr;
}

class JukeboxWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs a real X server (run under scripts/with-two-monitors.sh)";
        }
        ASSERT_TRUE(m_jukebox.isPrepared());
    }

    // Starts the program with the shipped settings, changed by the given lines, at the
    // most verbose log level, and waits until its window is set up.
    void start(QList<std::pair<QString, QString>> settings = {})
    {
        settings.append({ QStringLiteral("DebugLevel"), QStringLiteral("5") });
        ASSERT_TRUE(m_jukebox.writeSettings(settings));
        ASSERT_TRUE(m_jukebox.start(QStringLiteral("xcb")));
        ASSERT_TRUE(
            m_jukebox.waitForLog(QStringLiteral("[SCREEN]: 🟢 Viewport window is ready.")))
            << m_jukebox.log().toStdString();
    }
    void expectOrderlyShutdown(int exitCode)
    {
        EXPECT_EQ(exitCode, 0) << m_jukebox.process().readAllStandardError().toStdString();
        EXPECT_TRUE(m_jukebox.log().contains(QStringLiteral("⏻ Shutdown complete. Exiting. ⏻")))
            << m_jukebox.log().toStdString();
    }
    QString log() const { return m_jukebox.log(); }
    // Waits until the home page is up and its entrance has ended.
    void waitForHomePage()
    {
        ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("[MAINUI]: ⚓🟢 Ready.")))
            << m_jukebox.log().toStdString();
        runEventsFor(1500); // the one-second fade and slide
    }
    // start, then waits until the home page is up and the jukebox ready.
    void startReady(QList<std::pair<QString, QString>> settings)
    {
        start(std::move(settings));
        waitForHomePage();
        ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Jukebox ready."), 30000))
            << log().toStdString();
    }
    QImage skinWallpaper() const
    {
        return QImage(m_jukebox.path(QStringLiteral("skins/Default/images/background.png")))
            .convertToFormat(QImage::Format_RGB32);
    }

    // A music folder of one short title, for a start whose error notice is read from the
    // screen: without it the empty library's notice follows at once, and the newer notice
    // takes the screen from the older.
    QString oneTitleLibrary()
    {
        const QString music = m_jukebox.path(QStringLiteral("music"));
        EXPECT_TRUE(makeToneMp3(music + QStringLiteral("/a.mp3"), 1.0, QStringLiteral("Song a"),
            QStringLiteral("Band")));
        return music;
    }

    JukeboxProcess m_jukebox;
};

const QRect leftDisplay(0, 0, 1920, 1080);
const QRect rightDisplay(1920, 0, 1280, 1024);

class JukeboxOnTwoMonitors : public JukeboxWindow
{
protected:
    void SetUp() override
    {
        JukeboxWindow::SetUp();
        if (!IsSkipped()) {
            ASSERT_EQ(QGuiApplication::screens().size(), 2)
                << "the server should have two monitors";
        }
    }
};

class JukeboxOnOneMonitor : public JukeboxWindow
{
protected:
    void SetUp() override
    {
        JukeboxWindow::SetUp();
        if (!IsSkipped()) {
            ASSERT_EQ(QGuiApplication::screens().size(), 1) << "the server should have one monitor";
        }
    }
};

// Real key presses into the jukebox's window.
void typeKeys(const QStringList &keys)
{
    ASSERT_TRUE(typeKeysInto(QStringLiteral("--class"), QStringLiteral("jukebox"), keys));
}

QScreen *leftScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.first()->geometry().x() == 0 ? screens.first() : screens.last();
}

QScreen *rightScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.first() == leftScreen() ? screens.last() : screens.first();
}

// The pointer moved to a place of the screen, the way a person moves it.
void moveTo(QPoint at)
{
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
        QString::number(at.y()) });
}

// Along the top edge of a key of the exit question, where its neon tube runs: how many
// pixels of a row are of the colour, in the row that has the most.
int neonPixels(
    const QImage &shot, const QRectF &key, const std::function<bool(const QColor &)> &isColour)
{
    int most = 0;
    for (int y = int(key.top()); y < int(key.top()) + 24; ++y) {
        int count = 0;
        for (int x = int(key.left()) + 24; x < int(key.right()) - 24; ++x) {
            count += isColour(shot.pixelColor(x, y)) ? 1 : 0;
        }
        most = std::max(most, count);
    }
    return most;
}

// The exit question is up on the primary monitor, in the jukebox's look: its Cancel key
// edged in cyan, its Exit key in red, in the middle of the monitor.
bool waitForExitQuestion(const QString &shotName)
{
    const ExitQuestionGeometry g = exitQuestionGeometry(QSizeF(1920, 1080));
    return waitUntil(
        [&] {
            const QImage shot = grabMonitor(leftScreen(), shotName);
            const int cyan = neonPixels(shot, g.cancel,
                [](const QColor &c) { return c.blue() > 180 && c.green() > 160 && c.red() < 150; });
            const int red = neonPixels(shot, g.exit, [](const QColor &c) {
                return c.red() > 200 && c.red() - c.green() > 80 && c.red() - c.blue() > 80;
            });
            return cyan > 100 && red > 100;
        },
        5000);
}

// A real tap (a click of the first button) at a place of the primary monitor.
void tapAt(QPointF at)
{
    moveTo(at.toPoint());
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
}

} // namespace

TEST_F(JukeboxOnTwoMonitors, SpansBothDisplaysFramelessAndStopsOnSigterm)
{
    start();
    const QRect both(0, 0, 3200, 1080);
    const auto window = waitForWindow([&](const QRect &geometry) { return geometry == both; });
    ASSERT_TRUE(window);
    EXPECT_EQ(window->geometry, both);
    EXPECT_TRUE(isUndecorated(window->id));
    EXPECT_TRUE(
        log().contains(QStringLiteral("[DISPLAYINFO]: 🖥️ Display (DISPLAY1 (LEFT) Position: "
                                      "⬅️0,⬆️0\tSize: ↔️1920 x ↕️1080)")))
        << log().toStdString();
    EXPECT_TRUE(
        log().contains(QStringLiteral("[DISPLAYINFO]: 🖥️ Display (DISPLAY2 (RIGHT) Position: "
                                      "⬅️1920,⬆️0\tSize: ↔️1280 x ↕️1024)")))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxOnTwoMonitors, SingleScreenModeOpensOnTheChosenDisplayWithItsFrame)
{
    start({ { QStringLiteral("SingleScreenMode"), QStringLiteral("true") },
        { QStringLiteral("PrimaryDisplay"), QStringLiteral("2") } });
    const auto window
        = waitForWindow([&](const QRect &geometry) { return rightDisplay.contains(geometry); });
    ASSERT_TRUE(window);
    EXPECT_TRUE(rightDisplay.contains(window->geometry))
        << window->geometry.x() << "," << window->geometry.y() << " " << window->geometry.width()
        << "x" << window->geometry.height();
    EXPECT_FALSE(isUndecorated(window->id));
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxOnTwoMonitors, ClosingTheWindowThroughTheWindowSystemShutsDownInOrder)
{
    start();
    const auto window
        = waitForWindow([](const QRect &geometry) { return geometry.width() == 3200; });
    ASSERT_TRUE(window);
    ASSERT_TRUE(sendCloseRequest(window->id));
    expectOrderlyShutdown(m_jukebox.waitForExit());
}

TEST_F(JukeboxOnOneMonitor, OpensOnTheOneDisplayAndClosesInOrder)
{
    start();
    const QRect display = QGuiApplication::primaryScreen()->geometry();
    const auto window
        = waitForWindow([&](const QRect &geometry) { return display.contains(geometry); });
    ASSERT_TRUE(window);
    EXPECT_TRUE(display.contains(window->geometry));
    EXPECT_TRUE(log().contains(QStringLiteral("[DISPLAYINFO]: 🖥️ Display (DISPLAY1")));
    EXPECT_FALSE(log().contains(QStringLiteral("[DISPLAYINFO]: 🖥️ Display (DISPLAY2")));
    ASSERT_TRUE(sendCloseRequest(window->id));
    expectOrderlyShutdown(m_jukebox.waitForExit());
}

TEST_F(JukeboxOnTwoMonitors, TheHomePageShowsTheWallpaperOnTheLeftAndTheSecondAreaOnTheRight)
{
    start();
    waitForHomePage();
    QScreen *left = leftScreen();
    QScreen *right = rightScreen();
    const QImage primary = grabMonitor(left, QStringLiteral("home-two-monitors-left"));
    const QImage secondary = grabMonitor(right, QStringLiteral("home-two-monitors-right"));
    ASSERT_EQ(primary.size(), leftDisplay.size());
    ASSERT_EQ(secondary.size(), rightDisplay.size());
    EXPECT_FALSE(isFlat(primary));
    expectWallpaperCorners(primary, skinWallpaper());
    EXPECT_TRUE(
        log().contains(QStringLiteral("[HOME]: 🏠📺2\u20E3 Building Secondary Display:\tPosition: "
                                      "⬅️1920,⬆️0\tSize: ↔️1280 x ↕️1024")))
        << log().toStdString();
    // No wallpaper on the second monitor: the media display's area, empty while nothing
    // plays, is black.
    EXPECT_LE(colourDistance(secondary.pixelColor(640, 512), QColor(Qt::black)), 6);
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A 16:9 video played by radio mode fills the second monitor's width between black bars,
// and goes on moving there: each new picture is painted over the last.
TEST_F(JukeboxOnTwoMonitors, AVideoPlaysOnTheSecondMonitorBetweenBlackBars)
{
    const QString music = m_jukebox.path(QStringLiteral("music"));
    // Red on the left, blue on the right, a white square moving right at 10 pixels a second.
    ASSERT_TRUE(runFfmpeg({ "-f", "lavfi", "-i",
                              "color=c=red:size=320x180:rate=25:duration=30,"
                              "drawbox=x=160:y=0:w=160:h=180:color=blue:t=fill[back];"
                              "color=c=white:size=40x40:rate=25[square];"
                              "[back][square]overlay=x=t*10:y=20:shortest=1" },
        { "-c:v", "libx264", "-pix_fmt", "yuv420p" }, music + QStringLiteral("/clip.mp4")));
    // The title's notice would slide over the video and its lower bar, whenever a loaded
    // machine lets it come: this test looks at the video alone.
    start({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("NotificationsEnabled"), QStringLiteral("false") } });
    waitForHomePage();
    // On the 1280 x 1024 monitor the video is 1280 x 720, from 152 down; the square's band
    // is from 232 to 392.
    const auto isRed = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
    const auto isBlue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; };
    QScreen *right = rightScreen();
    QImage first;
    ASSERT_TRUE(waitUntil(
        [&] {
            first = grabMonitor(right, QStringLiteral("video-second-monitor"));
            return isRed(first.pixel(320, 700)) && isBlue(first.pixel(960, 700));
        },
        30000))
        << log().toStdString();
    runEventsFor(1500);
    const QImage later = grabMonitor(right, QStringLiteral("video-second-monitor-later"));
    for (const QImage &shot : { first, later }) {
        int lit = 0;
        QRect litArea; // where the lit pixels are, to say what covers the bars
        for (int y = 0; y < shot.height(); y += 3) {
            if (y >= 152 && y < 872) {
                continue;
            }
            for (int x = 0; x < shot.width(); x += 3) {
                if (colourDistance(shot.pixelColor(x, y), Qt::black) > 24) {
                    ++lit;
                    litArea |= QRect(x, y, 1, 1);
                }
            }
        }
        EXPECT_EQ(lit, 0) << "the bars are black; lit from " << litArea.x() << "," << litArea.y()
                          << " to " << litArea.right() << "," << litArea.bottom() << ", e.g. #"
                          << std::hex << shot.pixel(litArea.center()) << std::dec;
        EXPECT_TRUE(isRed(shot.pixel(4, 156)) && isRed(shot.pixel(4, 867)));
        EXPECT_TRUE(isBlue(shot.pixel(1275, 156)) && isBlue(shot.pixel(1275, 867)));
    }
    int moved = 0;
    for (int y = 232; y < 392; y += 4) {
        for (int x = 0; x < 1280; x += 4) {
            moved += colourDistance(first.pixelColor(x, y), later.pixelColor(x, y)) > 100;
        }
    }
    EXPECT_GT(moved, 100) << "the square moved on";
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxOnOneMonitor, TheHomePageShowsTheWallpaper)
{
    start({ { QStringLiteral("StartFullscreen"), QStringLiteral("true") } });
    waitForHomePage();
    const QImage shot
        = grabMonitor(QGuiApplication::primaryScreen(), QStringLiteral("home-one-monitor"));
    EXPECT_FALSE(isFlat(shot));
    expectWallpaperCorners(shot, skinWallpaper());
    expectOrderlyShutdown(m_jukebox.terminate());
}

// The savers drawn on the real window: the stars by their painter, the rain written straight
// into the window's pixels.
class JukeboxSaverOnTwoMonitors : public JukeboxOnTwoMonitors,
                                  public ::testing::WithParamInterface<const char *>
{
};

TEST_P(JukeboxSaverOnTwoMonitors, StartsAfterTheIdleTimeShowsOnThePrimaryAndABoundKeyEndsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    const QString saverName = QLatin1String(GetParam());
    // A library to play (the saver is allowed once one is loaded), with a folder cover.
    const QString music = m_jukebox.path(QStringLiteral("music"));
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(makeToneMp3(music + QStringLiteral("/%1.mp3").arg(n), 30,
            QStringLiteral("Song %1").arg(n), QStringLiteral("Saver Band"),
            QStringLiteral("Saver Album"), 300 + 100 * n));
    }
    QImage cover(400, 400, QImage::Format_RGB32);
    cover.fill(QColor(0xE0, 0x40, 0x40));
    ASSERT_TRUE(cover.save(music + QStringLiteral("/cover.jpg")));
    // ScreenSaverTimeout 0.05 minutes: three seconds without input.
    start({ { QStringLiteral("SongPath"), music }, { QStringLiteral("ScreenSaver"), saverName },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") } });
    waitForHomePage();
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 30000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(
        QStringLiteral("[SCREENSAVE]: 🌙 Preparing Screen saver:\t\"%1\".").arg(saverName)))
        << log().toStdString();

    QScreen *left = leftScreen();
    QScreen *right = rightScreen();
    // Black with coloured shapes over the whole primary monitor, the red cover in
    // the middle once it has faded in (the song text may pass over part of it); the second monitor
    // keeps the page.
    struct SaverLook
    {
        int black = 0;
        int coloured = 0;
        int samples = 0;
        int redCentre = 0;
        bool shown() const { return black > samples / 3 && coloured > 50 && redCentre >= 13; }
    };
    const auto lookOf = [](const QImage &image) {
        SaverLook look;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                const QColor c = image.pixelColor(x, y);
                look.black += c.red() + c.green() + c.blue() < 24;
                look.coloured += c.saturation() > 80 && c.value() > 80;
                ++look.samples;
            }
        }
        for (int dy = -40; dy <= 40; dy += 20) {
            for (int dx = -40; dx <= 40; dx += 20) {
                const QColor c = image.pixelColor(960 + dx, 540 + dy);
                look.redCentre += c.red() > 60 && c.green() < 60; // the cover at its rest opacity
            }
        }
        return look;
    };
    QImage saver;
    SaverLook look;
    waitUntil(
        [&] {
            saver = grabMonitor(left, QStringLiteral("saver-%1-left").arg(saverName));
            look = lookOf(saver);
            return look.shown();
        },
        30000);
    EXPECT_GT(look.black, look.samples / 3);
    EXPECT_GT(look.coloured, 50);
    EXPECT_GE(look.redCentre, 13) << "of 25 points around the centre";
    // The run started after its first frame, though the saver covers the host.
    EXPECT_TRUE(log().contains(QStringLiteral("[SCREENSAVE]: 🌙 Starting Screen saver.")));
    const QImage secondary = grabMonitor(right, QStringLiteral("saver-%1-right").arg(saverName));
    EXPECT_LE(colourDistance(secondary.pixelColor(640, 512), QColor(Qt::black)), 6);

    // A bound key (Left, the cursor move) ends the run; the home page is back.
    typeKeys({ QStringLiteral("Left") });
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 5000))
        << log().toStdString();
    runEventsFor(300);
    // Within the next idle time: the home page, not the saver.
    const QImage after = grabMonitor(left, QStringLiteral("saver-%1-dismissed").arg(saverName));
    expectWallpaperCorners(after, skinWallpaper());
    EXPECT_TRUE(log().contains(QStringLiteral("BUTTON_ACTION: BTN_GUI_LEFT")));
    EXPECT_TRUE(log().contains(QStringLiteral("[Screensaver]: 🌙🔶 Deactivated.")));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Stars on the host's black; the others paint their own black and write their pixels into the
// window themselves (pipes from a picture they keep).
INSTANTIATE_TEST_SUITE_P(Savers, JukeboxSaverOnTwoMonitors,
    ::testing::Values("stars", "rain", "warp", "lines", "pipes"),
    [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

namespace {

// The play count the media database of the program's folder holds for a file.
std::optional<qint64> playCountInDatabase(const QString &folder, const QString &file)
{
    const QStringList databases
        = QDir(folder + QStringLiteral("/data"))
              .entryList({ QStringLiteral("*.db") }, QDir::Files)
              .filter(QRegularExpression(QStringLiteral("^(?!.*_bk\\d+\\.db$)")));
    if (databases.size() != 1) {
        return std::nullopt;
    }
    SQLite::Database database((folder + QStringLiteral("/data/") + databases.first()).toStdString(),
        SQLite::OPEN_READONLY);
    SQLite::Statement query(database, "SELECT TrackPlayCount FROM Tracks WHERE Filename = ?");
    query.bind(1, file.toStdString());
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getInt64();
}

// Alpha, Beta and Gamma Song by Aardvark, Badger and Cat Band, of the given lengths in
// seconds, in the folder music of the program's folder; that folder.
QString makeThreeSongs(const JukeboxProcess &jukebox, const std::array<double, 3> &seconds)
{
    const QString music = jukebox.path(QStringLiteral("music"));
    const char *names[][3] = { { "a", "Alpha Song", "Aardvark Band" },
        { "b", "Beta Song", "Badger Band" }, { "c", "Gamma Song", "Cat Band" } };
    const char *albums[] = { "First Album", "Second Album", "Third Album" };
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(makeToneMp3(music + u'/' + QLatin1String(names[n][0]) + QStringLiteral(".mp3"),
            seconds[size_t(n)], QLatin1String(names[n][1]), QLatin1String(names[n][2]),
            QLatin1String(albums[n]), 440 + 110 * n));
    }
    return music;
}

// Waits until the program's log says a title plays: on the track player, or in the audio
// controller when the visualizer is on.
bool waitUntilATitlePlays(const JukeboxProcess &jukebox, int timeoutMs)
{
    return waitUntil(
        [&] {
            const QString now = jukebox.log();
            return now.contains(QStringLiteral("VIDEOPLAY:\tPlayer is playing."))
                || now.contains(QStringLiteral(" Play: Handle is valid. Playing."));
        },
        timeoutMs);
}

} // namespace

TEST_F(JukeboxOnTwoMonitors, ACoinAndASelectionCodeTypedOnTheKeyboardPlayTheTitle)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    const QString music = makeThreeSongs(m_jukebox, { 20, 20, 20 });
    ASSERT_FALSE(HasFailure()) << "the songs were not made";
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RequireCredits"), QStringLiteral("true") },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ShowKeys"), QStringLiteral("true") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });

    // A code without a credit: refused.
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("BUTTON_ACTION: BTN_1"), 5000))
        << log().toStdString();
    runEventsFor(300);
    EXPECT_FALSE(log().contains(QStringLiteral("[PLAYQUEUED]:🚦\t Loading:")));

    // The first coin key, then A1: the first title of the first page.
    typeKeys({ QStringLiteral("F1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Adding credit. Credits now:\t1"), 5000))
        << log().toStdString();
    const QString chosen = music + QStringLiteral("/a.mp3");
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[PLAYQUEUED]:🚦\t Loading: \"") + chosen + u'"', 10000))
        << log().toStdString();
    const QString text = log();
    // The keys were named by their key codes and ran their bindings.
    EXPECT_TRUE(text.contains(QStringLiteral("[KEYHANDLER]: ⌨️ Key \"KEY_F1\" (\"F1\")")));
    EXPECT_TRUE(text.contains(QStringLiteral("[KEYHANDLER]: ⌨️ Key \"KEY_A\" (\"a\")")));
    EXPECT_TRUE(text.contains(QStringLiteral("BUTTON_ACTION: BTN_COIN1")));
    EXPECT_TRUE(text.contains(QStringLiteral("\tSelection being added to queue: \"A1\"")));
    EXPECT_TRUE(waitUntilATitlePlays(m_jukebox, 5000)) << log().toStdString();
    runEventsFor(1500); // the title's notice and the displays settle

    QScreen *left = leftScreen();
    const QImage shot = grabMonitor(left, QStringLiteral("selection-a1"));
    EXPECT_FALSE(isFlat(shot));
    // The recent-key overlay (ShowKeys) in the top-left corner: its dark box.
    EXPECT_LT(qGray(shot.pixel(24, 24)), 90);

    // Escape asks before the jukebox ends.
    typeKeys({ QStringLiteral("Escape") });
    EXPECT_TRUE(m_jukebox.waitForLog(QStringLiteral("BUTTON_ACTION: BTN_EXIT_CONFIRM"), 5000));
    EXPECT_TRUE(waitForExitQuestion(QStringLiteral("exit-question")));

    expectOrderlyShutdown(m_jukebox.terminate());
    // The database counts the play.
    EXPECT_EQ(playCountInDatabase(m_jukebox.folder(), chosen), 1);
}

namespace {

bool isReddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 140 && qBlue(pixel) < 140;
}

} // namespace

TEST_F(JukeboxOnTwoMonitors, ARightClickOpensTheOptionsMenuAndItsExitEndsTheJukeboxInOrder)
{
    // No music: the notice of the empty library would take the first click itself.
    startReady({ { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("NotificationsEnabled"), QStringLiteral("false") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });

    // With two monitors the primary area is the left one, and the menu offers Exit only.
    const QPointF at(600, 400);
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("600"),
        QStringLiteral("400") });
    xdotool({ QStringLiteral("click"), QStringLiteral("3") });
    QScreen *left = leftScreen();
    const OptionsMenuGeometry menu = optionsMenuGeometry(QSizeF(1920, 1080), at);
    // The card, light, inside the box; the marching dashes, red, along its top edge.
    const QPointF inCard = at + QPointF(menu.card.center().x(), menu.entry(1).center().y());
    QImage shot;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = grabMonitor(left, QStringLiteral("options-menu"));
            return qGray(shot.pixel(inCard.toPoint())) > 200;
        },
        5000));
    int dashes = 0;
    for (int x = int(at.x()) + 20; x < int(at.x() + menu.box.width()) - 20; ++x) {
        dashes += isReddish(shot.pixel(x, int(at.y()) + 1)) ? 1 : 0;
    }
    EXPECT_GT(dashes, 40);
    EXPECT_LT(dashes, int(menu.box.width()) - 60); // with gaps between them

    // Exit, then the question's Exit.
    const QPointF exitEntry = at + menu.entry(0).center();
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"),
        QString::number(int(exitEntry.x())), QString::number(int(exitEntry.y())) });
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_TRUE(waitForExitQuestion(QStringLiteral("options-menu-exit-question")));
    EXPECT_FALSE(log().contains(QStringLiteral("Shutdown complete.")));
    // The question's own Exit key, tapped.
    tapAt(exitQuestionGeometry(QSizeF(1920, 1080)).exit.center());
    expectOrderlyShutdown(m_jukebox.waitForExit());
}

namespace {

// Whether the skin's lamp at its design rectangle (the default skin's canvas is the
// primary monitor's size) shows its on picture rather than its off one; none while
// something else covers it.
std::optional<bool> lampLit(
    const QImage &shot, const QRect &lamp, const QImage &on, const QImage &off)
{
    const auto distance = [&](const QImage &picture) {
        const QImage scaled = picture.scaled(lamp.size()).convertToFormat(QImage::Format_RGB32);
        long long sum = 0;
        for (int y = 0; y < lamp.height(); ++y) {
            for (int x = 0; x < lamp.width(); ++x) {
                sum += colourDistance(
                    shot.pixelColor(lamp.topLeft() + QPoint(x, y)), scaled.pixelColor(x, y));
            }
        }
        return sum / (lamp.width() * lamp.height());
    };
    const long long toOn = distance(on);
    const long long toOff = distance(off);
    if (std::min(toOn, toOff) > 60) {
        return std::nullopt;
    }
    return toOn < toOff;
}

} // namespace

// The lamps of the shipped skin as the screen shows them: CREDIT after a coin and after
// the selection that spends the last credit, PAUSE after a pause and a resume.
TEST_F(JukeboxOnTwoMonitors, TheCreditAndPauseLampsFollowCoinsSelectionsAndAResume)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    const QString music = m_jukebox.path(QStringLiteral("music"));
    ASSERT_TRUE(makeToneMp3(music + QStringLiteral("/a.mp3"), 60, QStringLiteral("Alpha Song"),
        QStringLiteral("Aardvark Band"), QStringLiteral("First Album"), 440));
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RequireCredits"), QStringLiteral("true") },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    QScreen *left = leftScreen();
    const auto picture = [this](const QString &name) {
        return QImage(m_jukebox.path(QStringLiteral("skins/Default/images/lamps/") + name));
    };
    struct Lamp
    {
        QRect rect; // [Icon2] and [Icon13] of the default skin
        QImage on;
        QImage off;
    };
    const Lamp credit { QRect(1584, 680, 88, 52), picture(QStringLiteral("credits_on.png")),
        picture(QStringLiteral("credits_off.png")) };
    const Lamp pause { QRect(1480, 872, 88, 52), picture(QStringLiteral("pause_on.png")),
        picture(QStringLiteral("pause_off.png")) };
    ASSERT_FALSE(credit.on.isNull());
    ASSERT_FALSE(pause.on.isNull());
    const auto showsLit = [&](const Lamp &lamp, bool lit, const QString &shotName) {
        return waitUntil(
            [&] {
                return lampLit(grabMonitor(left, shotName), lamp.rect, lamp.on, lamp.off) == lit;
            },
            5000);
    };

    EXPECT_TRUE(showsLit(credit, false, QStringLiteral("lamps-no-credit")));
    typeKeys({ QStringLiteral("F1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Adding credit. Credits now:\t1"), 5000))
        << log().toStdString();
    EXPECT_TRUE(showsLit(credit, true, QStringLiteral("lamps-one-credit")));
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("\tSelection being added to queue: \"A1\""), 10000))
        << log().toStdString();
    EXPECT_TRUE(showsLit(credit, false, QStringLiteral("lamps-credit-spent")));

    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Play counted:"), 10000))
        << log().toStdString();
    typeKeys({ QStringLiteral("space") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Playback paused."), 5000))
        << log().toStdString();
    EXPECT_TRUE(showsLit(pause, true, QStringLiteral("lamps-paused")));
    const QString messageLine = QStringLiteral("[DISPLAY]: 📟 Display 1 line 5: \"");
    EXPECT_TRUE(m_jukebox.waitForLog(messageLine + QStringLiteral("Playback Paused.\""), 5000));
    typeKeys({ QStringLiteral("space") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Playback resumed."), 5000))
        << log().toStdString();
    EXPECT_TRUE(showsLit(pause, false, QStringLiteral("lamps-resumed")));
    // The message line of display 1 was written last with something else than the pause.
    const QString text = log();
    const qsizetype last = text.lastIndexOf(messageLine);
    ASSERT_GE(last, 0);
    EXPECT_FALSE(
        text.mid(last + messageLine.size()).startsWith(QStringLiteral("Playback Paused.")));
    expectOrderlyShutdown(m_jukebox.terminate());
}

namespace {

// A share of the picture's sampled pixels that are (nearly) black.
double blackShare(const QImage &image)
{
    int black = 0;
    int samples = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            const QColor c = image.pixelColor(x, y);
            black += c.red() + c.green() + c.blue() < 24;
            ++samples;
        }
    }
    return samples ? double(black) / samples : 0.0;
}

// The default skin as the program unpacked it beside itself.
std::optional<IniDocument> unpackedDefaultSkin(const JukeboxProcess &jukebox)
{
    QString error;
    return IniDocument::parse(
        readFileText(jukebox.path(QStringLiteral("skins/Default/Default.skn"))), &error);
}

int skinNumber(const IniDocument &skin, const QString &section, const QString &key)
{
    return skin.iniSection(section).iniLookup(key).value_or(QStringLiteral("0")).toInt();
}

// The symbols of the skin's codes: its letters up to HighLetter, its digits up to HighNumber.
QString selectorSymbols(const IniDocument &skin)
{
    const IniSection selection = skin.iniSection(QStringLiteral("Selection"));
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString digits = QStringLiteral("123456789");
    const QString highLetter
        = selection.iniLookup(QStringLiteral("HighLetter")).value_or(QStringLiteral("Z"));
    const QString highNumber
        = selection.iniLookup(QStringLiteral("HighNumber")).value_or(QStringLiteral("9"));
    return letters.left(letters.indexOf(highLetter.toUpper()) + 1)
        + digits.left(digits.indexOf(highNumber) + 1);
}

// Nine titles by nine artists, a page of the default skin full.
QString makeNineTitles(const JukeboxProcess &jukebox)
{
    const QString music = jukebox.path(QStringLiteral("music"));
    for (int n = 1; n <= 9; ++n) {
        if (!makeToneMp3(music + QStringLiteral("/%1.mp3").arg(n), 20,
                QStringLiteral("Harbour Song %1").arg(n),
                QStringLiteral("Band %1").arg(QChar(u'A' + n - 1)), QStringLiteral("Room Album"),
                300 + 40 * n)) {
            return QString();
        }
    }
    return music;
}

// The height of the first glyph (the one furthest left) of the ink the predicate picks in
// the area: for a text starting with a capital, the capital height.
int firstGlyphHeight(
    const QImage &shot, const QRect &area, const std::function<bool(const QColor &)> &ink)
{
    const auto inkAt = [&](int x, int y) { return ink(shot.pixelColor(x, y)); };
    const auto columnHasInk = [&](int x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (inkAt(x, y)) {
                return true;
            }
        }
        return false;
    };
    int left = area.left();
    while (left <= area.right() && !columnHasInk(left)) {
        ++left;
    }
    int right = left;
    while (right + 1 <= area.right() && columnHasInk(right + 1)) {
        ++right;
    }
    if (left > area.right()) {
        return 0;
    }
    int top = area.bottom() + 1;
    int bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = left; x <= right; ++x) {
            if (inkAt(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom - top + 1;
}

// What tesseract reads in a part of a picture, scaled up three times, as one line or as a
// block of lines, among the characters given (any when none are); nothing without tesseract.
enum class TextShape { line = 7, block = 6 };
std::optional<QString> readText(const QImage &shot, const QRect &area, const QString &name,
    TextShape shape, const QString &characters = QString())
{
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) {
        return std::nullopt;
    }
    const QString file = QDir::tempPath() + u'/' + name
        + QStringLiteral("-%1.png").arg(QCoreApplication::applicationPid());
    shot.copy(area)
        .scaled(area.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(file);
    QProcess tesseract;
    // One thread: its thread pool only waits on a busy machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tesseract.setProcessEnvironment(env);
    QStringList arguments { file, QStringLiteral("-"), QStringLiteral("--psm"),
        QString::number(int(shape)) };
    if (!characters.isEmpty()) {
        arguments << QStringLiteral("-c")
                  << QStringLiteral("tessedit_char_whitelist=") + characters;
    }
    tesseract.start(QStringLiteral("tesseract"), arguments);
    const bool finished = tesseract.waitForFinished(60000);
    QFile::remove(file);
    if (!finished) {
        tesseract.kill();
        tesseract.waitForFinished();
        return QStringLiteral("(tesseract did not finish)");
    }
    return QString::fromLocal8Bit(tesseract.readAllStandardOutput()).simplified();
}

// A box of the pixels that pass the test on a picture of the monitor, once it rests (slid
// in: the same place on two pictures) and is at least the size given; none when no such
// box came to rest within the time.
struct RestingBox
{
    QImage shot;
    QRect box;
};
std::optional<RestingBox> waitForRestingBox(QScreen *screen, const QString &name,
    const std::function<bool(const QColor &)> &inBox, QSize least, int timeoutMs)
{
    RestingBox found;
    QRect before;
    const bool rests = waitUntil(
        [&] {
            found.shot = grabMonitor(screen, name);
            before = std::exchange(found.box, QRect());
            for (int y = 0; y < found.shot.height(); y += 2) {
                for (int x = 0; x < found.shot.width(); x += 2) {
                    if (inBox(found.shot.pixelColor(x, y))) {
                        found.box |= QRect(x, y, 2, 2);
                    }
                }
            }
            return found.box.width() > least.width() && found.box.height() > least.height()
                && found.box == before;
        },
        timeoutMs);
    return rests ? std::optional<RestingBox>(found) : std::nullopt;
}

// Waits for the red box of an error notice that says every one of the words given to rest
// on the monitor and returns its text as read back from the screen. Notices queue, so one
// that says something else may come first: it is read and waited past. None when the text
// cannot be read here (no tesseract); the last text read (empty when no notice came to
// rest) when no such notice came within the time.
std::optional<QString> readErrorNotice(const JukeboxProcess &jukebox, QScreen *screen,
    const QString &name, const QStringList &says, int timeoutMs = 20000)
{
    const QColor errorRed(0xD3, 0x2F, 0x2F);
    QElapsedTimer waited;
    waited.start();
    QString last;
    for (int round = 0;; ++round) {
        const qint64 left = timeoutMs - waited.elapsed();
        const std::optional<RestingBox> notice = left <= 0
            ? std::nullopt
            : waitForRestingBox(
                screen, name, [&](const QColor &c) { return colourDistance(c, errorRed) < 30; },
                QSize(300, 60), int(left));
        if (!notice) {
            // What the notification queue did, and when, tells a notice never shown from one
            // shown and gone before the screen was looked at.
            QStringList queue;
            for (const QString &line : jukebox.log().split(u'\n')) {
                if (line.contains(QStringLiteral("[SnackbarQueue]"))) {
                    queue << line;
                }
            }
            EXPECT_FALSE(last.isEmpty())
                << "no error notice came to rest on " << name.toStdString() << " in "
                << waited.elapsed() << " ms; the notification queue's log:\n"
                << queue.join(u'\n').toStdString();
            return last;
        }
        const std::optional<QString> text = readText(notice->shot, notice->box,
            name + QStringLiteral("-notice-%1").arg(round), TextShape::block);
        if (!text) {
            return std::nullopt;
        }
        last = *text;
        if (std::all_of(says.begin(), says.end(),
                [&](const QString &word) { return last.contains(word); })) {
            return last;
        }
    }
}

} // namespace

// The database emptied beside its backup (a disk fault, a tool that truncated it): the start
// brings it back from the backup, with its play counts, and says so on the screen.
TEST_F(JukeboxOnTwoMonitors, ADatabaseEmptiedBesideItsBackupComesBackAndTheScreenSaysSo)
{
    const QString music = m_jukebox.path(QStringLiteral("music"));
    for (const char *name : { "a", "b" }) {
        ASSERT_TRUE(makeToneMp3(music + QStringLiteral("/%1.mp3").arg(QLatin1String(name)), 1.0,
            QStringLiteral("Song %1").arg(QLatin1String(name)), QStringLiteral("Band")));
    }
    start({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Play counted: \""), 30000))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
    const auto plays = [&] {
        return std::pair { playCountInDatabase(
                               m_jukebox.folder(), music + QStringLiteral("/a.mp3")),
            playCountInDatabase(m_jukebox.folder(), music + QStringLiteral("/b.mp3")) };
    };
    const auto before = plays();
    ASSERT_GT(before.first.value_or(0) + before.second.value_or(0), 0);

    writeFileBytes(m_jukebox.path(QStringLiteral("data/jukebox.db")), QByteArray());
    QFile::remove(m_jukebox.path(QStringLiteral("JBDEBUG.LOG")));
    // Nothing plays, so no title's notice takes the place of the one looked for.
    start({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    waitForHomePage();
    EXPECT_TRUE(log().contains(QStringLiteral("is empty; it was restored from the backup")))
        << log().toStdString();
    // In the second display's area, where the jukebox's own notices go.
    const std::optional<QString> text
        = readErrorNotice(m_jukebox, rightScreen(), QStringLiteral("database-restored"),
            { QStringLiteral("database was restored"), QStringLiteral("backup") });
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("database was restored"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("backup"))) << text->toStdString();
    }
    expectOrderlyShutdown(m_jukebox.terminate());
    EXPECT_EQ(plays(), before);
}

namespace {

// The file made read-only where it lies, as on a disk or share mounted read-only, for as
// long as it lives; permissions alone do not bind root. Unmounted when it goes.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &file)
        : m_file(QFile::encodeName(file))
    {
        if (::mount(m_file.constData(), m_file.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_whyNot = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, m_file.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
            != 0) {
            m_whyNot = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~ReadOnlyFile()
    {
        if (m_mounted) {
            ::umount2(m_file.constData(), MNT_DETACH);
        }
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool readOnly() const { return m_mounted && m_whyNot.isEmpty(); }
    const QString &whyNot() const { return m_whyNot; }

private:
    QByteArray m_file;
    QString m_whyNot;
    bool m_mounted = false;
};

} // namespace

// A database another program holds locked at the start: the screen says so while the
// jukebox tries again, and the titles come once the lock is gone. Another program's database
// is refused with its reason on screen. A database that may not be written plays, and the
// screen says that its play counts are not kept.
TEST_F(JukeboxOnTwoMonitors, ADatabaseThatCannotBeUsedAsItIsSaysWhyOnScreen)
{
    const QString music = m_jukebox.path(QStringLiteral("music"));
    ASSERT_TRUE(makeToneMp3(
        music + QStringLiteral("/a.mp3"), 1.0, QStringLiteral("Song a"), QStringLiteral("Band")));
    // Nothing plays, so no title's notice takes the place of the one looked for.
    const QList<std::pair<QString, QString>> settings { { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } };
    start(settings);
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Jukebox ready."), 30000))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
    const QString live = m_jukebox.path(QStringLiteral("data/jukebox.db"));

    {
        SQLite::Database other(live.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        QFile::remove(m_jukebox.path(QStringLiteral("JBDEBUG.LOG")));
        start(settings);
        waitForHomePage();
        const std::optional<QString> text
            = readErrorNotice(m_jukebox, rightScreen(), QStringLiteral("database-locked"),
                { QStringLiteral("locked"), QStringLiteral("Another program") });
        if (text) {
            EXPECT_TRUE(text->contains(QStringLiteral("locked"))) << text->toStdString();
            EXPECT_TRUE(text->contains(QStringLiteral("Another program"))) << text->toStdString();
        }
        EXPECT_FALSE(log().contains(QStringLiteral("Jukebox ready.")));
        other.exec("ROLLBACK");
    }
    EXPECT_TRUE(m_jukebox.waitForLog(QStringLiteral("Jukebox ready."), 60000))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("The media database cannot be opened")));
    expectOrderlyShutdown(m_jukebox.terminate());

    // Another program's database in its place: refused, and the screen says why.
    const QString kept = live + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(live, kept));
    SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE Photos (Id INTEGER, Taken TEXT); PRAGMA user_version = 3;");
    QFile::remove(m_jukebox.path(QStringLiteral("JBDEBUG.LOG")));
    start(settings);
    waitForHomePage();
    const std::optional<QString> refused
        = readErrorNotice(m_jukebox, rightScreen(), QStringLiteral("database-foreign"),
            { QStringLiteral("cannot be used"), QStringLiteral("not this jukebox") });
    if (refused) {
        EXPECT_TRUE(refused->contains(QStringLiteral("cannot be used"))) << refused->toStdString();
        EXPECT_TRUE(refused->contains(QStringLiteral("not this jukebox")))
            << refused->toStdString();
    }
    expectOrderlyShutdown(m_jukebox.terminate());
    ASSERT_TRUE(QFile::remove(live));
    ASSERT_TRUE(QFile::rename(kept, live));

    const ReadOnlyFile readOnly(live);
    if (!readOnly.readOnly()) {
        GTEST_SKIP() << "a read-only mount was refused: " << readOnly.whyNot().toStdString();
    }
    QFile::remove(m_jukebox.path(QStringLiteral("JBDEBUG.LOG")));
    start(settings);
    waitForHomePage();
    const std::optional<QString> text
        = readErrorNotice(m_jukebox, rightScreen(), QStringLiteral("database-read-only"),
            { QStringLiteral("read-only"), QStringLiteral("not kept") });
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("read-only"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("not kept"))) << text->toStdString();
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Jukebox ready."))) << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

// The music folder moved away for 20 s (a share lost, a disk unplugged) while two paid
// selections wait: the next one waits for it, and the screen says why; once the folder is
// back, both play, in the order they were chosen, and nothing was skipped.
TEST_F(JukeboxOnTwoMonitors, PaidSelectionsWaitForTheirMusicFolderAndPlayInOrderWhenItIsBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    const QString music = makeThreeSongs(m_jukebox, { 6, 3, 3 });
    ASSERT_FALSE(HasFailure()) << "the songs were not made";
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RequireCredits"), QStringLiteral("true") },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    typeKeys({ QStringLiteral("F1"), QStringLiteral("F1"), QStringLiteral("F1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Adding credit. Credits now:\t3"), 5000))
        << log().toStdString();
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntilATitlePlays(m_jukebox, 10000)) << log().toStdString();
    typeKeys(
        { QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("3") });
    const QString queued = QStringLiteral("[ADDTRACK]:🚥\tAdding track to queue:\t\"");
    ASSERT_TRUE(waitUntil([&] { return log().count(queued) == 3; }, 5000)) << log().toStdString();

    const QString away = music + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(music, away));
    QElapsedTimer gone;
    gone.start();
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("\" is missing; \""), 20000))
        << log().toStdString();
    const std::optional<QString> text = readErrorNotice(m_jukebox, leftScreen(),
        QStringLiteral("music-folder-missing"), { QStringLiteral("Music folder not found") });
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("Music folder not found")))
            << text->toStdString();
    }
    runEventsFor(int(std::max<qint64>(0, 20000 - gone.elapsed())));
    const QString counted = QStringLiteral("[PLAYQUEUED]:🚦\t Play counted: \"");
    EXPECT_EQ(log().count(counted), 1);
    ASSERT_TRUE(QDir().rename(away, music));
    ASSERT_TRUE(waitUntil([&] { return log().count(counted) == 3; }, 30000)) << log().toStdString();
    const QString text2 = log();
    EXPECT_TRUE(text2.contains(QStringLiteral("\" is back; the title that waited for it plays.")));
    EXPECT_FALSE(text2.contains(QStringLiteral("File not found, skipped")));
    EXPECT_FALSE(text2.contains(QStringLiteral("tracks in a row could not be played")));
    // Played in the order chosen.
    const auto inOrder = [&](const QString &prefix) {
        QStringList found;
        for (qsizetype at = text2.indexOf(prefix); at >= 0; at = text2.indexOf(prefix, at + 1)) {
            const qsizetype from = at + prefix.size();
            found << text2.mid(from, text2.indexOf(u'"', from) - from);
        }
        return found;
    };
    const QStringList files = inOrder(counted);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.first(), music + QStringLiteral("/a.mp3"));
    QStringList titles;
    for (const QString &file : files) {
        titles << (file.endsWith(QStringLiteral("b.mp3")) ? QStringLiteral("Beta Song")
                : file.endsWith(QStringLiteral("c.mp3"))  ? QStringLiteral("Gamma Song")
                                                          : QStringLiteral("Alpha Song"));
    }
    EXPECT_EQ(titles, inOrder(queued));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Coins past the largest count an int holds leave the credits at their bound, never
// negative, and a selection still takes its one credit.
TEST_F(JukeboxOnTwoMonitors, CoinsPastTheBoundLeaveTheCreditsAtTheBound)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    const QString music = m_jukebox.path(QStringLiteral("music"));
    ASSERT_TRUE(makeToneMp3(music + QStringLiteral("/a.mp3"), 5, QStringLiteral("Alpha Song")));
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RequireCredits"), QStringLiteral("true") },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("Coin4Credit"), QStringLiteral("2147483647") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    typeKeys({ QStringLiteral("F4"), QStringLiteral("F4"), QStringLiteral("F4") });
    const QString atBound = QStringLiteral("Adding credit. Credits now:\t2147483646");
    EXPECT_TRUE(waitUntil([&] { return log().count(atBound) == 3; }, 5000)) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("Credits now:\t-")));
    EXPECT_TRUE(
        log().contains(QStringLiteral("Update credit display:\t new value:\t\"2147483646\"")));
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    EXPECT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("ValidateSelection:\tCredits updated. Remaining: 2147483645"), 5000))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Where the default skin's first title card is on screen: the middle of its title line
// (the strip's upper half, slot A1) on the primary monitor, from the skin file the program unpacked
// and its wallpaper's size (the skin scale of a full monitor).
class JukeboxPointer : public JukeboxOnTwoMonitors
{
protected:
    void SetUp() override
    {
        JukeboxOnTwoMonitors::SetUp();
        if (!IsSkipped() && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "needs xdotool for real pointer input (scripts/install-deps.sh)";
        }
    }
    // Three titles by artists A, B and C, the given seconds long each.
    QString makeLibrary(double seconds)
    {
        const QString music = m_jukebox.path(QStringLiteral("music"));
        const char *artists[] = { "Aardvark Band", "Badger Band", "Cat Band" };
        for (int n = 0; n < 3; ++n) {
            EXPECT_TRUE(makeToneMp3(music + QStringLiteral("/%1.mp3").arg(QChar(u'a' + n)), seconds,
                QStringLiteral("Song %1").arg(n + 1), QString::fromLatin1(artists[n]),
                QStringLiteral("Album"), 300 + 100 * n));
        }
        return music;
    }
    QPoint firstTitle() const { return titleOfSlot(0); }
    // The title line of a slot (the default skin fills its columns from the top down).
    QPoint titleOfSlot(int slot) const
    {
        const auto skin = unpackedDefaultSkin(m_jukebox);
        const QImage wallpaper = skinWallpaper();
        if (!skin || wallpaper.isNull()) {
            ADD_FAILURE() << "the default skin was not unpacked";
            return {};
        }
        const QSizeF scale(double(leftDisplay.width()) / wallpaper.width(),
            double(leftDisplay.height()) / wallpaper.height());
        const int rows = skinNumber(*skin, "StripGrid", "rows");
        const int w = skinNumber(*skin, "TitleStrips", "Width");
        const int h = skinNumber(*skin, "TitleStrips", "Height");
        const QPointF design(skinNumber(*skin, "StripGrid", "x")
                + (slot / rows) * (w + skinNumber(*skin, "StripGrid", "colspace")) + w / 2.0,
            skinNumber(*skin, "StripGrid", "y")
                + (slot % rows) * (h + skinNumber(*skin, "StripGrid", "rowspace")) + h / 4.0);
        return QPoint(qRound(design.x() * scale.width()), qRound(design.y() * scale.height()));
    }
    int count(const QString &text) const { return int(log().count(text)); }
    // A title typed in (keys leave the pointer alone) and its notice, which slides over the
    // window on the second monitor, from coming to going; what is checked while it is up.
    void typeATitleAndWaitOutItsNotice(
        const QString &shotName, const std::function<void()> &whileUp = {})
    {
        typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
        const auto noticeShows = [] { return !isFlat(rightScreen()->grabWindow(0).toImage()); };
        ASSERT_TRUE(waitUntil(noticeShows, 15000)) << log().toStdString();
        grabMonitor(rightScreen(), shotName);
        if (whileUp) {
            whileUp();
        }
        ASSERT_TRUE(waitUntil([&] { return !noticeShows(); }, 30000)) << "the notice never went";
    }
    static bool pointerShown() { return screenPointerShown() == true; }
    static bool pointerHidden() { return screenPointerShown() == false; }
    // After a saver run: the home page fills the primary monitor again, wallpaper corner to
    // wallpaper corner (the saver's overlay would leave it black).
    void expectHomeScreenBack(const QString &shotName)
    {
        QImage after;
        EXPECT_TRUE(waitUntil(
            [&] {
                after = leftScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
                return blackShare(after) < 0.5;
            },
            5000));
        grabMonitor(leftScreen(), shotName);
        expectWallpaperCorners(after, skinWallpaper());
    }
};

TEST_F(JukeboxPointer, OnlyATapOnATitleQueuesItTheOtherGesturesDoOnlyTheirOwn)
{
    const QString music = makeLibrary(20);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });
    const QPoint title = firstTitle();
    const QPoint beside(4, 4); // the wallpaper's corner: nothing there to tap
    const QString queued = QStringLiteral("ValidateSelection:\tItem selected for queuing:");
    // The options menu holds the screen saver back while it is open.
    const QString menuOpened
        = QStringLiteral("[Screensaver]: 🌙⚙️ Settings changed: allowed=false");
    const QString menuClosed
        = QStringLiteral("[Screensaver]: 🌙⚙️ Settings changed: allowed=true");
    const auto closeMenu = [&] {
        const int closed = count(menuClosed);
        moveTo(beside);
        xdotool({ QStringLiteral("click"), QStringLiteral("1") });
        ASSERT_TRUE(waitUntil([&] { return count(menuClosed) > closed; }, 5000))
            << log().toStdString();
    };

    // Held down: the menu opens while the button is down; letting go queues nothing.
    moveTo(title);
    xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil([&] { return count(menuOpened) == 1; }, 5000)) << log().toStdString();
    xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
    grabMonitor(leftScreen(), QStringLiteral("title-long-press"));
    closeMenu();
    // A right click: the menu again.
    moveTo(title);
    xdotool({ QStringLiteral("click"), QStringLiteral("3") });
    ASSERT_TRUE(waitUntil([&] { return count(menuOpened) == 2; }, 5000)) << log().toStdString();
    closeMenu();
    // A double click: the media zoom, which two monitors do not have.
    moveTo(title);
    xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") });
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("\tMini-display mode is disabled, Zoom ignored."), 5000))
        << log().toStdString();
    // A quick swipe to the right inside the title: the previous page (there is none). A
    // swipe is a fling: one that a loaded machine slowed down to a drag that stopped before
    // the button came up is none, and the player swipes again, as a person would.
    const QString swiped = QStringLiteral("[HOME]: 🏠🫳 Swipe Right");
    for (int attempt = 0; attempt < 5 && count(swiped) == 0; ++attempt) {
        moveTo(title - QPoint(150, 0));
        QStringList swipe { QStringLiteral("mousedown"), QStringLiteral("1") };
        for (int step = 0; step < 5; ++step) {
            swipe << QStringLiteral("mousemove_relative") << QStringLiteral("--sync")
                  << QStringLiteral("60") << QStringLiteral("0");
        }
        swipe << QStringLiteral("mouseup") << QStringLiteral("1");
        xdotool(swipe);
        m_jukebox.waitForLog(swiped, 3000);
    }
    ASSERT_GT(count(swiped), 0) << log().toStdString();
    EXPECT_EQ(count(queued), 0);

    // A tap queues the title (and plays it: nothing else is queued).
    moveTo(title);
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[PLAYQUEUED]:🚦\t Loading: \"") + music + QStringLiteral("/a.mp3\""), 10000))
        << log().toStdString();
    EXPECT_EQ(count(queued), 1) << log().toStdString();
    grabMonitor(leftScreen(), QStringLiteral("title-tapped"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxPointer, TheIdlePointerStaysHiddenWhileATracksNoticeComesAndGoes)
{
    ASSERT_TRUE(screenPointerShown().has_value()) << "the X server gives no cursor image (XFixes)";
    const QString music = makeLibrary(40);
    // No visualizer: the second monitor shows the page colour, and the notice on it alone.
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("EnableVisualisation"), QStringLiteral("false") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("true") },
        { QStringLiteral("HideMouseTimer"), QStringLiteral("1500") } });
    moveTo(QPoint(6, 6));
    moveTo(QPoint(8, 8));
    ASSERT_TRUE(waitUntil(pointerHidden, 10000)) << "the pointer never hid";

    typeATitleAndWaitOutItsNotice(QStringLiteral("track-notice"),
        [] { EXPECT_TRUE(pointerHidden()) << "the notice brought the pointer back"; });
    // After it has gone: still no pointer, though it never moved.
    EXPECT_TRUE(waitUntil(pointerHidden, 5000))
        << "the pointer came back with the notice and stayed";
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxPointer, ThePointerStaysHiddenOverTheMediaDisplayWhileANoticeComesAndGoes)
{
    ASSERT_TRUE(screenPointerShown().has_value()) << "the X server gives no cursor image (XFixes)";
    const QString music = makeLibrary(40);
    // No idle hiding: what hides the pointer here is the media display alone, which fills
    // the second monitor and draws nothing (no visualizer style), so the notice shows.
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("EnableVisualisation"), QStringLiteral("true") },
        { QStringLiteral("VisualiserMode"), QStringLiteral("none") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });
    const QPoint page(600, 400);
    const QPoint media = rightScreen()->geometry().center();
    moveTo(page);
    ASSERT_TRUE(waitUntil(pointerShown, 5000)) << "no pointer over the page";
    // The pointer parked on the second monitor, where the media display will be.
    moveTo(media);

    // The title's media display comes up under the pointer, and its notice over both.
    typeATitleAndWaitOutItsNotice(QStringLiteral("media-display-notice"));
    // Gone, under a pointer that never moved: the media display hides it.
    EXPECT_TRUE(waitUntil(pointerHidden, 5000))
        << "the notice left a pointer over the media display";
    // Over the page it shows, and over the media display it hides again.
    moveTo(page);
    EXPECT_TRUE(waitUntil(pointerShown, 5000));
    moveTo(media + QPoint(40, 40));
    EXPECT_TRUE(waitUntil(pointerHidden, 5000))
        << "no hidden pointer over the media display after a notice";
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxPointer, AMoveWhileANoticeIsUpEndsARunningSaver)
{
    const QString music = makeLibrary(6);
    // The radio starts a title, and with it a notice, every six seconds; three seconds
    // without input start the saver.
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("true") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("blank") },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") },
        { QStringLiteral("EnableVisualisation"), QStringLiteral("false") } });
    moveTo(QPoint(600, 400));
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 30000))
        << log().toStdString();
    const qsizetype saverReady
        = log().lastIndexOf(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."));
    // The next title's notice, on the second monitor beside the running saver.
    ASSERT_TRUE(waitUntil(
        [&] {
            return log().indexOf(
                       QStringLiteral("[SnackbarQueue]: 🍿 Effective bounds:"), saverReady)
                > 0;
        },
        30000))
        << log().toStdString();
    ASSERT_TRUE(waitUntil([] { return !isFlat(rightScreen()->grabWindow(0).toImage()); }, 10000));
    EXPECT_GT(blackShare(leftScreen()->grabWindow(0).toImage()), 0.9) << "the saver runs";
    EXPECT_FALSE(log().contains(QStringLiteral("deactivating")));

    // The notice takes the input of its own monitor only: the move reaches the saver.
    const QString stopped
        = QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver.");
    const int stops = count(stopped);
    moveTo(QPoint(700, 450));
    // The run ends through the host, with its lines.
    ASSERT_TRUE(waitUntil([&] { return count(stopped) > stops; }, 5000)) << log().toStdString();
    EXPECT_TRUE(log().indexOf(QStringLiteral("[Screensaver]: 🌙🔶 Deactivated."), saverReady) > 0);
    // The jukebox screen is back at once, not an empty screen under the saver's overlay.
    expectHomeScreenBack(QStringLiteral("saver-ended-under-notice"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxPointer, AMoveOnTheSecondMonitorEndsARunningSaverFully)
{
    const QString music = makeLibrary(20);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("blank") },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") } });
    moveTo(QPoint(600, 400));
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 30000))
        << log().toStdString();
    ASSERT_TRUE(
        waitUntil([] { return blackShare(leftScreen()->grabWindow(0).toImage()) > 0.9; }, 5000))
        << "the saver never covered the primary monitor";

    // The saver covers the primary monitor only: the move is on the second one. A move that
    // reached a busy jukebox late can end a run through the saver itself, and a move made
    // between two runs finds none to end; the move is then made again while the next run
    // is under way (the idle time is 3 s).
    const QString stopped
        = QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver.");
    const auto runUnderWay = [&] {
        return count(QStringLiteral("🌙 Starting Screen saver."))
            > count(QStringLiteral("SCREENSAVETIMER: Stop Screensaver."))
            && blackShare(leftScreen()->grabWindow(0).toImage()) > 0.9;
    };
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        ASSERT_TRUE(waitUntil(runUnderWay, 15000)) << log().toStdString();
        const int before = count(stopped);
        moveTo(rightScreen()->geometry().center() + QPoint(40 * attempt, 40 * attempt));
        ended = waitUntil([&] { return count(stopped) > before; }, 5000);
    }
    ASSERT_TRUE(ended) << log().toStdString();
    // The jukebox screen is back on the primary monitor, not an empty overlay.
    expectHomeScreenBack(QStringLiteral("saver-ended-from-second-monitor"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// The screenshot key takes its picture and leaves the saver running, with the picture's
// notice over it; the next move (on the notice) ends the run through the saver's host, with
// the host's lines, and the jukebox screen is back.
TEST_F(JukeboxPointer, AfterAScreenshotDuringASaverTheNextMoveEndsTheRunThroughTheHost)
{
    const QString music = makeLibrary(20);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("stars") },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") } });
    moveTo(QPoint(600, 400));
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 30000))
        << log().toStdString();
    ASSERT_TRUE(
        waitUntil([] { return blackShare(leftScreen()->grabWindow(0).toImage()) > 0.8; }, 5000))
        << "the saver never covered the primary monitor";
    const qsizetype ready = log().lastIndexOf(QStringLiteral("Screen saver is ready."));

    typeKeys({ QStringLiteral("Print") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("[SCREENSHOT]: 📸 Saving to \""), 10000))
        << log().toStdString();
    // Its notice comes over the saver, and the saver stays.
    ASSERT_TRUE(waitUntil(
        [&] {
            return log().indexOf(QStringLiteral("[SnackbarQueue]: 🍿 Effective bounds:"), ready)
                > 0;
        },
        10000))
        << log().toStdString();
    runEventsFor(500);
    grabMonitor(leftScreen(), QStringLiteral("saver-after-screenshot"));
    EXPECT_GT(blackShare(leftScreen()->grabWindow(0).toImage()), 0.5) << "the saver went";
    EXPECT_FALSE(log().contains(QStringLiteral("SCREENSAVETIMER: Stop Screensaver.")));

    moveTo(QPoint(900, 500));
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 5000))
        << log().toStdString();
    const qsizetype stopped = log().lastIndexOf(QStringLiteral("Stop Screensaver."));
    EXPECT_GT(log().indexOf(QStringLiteral("[Screensaver]: 🌙🔶 Deactivated."), stopped), 0);
    expectHomeScreenBack(QStringLiteral("saver-ended-after-screenshot"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// ScreenSaverCancelTimeout ends the showing on its own: the jukebox screen comes back without
// any input, and saving stays off. The run ends with the next move, through the host, with
// its lines; no new saver follows.
TEST_F(JukeboxPointer, AfterTheAutoCancelTheNextMoveEndsTheRunThroughTheHost)
{
    const QString music = makeLibrary(20);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("stars") },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") },
        { QStringLiteral("ScreenSaverCancelTimeout"), QStringLiteral("1") } });
    moveTo(QPoint(600, 400));
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 30000))
        << log().toStdString();
    ASSERT_TRUE(
        waitUntil([] { return blackShare(leftScreen()->grabWindow(0).toImage()) > 0.8; }, 5000));
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[Screensaver]: 🌙 Auto-cancel timer elapsed, deactivating."), 90000))
        << log().toStdString();
    // The screen is back with nobody at the jukebox.
    expectHomeScreenBack(QStringLiteral("saver-auto-cancelled"));
    EXPECT_FALSE(log().contains(QStringLiteral("SCREENSAVETIMER: Stop Screensaver.")));

    const qsizetype cancelled = log().lastIndexOf(QStringLiteral("Auto-cancel timer elapsed"));
    moveTo(QPoint(900, 500));
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 5000))
        << log().toStdString();
    const QString after = log().mid(cancelled);
    const qsizetype stop = after.indexOf(QStringLiteral("Stop Screensaver."));
    const qsizetype deactivated = after.indexOf(QStringLiteral("[Screensaver]: 🌙🔶 Deactivated."));
    const qsizetype noRestart = after.indexOf(
        QStringLiteral("[Screensaver]: 🌙🚫 Deactivation complete — no restart (blocked)."));
    EXPECT_GT(deactivated, stop) << after.toStdString();
    EXPECT_GT(noRestart, deactivated) << after.toStdString();
    // Saving stays off: no new saver after another idle time.
    runEventsFor(5000);
    EXPECT_EQ(count(QStringLiteral("Screen saver is ready.")), 1);
    expectHomeScreenBack(QStringLiteral("saver-auto-cancelled-and-ended"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// The lines saver's settings button opens its panel as a page of the jukebox's window, its
// whole size, over the running saver: on both monitors, with no window of its own. Escape
// closes it, back to the saver, which the next move ends.
TEST_F(JukeboxPointer, TheLinesSettingsPanelIsAPageOfTheWholeWindowOverTheRunningSaver)
{
    const QString music = makeLibrary(20);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("lines") },
        { QStringLiteral("ShowSettingsButton"), QStringLiteral("true") },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") } });
    // The pointer rests where the saver's round settings button will be (56 px, 16 px from
    // the bottom-right corner of the primary area): a touch, or a click without moving.
    const QPoint button(leftDisplay.right() - 16 - 28, leftDisplay.bottom() - 16 - 28);
    moveTo(button);
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."), 30000))
        << log().toStdString();
    ASSERT_TRUE(
        waitUntil([] { return blackShare(leftScreen()->grabWindow(0).toImage()) > 0.8; }, 5000));
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    // The page covers the window from corner to corner, on both monitors, in one colour at
    // its edges: the saver's black shows nowhere.
    QImage left;
    QImage right;
    const auto covered = [&] {
        left = leftScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        right = rightScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QColor page = left.pixelColor(3, 3);
        return qGray(page.rgb()) > 24 && blackShare(left) < 0.05
            && colourDistance(left.pixelColor(3, leftDisplay.height() - 4), page) < 6
            && colourDistance(right.pixelColor(right.width() - 4, 3), page) < 6
            && colourDistance(right.pixelColor(right.width() - 4, right.height() - 4), page) < 6;
    };
    ASSERT_TRUE(waitUntil(covered, 5000)) << log().toStdString();
    grabMonitor(leftScreen(), QStringLiteral("lines-settings-page-left"));
    grabMonitor(rightScreen(), QStringLiteral("lines-settings-page-right"));
    EXPECT_FALSE(
        runTool(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") })
            .contains(QStringLiteral("Screensaver Settings")))
        << "the panel has a window of its own";
    EXPECT_FALSE(log().contains(QStringLiteral("SCREENSAVETIMER: Stop Screensaver.")));

    // Closed again: back to the saver, which the next move ends.
    typeKeys({ QStringLiteral("Escape") });
    EXPECT_TRUE(waitUntil(
        [&] {
            return blackShare(
                       grabMonitor(leftScreen(), QStringLiteral("lines-saver-after-settings")))
                > 0.5;
        },
        5000));
    EXPECT_FALSE(log().contains(QStringLiteral("SCREENSAVETIMER: Stop Screensaver.")));
    moveTo(QPoint(900, 500));
    EXPECT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 5000))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

TEST_F(JukeboxOnOneMonitor, APlainWindowShowsTheWholeSkinAndKeepsItInPlaceAcrossASkinChange)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    // No music: without notices, the empty library's would lie over the part compared.
    start({ { QStringLiteral("StartFullscreen"), QStringLiteral("false") },
        { QStringLiteral("NotificationsEnabled"), QStringLiteral("false") } });
    waitForHomePage();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage before = grabMonitor(screen, QStringLiteral("plain-window-before-skin-change"));
    // The skin above the title bar's height at the bottom of the window, wallpaper corner
    // to wallpaper corner: its bottom row of buttons is whole.
    const int skinBottom = before.height() - 56;
    expectWallpaperCorners(before.copy(0, 0, before.width(), skinBottom), skinWallpaper());
    // Below it the page's own black: no part of the skin reaches there.
    for (int x = 4; x < before.width(); x += 97) {
        EXPECT_LE(colourDistance(before.pixelColor(x, skinBottom + 20), QColor(Qt::black)), 6) << x;
    }

    // The skin button (F12) lays the same skin out again: every part stays where it was.
    typeKeys({ QStringLiteral("F12") });
    ASSERT_TRUE(waitUntil(
        [&] { return log().count(QStringLiteral("[SKIN]: ✅ Loaded Skin:")) == 2; }, 10000))
        << log().toStdString();
    // The lower part of the window, below the displays, whose texts change with a new load;
    // a lamp or two may switch with the messages the load raises again (one in a hundred
    // samples), a part that moved changes far more.
    const QRect lower(0, skinBottom / 2, before.width(), before.height() - skinBottom / 2);
    int samples = 0;
    const auto differing = [&](const QImage &shot) {
        int count = 0;
        samples = 0;
        for (int y = lower.top(); y < lower.bottom(); y += 6) {
            for (int x = 0; x < lower.width(); x += 6) {
                count += colourDistance(shot.pixelColor(x, y), before.pixelColor(x, y)) > 40;
                ++samples;
            }
        }
        return count;
    };
    QImage after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            return differing(after) * 100 < samples;
        },
        10000))
        << differing(after) << " of " << samples << " sampled pixels changed";
    grabMonitor(screen, QStringLiteral("plain-window-after-skin-change"));
    expectWallpaperCorners(after.copy(0, 0, after.width(), skinBottom), skinWallpaper());
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A key-bindings file of random bytes: the log says why it was refused, the shipped
// bindings work (the first coin key adds a credit), and a notice on the screen says why.
TEST_F(JukeboxOnTwoMonitors, ARefusedKeyBindingsFileLeavesTheKeysWorkingAndSaysWhy)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char(0x80 + (i * 7919) % 128); // never UTF-8 text
    }
    writeFileBytes(m_jukebox.path(QStringLiteral("controls.ini")), noise);
    start({ { QStringLiteral("RequireCredits"), QStringLiteral("true") },
        { QStringLiteral("SongPath"), oneTitleLibrary() },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    waitForHomePage();
    EXPECT_TRUE(log().contains(QStringLiteral("CONTROLS: 🎮 ❌ file:\t\"")
        + m_jukebox.path(QStringLiteral("controls.ini")) + QStringLiteral("\" invalid. (\"")
        + m_jukebox.path(QStringLiteral("controls.ini"))
        + QStringLiteral("\" is not UTF-8 text) The shipped key bindings are used.")))
        << log().toStdString();

    // The notice, in the second display's area where the jukebox's own notices go.
    QScreen *right = rightScreen();
    const std::optional<QString> text
        = readErrorNotice(m_jukebox, right, QStringLiteral("refused-key-bindings"),
            { QStringLiteral("Key bindings file not used"), QStringLiteral("not UTF-8 text") });
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("Key bindings file not used")))
            << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("not UTF-8 text"))) << text->toStdString();
    }

    // The first coin key of the shipped bindings.
    typeKeys({ QStringLiteral("F1") });
    EXPECT_TRUE(m_jukebox.waitForLog(QStringLiteral("Adding credit. Credits now:\t1"), 5000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("BUTTON_ACTION: BTN_COIN1")));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A first skin that cannot load, in a skins folder without the shipped skin: the shipped
// skin is put back and shown, and a notice on the primary monitor says what happened.
TEST_F(JukeboxOnTwoMonitors, AFirstSkinThatCannotLoadGivesWayToTheShippedOneWithANotice)
{
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char(0x80 + (i * 7919) % 128); // never UTF-8 text
    }
    writeFileBytes(m_jukebox.path(QStringLiteral("skins/Broken/Broken.skn")), noise);
    // Nothing playing, so that no notice of a title queues after the skin's either.
    start({ { QStringLiteral("Skin0"), QStringLiteral("Broken") },
        { QStringLiteral("SongPath"), oneTitleLibrary() },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    // The notice comes with the home page and stands for three seconds: it is looked for at
    // once, not after the page's entrance.
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("[MAINUI]: ⚓🟢 Ready.")))
        << m_jukebox.log().toStdString();
    EXPECT_TRUE(
        log().contains(QStringLiteral("[SKIN]: ✅ Loaded instead: the shipped skin \"Default\"")))
        << log().toStdString();

    QScreen *left = leftScreen();
    const std::optional<QString> text = readErrorNotice(m_jukebox, left,
        QStringLiteral("failing-first-skin"),
        { QStringLiteral("Skin 1 not loaded"), QStringLiteral("Shown instead: the shipped skin") });
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("Skin 1 not loaded"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Shown instead: the shipped skin")))
            << text->toStdString();
    }
    // The shipped skin's title strips, not an empty screen.
    EXPECT_TRUE(QFileInfo(m_jukebox.path(QStringLiteral("skins/Default/Default.skn"))).isFile());
    EXPECT_TRUE(log().contains(QStringLiteral("Finished processing \"")
        + m_jukebox.path(QStringLiteral("skins/Default/Default.skn"))))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Across a room: the titles, artists and codes of the home page at 1920 x 1080 are large,
// none covers another, and the codes read as what a player types.
TEST_F(JukeboxOnTwoMonitors, TheHomePageReadsFromAcrossTheRoom)
{
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("true") } });
    runEventsFor(1500); // the titles fill the page
    const QImage shot = grabMonitor(leftScreen(), QStringLiteral("home-room-primary"));
    grabMonitor(rightScreen(), QStringLiteral("home-room-secondary"));

    const auto skin = unpackedDefaultSkin(m_jukebox);
    ASSERT_TRUE(skin);
    const int w = skinNumber(*skin, "TitleStrips", "Width");
    const int h = skinNumber(*skin, "TitleStrips", "Height");
    // B1, the first strip of the second column (A1 has the focus and its gold).
    const QRect card(
        skinNumber(*skin, "StripGrid", "x") + w + skinNumber(*skin, "StripGrid", "colspace"),
        skinNumber(*skin, "StripGrid", "y"), w, h);
    const QRect code(card.left() + 10, card.top() + 12, int(w * 0.2) - 10, h / 2 - 22);
    const QRect title(code.right() + 1, card.top() + 6, card.right() - code.right() - 6, h / 2 - 8);
    const QRect artist(card.left() + 10, card.top() + h / 2 + 4, w - 20, h / 2 - 10);
    const int titleHeight = firstGlyphHeight(shot, title, [](const QColor &c) {
        return c.red() > 200 && c.green() > 200 && c.blue() > 170; // ivory
    });
    const int artistHeight = firstGlyphHeight(shot, artist, [](const QColor &c) {
        return c.red() > 200 && c.green() > 110 && c.green() < 215 && c.blue() < 100; // amber
    });
    const int codeHeight = firstGlyphHeight(shot, code, [](const QColor &c) {
        return c.value() > 40 && c.hsvSaturation() < 60; // a quarter of white on the black plate
    });
    std::cout << "Capital heights at 1920 x 1080: title " << titleHeight << " px, artist "
              << artistHeight << " px, code " << codeHeight << " px" << std::endl;
    // At least one and a half times what the page had before it was laid out for a room
    // (20, 17 and 14 px).
    EXPECT_GE(titleHeight, 30);
    EXPECT_GE(artistHeight, 26);
    EXPECT_GE(codeHeight, 21);
    EXPECT_LE(titleHeight, h / 2);
    // The code on its plate (inside the plate's edge), read among the symbols of the codes.
    const QRect plate(card.left() + 12, card.top() + 14, int(w * 0.17) - 8, h / 2 - 28);
    if (const auto read
        = readText(shot, plate, QStringLiteral("code"), TextShape::line, selectorSymbols(*skin))) {
        EXPECT_EQ(*read, QStringLiteral("B1"));
    }
    // A title may wrap to two lines.
    if (const auto read = readText(shot, title, QStringLiteral("title"), TextShape::block)) {
        EXPECT_EQ(*read, QStringLiteral("Harbour Song 4"));
    }
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Every button of the default skin, tapped as a player would, leaves the jukebox running;
// leaving is the owner's, and asks first.
TEST_F(JukeboxOnTwoMonitors, EveryButtonOfTheDefaultSkinLeavesItRunningAndLeavingAsksFirst)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real taps (scripts/install-deps.sh)";
    }
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });

    const auto skin = unpackedDefaultSkin(m_jukebox);
    ASSERT_TRUE(skin);
    int buttons = 0;
    for (int n = 1; n <= 49; ++n) {
        const QString section = QStringLiteral("Icon%1").arg(n);
        const IniSection icon = skin->iniSection(section);
        const QString action = icon.iniLookup(QStringLiteral("Action")).value_or(QString());
        if (!iniBool(icon.iniLookup(QStringLiteral("Clickable")))) {
            continue;
        }
        SCOPED_TRACE(action.toStdString());
        ++buttons;
        const QString ran = QStringLiteral("BUTTON_ACTION: ") + action;
        const qsizetype before = log().count(ran);
        const QPointF centre(
            skinNumber(*skin, section, "x") + skinNumber(*skin, section, "w") / 2.0,
            skinNumber(*skin, section, "y") + skinNumber(*skin, section, "h") / 2.0);
        const auto didRun = [&] { return log().count(ran) > before; };
        // While a notice is up anywhere in the window, a tap only closes it, and notices
        // come one after another: the skin's and the first title's at the start, then one
        // at every title. The player taps again once the notice has gone.
        for (int tap = 0; tap < 4 && !didRun(); ++tap) {
            tapAt(centre);
            waitUntil(didRun, 2500);
        }
        EXPECT_TRUE(waitUntil(didRun, 5000)) << log().toStdString();
        EXPECT_EQ(m_jukebox.process().state(), QProcess::Running);
    }
    EXPECT_GE(buttons, 8);
    grabMonitor(leftScreen(), QStringLiteral("every-button-tapped"));
    EXPECT_FALSE(log().contains(QStringLiteral("Shutdown complete.")));

    // The owner's way out, Escape, asks; Cancel keeps the jukebox running.
    typeKeys({ QStringLiteral("Escape") });
    ASSERT_TRUE(waitForExitQuestion(QStringLiteral("exit-question-before-cancel")));
    const ExitQuestionGeometry g = exitQuestionGeometry(QSizeF(1920, 1080));
    const auto questionGone = [&] {
        const QImage shot = grabMonitor(leftScreen(), QStringLiteral("exit-question-cancelled"));
        return neonPixels(shot, g.exit, [](const QColor &c) {
            return c.red() > 200 && c.red() - c.green() > 80 && c.red() - c.blue() > 80;
        }) < 20;
    };
    // A title's notice that comes up over the question takes a tap as well.
    for (int tap = 0; tap < 3 && !questionGone(); ++tap) {
        tapAt(g.cancel.center());
        waitUntil(questionGone, 2500);
    }
    EXPECT_TRUE(waitUntil(questionGone, 5000));
    runEventsFor(500);
    EXPECT_EQ(m_jukebox.process().state(), QProcess::Running);
    EXPECT_FALSE(log().contains(QStringLiteral("Shutdown complete.")));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// What a player touches and reads: codes typed fast, refusals on display 1, taps beside a
// notice on the other monitor, the keys that back out, a press that shows at once, and the
// selector display after a saver.
namespace {

// The titles the program queued, in the order it queued them.
QStringList queuedTitles(const QString &log)
{
    static const QRegularExpression line(
        QStringLiteral("\\[ADDTRACK\\]:🚥\\tAdding track to queue:\\t\"([^\"]*)\""));
    QStringList titles;
    auto matches = line.globalMatch(log);
    while (matches.hasNext()) {
        titles << matches.next().captured(1);
    }
    return titles;
}

// Display 1 and display 3 of the default skin on the primary monitor (the skin's canvas is
// the monitor's size).
const QRect display1Box(48, 30, 1000, 170);
const QRect display3Box(1080, 30, 360, 64);

// How far two pictures of one size differ: the mean of the channel differences.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            sum += colourDistance(a.pixelColor(x, y), b.pixelColor(x, y));
            ++samples;
        }
    }
    return samples ? sum / samples : 0.0;
}

} // namespace

class JukeboxTouch : public JukeboxPointer
{
protected:
    // The nine titles of the default skin's page, "Harbour Song n" in slot n - 1.
    void startWithNineTitles(QList<std::pair<QString, QString>> settings)
    {
        const QString music = makeNineTitles(m_jukebox);
        ASSERT_FALSE(music.isEmpty());
        settings.append({ QStringLiteral("SongPath"), music });
        settings.append({ QStringLiteral("RadioMode"), QStringLiteral("false") });
        settings.append({ QStringLiteral("ScreenSaver"), QStringLiteral("none") });
        startReady(settings);
    }
    // Types the codes with the given time between two keys and gives back the titles they
    // queued, once as many as expected have been (and a moment more for any surplus).
    QStringList typeCodes(const QStringList &codes, int delayMs, int expected)
    {
        const qsizetype before = queuedTitles(log()).size();
        QStringList keys;
        for (const QString &code : codes) {
            for (const QChar symbol : code) {
                keys << QString(symbol.toLower());
            }
        }
        EXPECT_TRUE(
            typeKeysInto(QStringLiteral("--class"), QStringLiteral("jukebox"), keys, delayMs));
        EXPECT_TRUE(
            waitUntil([&] { return queuedTitles(log()).size() >= before + expected; }, 20000))
            << log().toStdString();
        runEventsFor(1000);
        return queuedTitles(log()).mid(before);
    }
    static QStringList harbourSongs(const QList<int> &numbers)
    {
        QStringList titles;
        for (const int n : numbers) {
            titles << QStringLiteral("Harbour Song %1").arg(n);
        }
        return titles;
    }
    QImage display3() const { return leftScreen()->grabWindow(0).toImage().copy(display3Box); }
};

// A table of codes typed fast: 150, 30 and 5 ms between keys, each code is the code queued,
// and the selector display shows no code left behind.
TEST_F(JukeboxTouch, CodesTypedFastQueueExactlyTheCodesTyped)
{
    startWithNineTitles({ { QStringLiteral("AllowDuplicatesInQueue"), QStringLiteral("true") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("true") } });
    const QImage idleSelector = display3();
    const QStringList codes = { "A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3" };
    for (const int delay : { 150, 30, 5 }) {
        SCOPED_TRACE(delay);
        EXPECT_EQ(typeCodes(codes, delay, 9), harbourSongs({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
        // No "-3" left on display 3: it shows what it showed before the codes.
        EXPECT_TRUE(
            waitUntil([&] { return meanDifference(display3(), idleSelector) < 2.0; }, 3000));
    }
    grabMonitor(leftScreen(), QStringLiteral("codes-typed-fast"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// The first title waits four seconds before it plays: the codes typed meanwhile are
// the codes queued, none lost to the one being started.
TEST_F(JukeboxTouch, CodesTypedDuringTheSongDelayAreTheCodesQueued)
{
    ASSERT_TRUE(m_jukebox.unpackSkinsWith({ { QStringLiteral("Timers"),
        QStringLiteral("InterSongDelay"), QStringLiteral("4000") } }));
    startWithNineTitles({});
    // The start's own look for a title (which waits the song delay too) is over: the first
    // code starts the title, and waits the song delay for it.
    ASSERT_TRUE(
        m_jukebox.waitForLog(QStringLiteral("NextTrack:\t Queue position 0 is empty."), 15000))
        << log().toStdString();
    const QString loading = QStringLiteral("[PLAYQUEUED]:🚦\t Loading:");
    EXPECT_EQ(typeCodes({ "A1", "A2", "B1" }, 150, 3), harbourSongs({ 1, 2, 4 }));
    EXPECT_EQ(count(loading), 0) << "the song delay was over before the codes were typed";
    EXPECT_EQ(typeCodes({ "C3", "B2" }, 5, 2), harbourSongs({ 9, 5 }));
    EXPECT_TRUE(m_jukebox.waitForLog(loading, 15000)) << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Numeric codes, two digits of one set: 00 and 11 are codes like any other.
TEST_F(JukeboxTouch, NumericCodesWithTwoEqualDigitsAreTyped)
{
    // Digits 0 to 3 (slot = first x 4 + second), below HighNumber 3 the ones typed.
    ASSERT_TRUE(m_jukebox.unpackSkinsWith(
        { { QStringLiteral("Selection"), QStringLiteral("SelectionMethod"),
              QStringLiteral("numeric") },
            { QStringLiteral("Selection"), QStringLiteral("UseZero"), QStringLiteral("true") } }));
    startWithNineTitles({});
    EXPECT_EQ(typeCodes({ "00", "11", "20", "01" }, 150, 4), harbourSongs({ 1, 6, 9, 2 }));
    EXPECT_EQ(typeCodes({ "11", "00", "02" }, 5, 3), harbourSongs({ 6, 1, 3 }));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Every refusal is still on display 1 two seconds after it, while a title plays.
TEST_F(JukeboxTouch, EachRefusalStaysReadableOnDisplayOneWhileATitlePlays)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) {
        GTEST_SKIP() << "needs tesseract to read the screen back (scripts/install-deps.sh)";
    }
    const QString music = makeLibrary(90);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RequireCredits"), QStringLiteral("true") },
        { QStringLiteral("MaxQueueSize"), QStringLiteral("1") },
        // Three titles are fewer than the shipped look-back (10), which allows repeats.
        { QStringLiteral("MaxBackCheck"), QStringLiteral("2") },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    typeKeys({ QStringLiteral("F1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Adding credit. Credits now:\t1"), 5000));
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString now = log();
            return now.contains(QStringLiteral("VIDEOPLAY:\tPlayer is playing."))
                || now.contains(QStringLiteral(" Play: Handle is valid. Playing."));
        },
        15000))
        << log().toStdString();
    runEventsFor(1000);

    struct Refusal
    {
        const char *name;
        QStringList keys; // a coin first where the refusal needs one
        QString logged;
        QStringList words; // of the text, as the screen reads back
    };
    const QList<Refusal> refusals = {
        { "no credit", { "a", "2" }, "ValidateSelection:\tInsufficient credits.",
            { "Selections", "Remaining" } },
        { "a repeat", { "F1", "a", "1" }, "ValidateSelection:\tDuplicate track detected.",
            { "queued", "played" } },
        { "an empty slot", { "c", "3" }, "MSG_INVALID:\t ON.", { "Invalid", "Try" } },
        { "a full queue", { "a", "2", "F1", "a", "3" }, "ValidateSelection:\tQueue is at capacity.",
            { "queue", "full" } },
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const qsizetype before = log().count(refusal.logged);
        typeKeys(refusal.keys);
        ASSERT_TRUE(waitUntil([&] { return log().count(refusal.logged) > before; }, 10000))
            << log().toStdString();
        runEventsFor(2000);
        const QImage shot = grabMonitor(
            leftScreen(), QStringLiteral("refusal-") + QString::fromLatin1(refusal.name));
        const std::optional<QString> read
            = readText(shot, display1Box, QStringLiteral("refusal"), TextShape::block);
        ASSERT_TRUE(read.has_value());
        for (const QString &word : refusal.words) {
            EXPECT_TRUE(read->contains(word, Qt::CaseInsensitive))
                << word.toStdString() << " in: " << read->toStdString();
        }
    }
    expectOrderlyShutdown(m_jukebox.terminate());
}

// The title's notice stands on the second monitor: a tap on a title of the primary monitor
// queues it all the same, and the notice stays. A second screenshot gets its notice again.
TEST_F(JukeboxTouch, ATapOnThePrimaryMonitorQueuesWhileTheNoticeIsUpOnTheSecond)
{
    const QString music = makeLibrary(40);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("EnableVisualisation"), QStringLiteral("false") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });
    const auto noticeShows = [] { return !isFlat(rightScreen()->grabWindow(0).toImage()); };
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil(noticeShows, 15000)) << log().toStdString();
    QElapsedTimer sinceNotice;
    sinceNotice.start();

    const QString second = QStringLiteral("ValidateSelection:\tItem selected for queuing:\t 1");
    tapAt(titleOfSlot(1));
    EXPECT_TRUE(m_jukebox.waitForLog(second, 3000)) << log().toStdString();
    // The title's notice runs ten seconds from its first frame. A machine so loaded that the
    // tap took nearly that long cannot tell a tap that closed it from its own end.
    const qint64 tapTook = sinceNotice.elapsed();
    if (tapTook < 9000) {
        EXPECT_TRUE(noticeShows()) << "the tap closed the notice on the other monitor (" << tapTook
                                   << " ms after it came up)";
    }
    grabMonitor(rightScreen(), QStringLiteral("notice-beside-a-tap"));
    ASSERT_TRUE(waitUntil([&] { return !noticeShows(); }, 30000)) << "the notice never went";

    // The same notice twice, the first long gone: both are shown (on the primary monitor,
    // the box of an ordinary notice in its bottom-right corner). The notice is told by its
    // deep purple: the lamps beside it may change meanwhile.
    const QRect corner(1000, 760, 920, 320);
    const auto purpleInCorner = [&] {
        const QImage shown = leftScreen()->grabWindow(0).toImage().copy(corner);
        int purple = 0;
        for (int y = 0; y < shown.height(); y += 4) {
            for (int x = 0; x < shown.width(); x += 4) {
                purple += colourDistance(shown.pixelColor(x, y), QColor(0x31, 0x1B, 0x92)) < 30;
            }
        }
        return purple;
    };
    const int purpleBefore = purpleInCorner();
    // The queue's word that the notice has left the screen (its last frames are too faint to
    // be told from the bare corner).
    const QString gone = QStringLiteral("[SnackbarQueue]: 🍿 Gone: Screen shot saved.");
    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        typeKeys({ QStringLiteral("Print") });
        EXPECT_TRUE(waitUntil([&] { return purpleInCorner() > purpleBefore + 300; }, 10000))
            << log().toStdString();
        grabMonitor(leftScreen(), QStringLiteral("screenshot-notice-%1").arg(shot));
        EXPECT_TRUE(waitUntil([&] { return log().count(gone) == shot; }, 15000))
            << "the notice never went";
        EXPECT_LE(purpleInCorner(), purpleBefore + 20) << "the notice was still on screen";
    }
    EXPECT_FALSE(log().contains(QStringLiteral("Duplicate message ignored.")))
        << log().toStdString();
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A card answers the press itself, before the tap is told (that waits for the button to
// come up, and for the double-tap time after the press).
TEST_F(JukeboxTouch, APressShowsOnTheCardBeforeItsTapRuns)
{
    const QString music = makeLibrary(40);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("true") } });
    const QString ran = QStringLiteral("ValidateSelection:\tItem selected for queuing:");
    // The button comes up half a second after it went down, well inside the long press
    // (which opens the options menu), whether or not the press has shown by then: a machine
    // too loaded to show it so soon cannot tell, and the next card is tried.
    bool told = false;
    for (const int slot : { 4, 7, 5, 8 }) { // middle cards, away from the focus frame
        const QPoint title = titleOfSlot(slot);
        moveTo(title);
        const QRect around(title - QPoint(60, 20), QSize(120, 40));
        runEventsFor(600);
        const auto grabCard = [&] {
            return leftScreen()
                ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                .toImage();
        };
        const QImage before = grabCard();
        const qsizetype ranBefore = log().count(ran);
        xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") });
        QElapsedTimer held;
        held.start();
        std::optional<bool> ranWhileDown;
        while (!ranWhileDown && held.elapsed() < 500) {
            const QImage pressed = grabCard();
            if (meanDifference(pressed, before) > 3.0) {
                ranWhileDown = log().count(ran) > ranBefore;
                pressed.save(QDir::tempPath() + QStringLiteral("/pressed-card.png"));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
        EXPECT_TRUE(waitUntil([&] { return log().count(ran) > ranBefore; }, 3000))
            << log().toStdString();
        if (ranWhileDown) {
            EXPECT_FALSE(*ranWhileDown) << "the tap ran while the button was still down";
            told = true;
            break;
        }
    }
    EXPECT_TRUE(told) << "no press showed on its card within half a second";
    expectOrderlyShutdown(m_jukebox.terminate());
}

// Escape closes the options menu, and only that: no question to leave comes up.
TEST_F(JukeboxTouch, EscapeClosesTheOptionsMenuAndAsksNothing)
{
    // No music: the notice of the empty library would take the first click itself.
    startReady({ { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("NotificationsEnabled"), QStringLiteral("false") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });
    const QPointF at(600, 400);
    const OptionsMenuGeometry menu = optionsMenuGeometry(QSizeF(1920, 1080), at);
    const QPoint inCard
        = (at + QPointF(menu.card.center().x(), menu.entry(1).center().y())).toPoint();
    const auto menuShows
        = [&] { return qGray(leftScreen()->grabWindow(0).toImage().pixel(inCard)) > 200; };
    for (const QString &key : { QStringLiteral("Escape"), QStringLiteral("BackSpace") }) {
        SCOPED_TRACE(key.toStdString());
        moveTo(at.toPoint());
        xdotool({ QStringLiteral("click"), QStringLiteral("3") });
        ASSERT_TRUE(waitUntil(menuShows, 5000)) << log().toStdString();
        typeKeys({ key });
        EXPECT_TRUE(waitUntil([&] { return !menuShows(); }, 5000));
    }
    runEventsFor(1000);
    EXPECT_FALSE(log().contains(QStringLiteral("BUTTON_ACTION: BTN_EXIT_CONFIRM")));
    EXPECT_FALSE(log().contains(QStringLiteral("BUTTON_ACTION: BTN_BACKSPACE")));
    EXPECT_FALSE(waitForExitQuestion(QStringLiteral("no-exit-question")));
    // Once the menu is closed, Escape is the owner's key to leave again.
    typeKeys({ QStringLiteral("Escape") });
    EXPECT_TRUE(waitForExitQuestion(QStringLiteral("exit-question-after-menu")));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// After a saver run the selector display shows its "--" again, without a key first.
TEST_F(JukeboxTouch, TheSelectorDisplayShowsItsCodeAgainWhenASaverEnds)
{
    // A library, without which no saver starts.
    const QString music = makeLibrary(20);
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("blank") },
        { QStringLiteral("ScreenSaverTimeout"), QStringLiteral("0.05") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });
    moveTo(QPoint(600, 400));
    // A code begun: display 3 shows its letter.
    const QImage before = display3();
    typeKeys({ QStringLiteral("b") });
    QImage begun;
    ASSERT_TRUE(waitUntil(
        [&] {
            begun = display3();
            return meanDifference(begun, before) > 2.0;
        },
        5000));
    const int runs = count(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready."));
    ASSERT_TRUE(waitUntil(
        [&] { return count(QStringLiteral("[SCREENSAVE]: 💤 Screen saver is ready.")) > runs; },
        30000))
        << log().toStdString();
    ASSERT_TRUE(
        waitUntil([] { return blackShare(leftScreen()->grabWindow(0).toImage()) > 0.9; }, 5000));
    moveTo(QPoint(700, 450));
    expectHomeScreenBack(QStringLiteral("selector-after-saver"));
    EXPECT_TRUE(waitUntil([&] { return meanDifference(display3(), begun) < 2.0; }, 3000))
        << "display 3 stayed empty after the saver";
    expectOrderlyShutdown(m_jukebox.terminate());
}

// One monitor, the media display zoomed over the page: Escape, or a tap on it once its
// notice has gone, brings the page back.
TEST_F(JukeboxOnOneMonitor, AZoomedMediaDisplayGoesBackOnEscapeOrATap)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real keys and taps (scripts/install-deps.sh)";
    }
    const QString music = m_jukebox.path(QStringLiteral("music"));
    ASSERT_TRUE(makeToneMp3(music + QStringLiteral("/a.mp3"), 60, QStringLiteral("Alpha Song"),
        QStringLiteral("Aardvark Band"), QStringLiteral("First Album"), 440));
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("StartFullscreen"), QStringLiteral("true") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("false") } });
    typeKeys({ QStringLiteral("a"), QStringLiteral("1") });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("[PLAYQUEUED]:🚦\t Loading:"), 15000));
    const QString zoomed = QStringLiteral("\tSetting player window to full-screen");
    const QString back = QStringLiteral("\tRestoring player window to mini-display size");
    const QString noticeUp = QStringLiteral("[SnackbarQueue]: 🍿 Effective bounds:");
    const auto count = [&](const QString &text) { return int(log().count(text)); };

    typeKeys({ QStringLiteral("F11") });
    ASSERT_TRUE(m_jukebox.waitForLog(zoomed, 5000)) << log().toStdString();
    typeKeys({ QStringLiteral("Escape") });
    EXPECT_TRUE(m_jukebox.waitForLog(back, 5000)) << log().toStdString();
    runEventsFor(500);
    EXPECT_FALSE(log().contains(QStringLiteral("BUTTON_ACTION: BTN_EXIT_CONFIRM")));

    // Zoomed by a double tap, then a tap: the first closes the zoom's notice (a notice takes
    // the taps of its monitor), the next one brings the page back. A tap on the wallpaper's
    // corner first closes the notice the first zoom left.
    moveTo(QPoint(8, 8));
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    runEventsFor(600);
    const int notices = count(noticeUp);
    xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil([&] { return count(zoomed) == 2; }, 5000)) << log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return count(noticeUp) > notices; }, 5000)) << log().toStdString();
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    runEventsFor(800);
    EXPECT_EQ(count(back), 1) << "the tap on the notice did more than close it";
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    EXPECT_TRUE(waitUntil([&] { return count(back) == 2; }, 5000)) << log().toStdString();
    grabMonitor(leftScreen(), QStringLiteral("zoom-left-by-a-tap"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// What an owner leaves running: a jukebox set up with one of its skins changed, whose look
// is then read back from the screen.
class JukeboxLeftRunning : public JukeboxOnTwoMonitors
{
protected:
    // The shipped skins unpacked beside the program before its start, as it would itself.
    void unpackSkins()
    {
        unpackSkinsArchive(m_jukebox.folder());
        ASSERT_TRUE(
            QFileInfo(m_jukebox.path(QStringLiteral("skins/Default/Default.skn"))).isFile());
    }
    // A copy of the default skin's folder as skin name, with lines of its file replaced
    // ("Key = value" where the key stands at the start of a line).
    void copyDefaultSkin(const QString &name, const QList<std::pair<QString, QString>> &changes)
    {
        const QString from = m_jukebox.path(QStringLiteral("skins/Default"));
        const QString to = m_jukebox.path(QStringLiteral("skins/") + name);
        QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString copy = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(copy).absolutePath());
            ASSERT_TRUE(QFile::copy(file, copy)) << copy.toStdString();
        }
        QString text = readFileText(to + QStringLiteral("/Default.skn"));
        QFile::remove(to + QStringLiteral("/Default.skn"));
        for (const auto &[key, value] : changes) {
            const QRegularExpression line(QStringLiteral("(?m)^%1\\s*=.*$").arg(key));
            ASSERT_TRUE(text.contains(line)) << key.toStdString();
            text.replace(line, key + QStringLiteral(" = ") + value);
        }
        writeFileBytes(to + u'/' + name + QStringLiteral(".skn"), text.toUtf8());
    }
    // The background of a skin folder in one colour with a lighter band: never black.
    void writeBackground(const QString &skin, const QColor &colour)
    {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(colour);
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 400, 1920, 200), colour.lighter(130));
        painter.end();
        ASSERT_TRUE(picture.save(
            m_jukebox.path(QStringLiteral("skins/%1/images/background.png").arg(skin))));
    }
    // The first strip of the default skin (A1, focused at the start) on the primary monitor.
    QRect firstStrip() const
    {
        const auto skin = unpackedDefaultSkin(m_jukebox);
        if (!skin) {
            ADD_FAILURE() << "the default skin was not unpacked";
            return {};
        }
        return QRect(skinNumber(*skin, "StripGrid", "x"), skinNumber(*skin, "StripGrid", "y"),
            skinNumber(*skin, "TitleStrips", "Width"), skinNumber(*skin, "TitleStrips", "Height"));
    }
};

namespace {

// How many pixels of the band around a rectangle (the focus frame's ring, 12 pixels to each
// side of its edges) differ between two pictures.
int ringDifference(const QImage &a, const QImage &b, const QRect &frame)
{
    const QRect outer = frame.adjusted(-12, -12, 12, 12);
    const QRect inner = frame.adjusted(12, 12, -12, -12);
    int differing = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (!inner.contains(x, y)) {
                differing += colourDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > 24;
            }
        }
    }
    return differing;
}

} // namespace

// The focus frame of a jukebox nobody touches goes on moving, well after the half minute
// at which it used to come to rest: two pictures of its ring differ. One style a test, so
// that the styles can run side by side, each on an X server of its own.
class FocusFrameLeftAlone : public JukeboxLeftRunning,
                            public ::testing::WithParamInterface<const char *>
{
};

TEST_P(FocusFrameLeftAlone, StillMovesWellAfterHalfAMinute)
{
    const QString style = QString::fromLatin1(GetParam());
    unpackSkins();
    copyDefaultSkin(QStringLiteral("Frame"), { { QStringLiteral("FocusStyle"), style } });
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    startReady({ { QStringLiteral("Skin0"), QStringLiteral("Frame") },
        { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("NotificationsEnabled"), QStringLiteral("false") } });
    const QRect frame = firstStrip();
    // Nothing moves the focus or turns a page from here on.
    runEventsFor(40000);
    QScreen *left = leftScreen();
    const QImage first = grabMonitor(left, QStringLiteral("focus-frame-%1-first").arg(style));
    QImage later;
    int differing = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            later = left->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            differing = ringDifference(first, later, frame);
            return differing > 200;
        },
        5000))
        << "the " << style.toStdString() << " frame stood still: " << differing
        << " pixels of its ring changed";
    grabMonitor(left, QStringLiteral("focus-frame-%1-later").arg(style));
    expectOrderlyShutdown(m_jukebox.terminate());
}

INSTANTIATE_TEST_SUITE_P(EveryMovingStyle, FocusFrameLeftAlone,
    ::testing::Values(
        "rainbow", "rainbowants", "rainbowthrob", "marchingants", "throb", "throbsquare"),
    [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// A skin whose background picture is gone still shows what it offers: its title strips,
// displays and buttons stand on black, a title reads back from the screen, and a notice on
// the primary monitor says what is missing.
TEST_F(JukeboxLeftRunning, ASkinWithItsBackgroundRemovedStillShowsItsTitles)
{
    unpackSkins();
    ASSERT_TRUE(
        QFile::remove(m_jukebox.path(QStringLiteral("skins/Default/images/background.png"))));
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    EXPECT_TRUE(log().contains(
        QStringLiteral("[SKIN]: ⚠️ No background: the skin's titles, "
                       "displays and buttons are laid out on black at 1920 x 1080.")))
        << log().toStdString();

    QScreen *left = leftScreen();
    const std::optional<QString> notice = readErrorNotice(m_jukebox, left,
        QStringLiteral("no-background"), { QStringLiteral("No background picture") });
    if (notice) {
        EXPECT_TRUE(notice->contains(QStringLiteral("No background picture")))
            << notice->toStdString();
    }
    // The title of A1, the first of the page ("Harbour Song 1"), read back on its strip.
    const QRect strip = firstStrip();
    const QRect title(strip.left() + int(strip.width() * 0.2), strip.top() + 6,
        int(strip.width() * 0.8) - 6, strip.height() / 2 - 8);
    std::optional<QString> read;
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage shot = grabMonitor(left, QStringLiteral("no-background-titles"));
            read = readText(shot, title, QStringLiteral("no-background-title"), TextShape::block);
            return !read || read->contains(QStringLiteral("Harbour"));
        },
        15000))
        << (read ? read->toStdString() : std::string());
    // Around the strips the page's own black, not a wallpaper.
    const QImage shot = grabMonitor(left, QStringLiteral("no-background"));
    EXPECT_LE(colourDistance(shot.pixelColor(8, 8), QColor(Qt::black)), 6);
    EXPECT_FALSE(isFlat(shot));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A skin button to a skin that cannot load keeps the skin on screen: outside the error
// notice every pixel stays as it was, and once the notice has gone the whole screen is
// the same. The skin after the broken one is not shown instead.
TEST_F(JukeboxLeftRunning, ASwitchToASkinThatCannotLoadKeepsThePixelsOnScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    unpackSkins();
    // The frame stands still (solid): nothing on the page moves by itself.
    copyDefaultSkin(
        QStringLiteral("Still"), { { QStringLiteral("FocusStyle"), QStringLiteral("solid") } });
    copyDefaultSkin(QStringLiteral("Other"), {});
    writeBackground(QStringLiteral("Other"), QColor(0x30, 0xA0, 0x50));
    writeFileBytes(m_jukebox.path(QStringLiteral("skins/Broken/Broken.skn")),
        "[skin]\nAuthor = Broken\n[Selection]\nHighLetter = C\n");
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    // Skin 1 shown, skin 2 broken, skin 3 another look.
    startReady(
        { { QStringLiteral("Skin0"), QStringLiteral("Still\nSkin1 = Broken\nSkin2 = Other") },
            { QStringLiteral("SongPath"), music },
            { QStringLiteral("RadioMode"), QStringLiteral("false") },
            { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
            { QStringLiteral("HideMousePointer"), QStringLiteral("true") } });
    QScreen *left = leftScreen();
    runEventsFor(1000); // the lamps and displays of the ready state
    const QImage before = grabMonitor(left, QStringLiteral("failing-switch-before"));
    typeKeys({ QStringLiteral("F12") });
    ASSERT_TRUE(m_jukebox.waitForLog(
        QStringLiteral("[SKIN]: ⚠️ Kept on screen: Skin 1 \"Still\""), 15000))
        << log().toStdString();
    const std::optional<QString> text
        = readErrorNotice(m_jukebox, left, QStringLiteral("failing-switch"),
            { QStringLiteral("Skin 2 not loaded"), QStringLiteral("Still shown") });
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("Skin 2 not loaded"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Still shown"))) << text->toStdString();
    }
    // While the notice rests: the rows that differ are the notice's band only.
    const QImage during = grabMonitor(left, QStringLiteral("failing-switch-during"));
    int firstRow = -1;
    int lastRow = -1;
    for (int y = 0; y < during.height(); ++y) {
        for (int x = 0; x < during.width(); x += 2) {
            if (colourDistance(during.pixelColor(x, y), before.pixelColor(x, y)) > 24) {
                firstRow = firstRow < 0 ? y : firstRow;
                lastRow = y;
                break;
            }
        }
    }
    EXPECT_GE(firstRow, 0) << "the notice shows";
    EXPECT_LT(lastRow - firstRow, 260) << "rows " << firstRow << " to " << lastRow << " changed";
    EXPECT_FALSE(log().contains(QStringLiteral("instead")));
    // Once the notice has gone: the screen as it was.
    const auto changed = [&](const QImage &shot) {
        int count = 0;
        for (int y = 0; y < shot.height(); y += 3) {
            for (int x = 0; x < shot.width(); x += 3) {
                count += colourDistance(shot.pixelColor(x, y), before.pixelColor(x, y)) > 24;
            }
        }
        return count;
    };
    int differing = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            differing
                = changed(left->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32));
            return differing == 0;
        },
        15000))
        << differing << " sampled pixels differ from before the switch";
    grabMonitor(left, QStringLiteral("failing-switch-after"));
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A skin change to a skin with a wallpaper of its own: the new wallpaper comes with the new
// strips, and no picture on the way is black where both skins draw their wallpaper (the
// margins beside the strips and under the displays, read as fast as the server gives them).
TEST_F(JukeboxLeftRunning, ASkinChangeShowsNoBlackBetweenTheTwoWallpapers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "needs xdotool for real key presses (scripts/install-deps.sh)";
    }
    unpackSkins();
    copyDefaultSkin(QStringLiteral("Orange"), {});
    writeBackground(QStringLiteral("Orange"), QColor(0xE0, 0x80, 0x20));
    copyDefaultSkin(QStringLiteral("Teal"), {});
    writeBackground(QStringLiteral("Teal"), QColor(0x20, 0xA0, 0xA0));
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    startReady({ { QStringLiteral("Skin0"), QStringLiteral("Orange\nSkin1 = Teal") },
        { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("HideMousePointer"), QStringLiteral("true") } });
    QScreen *left = leftScreen();
    // Where only the wallpaper shows in both: the left margin and the gap between the strips
    // and the queue display.
    const QRect strips(firstStrip().topLeft(), QSize(3 * firstStrip().width() + 36, 0));
    const QList<QRect> margins
        = { QRect(4, 0, 30, 1080), QRect(strips.right() + 10, 250, 30, 700) };
    const auto blackIn = [](const QImage &part) {
        for (int y = 0; y < part.height(); y += 4) {
            for (int x = 0; x < part.width(); x += 4) {
                const QColor c = part.pixelColor(x, y);
                if (c.red() < 30 && c.green() < 30 && c.blue() < 30) {
                    return true;
                }
            }
        }
        return false;
    };
    const QImage before = grabMonitor(left, QStringLiteral("skin-change-before"));
    for (const QRect &margin : margins) {
        ASSERT_FALSE(blackIn(before.copy(margin))) << "the margins show the wallpaper";
    }
    const int changes = int(log().count(QStringLiteral("GUI:\tLayout complete.")));
    typeKeys({ QStringLiteral("F12") });
    int pictures = 0;
    int black = 0;
    // Until well after the new layout: the new wallpaper is up and stays.
    QElapsedTimer since;
    bool laidOut = false;
    while (!laidOut || since.elapsed() < boundUnderLoad(1500)) {
        for (const QRect &margin : margins) {
            const QImage part
                = left->grabWindow(0, margin.x(), margin.y(), margin.width(), margin.height())
                      .toImage();
            ++pictures;
            if (blackIn(part)) {
                ++black;
                part.save(
                    QDir::tempPath() + QStringLiteral("/skin-change-black-%1.png").arg(black));
            }
        }
        if (!laidOut && pictures % 50 == 0
            && log().count(QStringLiteral("GUI:\tLayout complete.")) > changes) {
            laidOut = true;
            since.start();
        }
        ASSERT_LT(pictures, 200000) << log().toStdString();
    }
    EXPECT_EQ(black, 0) << "of " << pictures << " pictures of the margins";
    const QImage after = grabMonitor(left, QStringLiteral("skin-change-after"));
    EXPECT_LT(colourDistance(after.pixelColor(10, 10), QColor(0x20, 0xA0, 0xA0)), 24);
    std::cout << pictures << " pictures of the margins during the skin change" << std::endl;
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A hang-up (the terminal or the remote login the jukebox was started from closes) ends in
// the orderly shutdown, as SIGTERM does, and leaves no lock behind.
TEST_F(JukeboxLeftRunning, SighupShutsDownInOrder)
{
    startReady({ { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    ::kill(pid_t(m_jukebox.processId()), SIGHUP);
    expectOrderlyShutdown(m_jukebox.waitForExit());
    EXPECT_FALSE(QFileInfo::exists(m_jukebox.path(QStringLiteral("jukebox.lock"))));
}

// With nothing queued (no radio mode) "Jukebox ready." stands on the queue display, long
// after the song delay in which the empty queue used to wipe it.
TEST_F(JukeboxLeftRunning, JukeboxReadyStaysOnTheQueueDisplay)
{
    const QString music = makeNineTitles(m_jukebox);
    ASSERT_FALSE(music.isEmpty());
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("RadioMode"), QStringLiteral("false") },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("NotificationsEnabled"), QStringLiteral("false") } });
    ASSERT_TRUE(m_jukebox.waitForLog(QStringLiteral("Playback stopped."), 15000))
        << log().toStdString();
    runEventsFor(3000);
    const auto skin = unpackedDefaultSkin(m_jukebox);
    ASSERT_TRUE(skin);
    const QRect queue(skinNumber(*skin, "Display2", "x"), skinNumber(*skin, "Display2", "y"),
        skinNumber(*skin, "Display2", "w"), skinNumber(*skin, "Display2", "h") / 4);
    const QImage shot = grabMonitor(leftScreen(), QStringLiteral("jukebox-ready"));
    if (const auto read
        = readText(shot, queue, QStringLiteral("jukebox-ready"), TextShape::block)) {
        // The dot-matrix font reads back with small misreadings.
        EXPECT_TRUE(read->contains(QStringLiteral("Jukebox"), Qt::CaseInsensitive)
            || read->contains(QStringLiteral("ready"), Qt::CaseInsensitive))
            << read->toStdString();
    }
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A music folder with nothing to play: the notice on the primary monitor names the folder
// the jukebox looked in.
TEST_F(JukeboxLeftRunning, AnEmptyLibraryNamesItsFolderOnScreen)
{
    const QString music = m_jukebox.path(QStringLiteral("Empty Music"));
    ASSERT_TRUE(QDir().mkpath(music));
    startReady({ { QStringLiteral("SongPath"), music },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") } });
    EXPECT_TRUE(log().contains(QStringLiteral("The media library is empty. Looked in \"") + music
        + QStringLiteral("\" (no music or video files).")))
        << log().toStdString();
    if (const auto text = readErrorNotice(m_jukebox, leftScreen(), QStringLiteral("empty-library"),
            { QStringLiteral("Library is empty"), QStringLiteral("Empty Music") })) {
        EXPECT_TRUE(text->contains(QStringLiteral("Library is empty"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Empty Music"))) << text->toStdString();
    }
    expectOrderlyShutdown(m_jukebox.terminate());
}

// A jukebox in a folder it cannot write (a disk mounted read-only): no log, no skins, no
// database file can be made there. It says so on standard error and on the screen, naming
// the folder and what was not written, and plays the music it finds all the same.
TEST_F(JukeboxLeftRunning, AFolderThatCannotBeWrittenIsReportedAndTheMusicPlays)
{
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(makeToneMp3(music.filePath(QStringLiteral("%1.mp3").arg(n)), 60,
            QStringLiteral("Song %1").arg(n), QStringLiteral("Band"), QStringLiteral("Album"),
            300 + 100 * n));
    }
    ASSERT_TRUE(m_jukebox.writeSettings({ { QStringLiteral("SongPath"), music.path() },
        { QStringLiteral("ScreenSaver"), QStringLiteral("none") },
        { QStringLiteral("DebugLevel"), QStringLiteral("5") } }));
    const QString whyNot = m_jukebox.makeFolderReadOnly();
    if (!whyNot.isEmpty()) {
        GTEST_SKIP() << "needs a read-only folder: " << whyNot.toStdString();
    }
    ASSERT_TRUE(m_jukebox.start(QStringLiteral("xcb")));
    QString errors;
    EXPECT_TRUE(waitUntil(
        [&] {
            errors += QString::fromLocal8Bit(m_jukebox.process().readAllStandardError());
            return errors.contains(QStringLiteral("The jukebox's folder"));
        },
        30000))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("jukebox: The jukebox's folder \"")
        + m_jukebox.folder() + QStringLiteral("\" cannot be written (")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Not written: the log \"")
        + m_jukebox.path(QStringLiteral("JBDEBUG.LOG")) + QStringLiteral("\", the skins (\"")
        + m_jukebox.path(QStringLiteral("skins")) + QStringLiteral("\")")))
        << errors.toStdString();

    if (const auto text = readErrorNotice(m_jukebox, leftScreen(),
            QStringLiteral("folder-not-written"), { QStringLiteral("cannot be written") })) {
        EXPECT_TRUE(text->contains(QStringLiteral("cannot be written"))) << text->toStdString();
    }
    // Radio mode plays from the music folder: among the notices that come to rest on the
    // second monitor (the key bindings that could not be copied come first) is the title's.
    QScreen *right = rightScreen();
    std::optional<QString> read;
    QStringList notices;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<RestingBox> notice = waitForRestingBox(
                right, QStringLiteral("folder-not-written-notice"),
                [](const QColor &c) { return colourDistance(c, QColor(Qt::black)) > 40; },
                QSize(200, 0), 5000);
            if (!notice) {
                return false;
            }
            read = readText(notice->shot, notice->box, QStringLiteral("folder-not-written-notice"),
                TextShape::block);
            notices << read.value_or(QString());
            return !read || read->contains(QStringLiteral("Song"));
        },
        90000))
        << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(m_jukebox.terminate(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_jukebox.path(QStringLiteral("JBDEBUG.LOG"))));
}
