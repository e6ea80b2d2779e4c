// The icon deck on screen: where the icons stand at the skin scale, the deck's size and
// its debounce, when it shows nothing, the pictures (loaded, switched by messages, the
// blank image), the hover border, tooltips and taps.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QPointingDevice>
#include <QTest>
#include <QToolTip>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "models/IconDeckPlacement.h"
#include "playback/Messaging.h"
#include "playback/WallpaperController.h"
#include "screen/ButtonAction.h"
#include "screen/IconDeck.h"
#include "screen/IconDeckController.h"
#include "screen/IconView.h"
#include "settings/SaverSettings.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"

namespace {

// Checks the icon deck through the real widgets and the global values they read. A test fills
// skinIcons with setIcons(), lets initIconDeck() work out the deck's rectangle and scale, and puts
// a live deck into an 800 x 600 window with showDeck(). Tests that look at pictures then call
// startDeck(), which reports the main screen as ready and waits for the loading to end. After that
// they change a global value or send an event, and read back geometry, rendered pixels, log lines
// or the names of the actions run.
const QColor red(0xE0, 0x20, 0x20);
const QColor green(0x20, 0xC0, 0x40);

class IconDeckTest : public AppFolderTest
{
protected:
    // The base set-up comes first, since the pictures written at the end go into the folder behind
    // path().
    void SetUp() override
    {
        AppFolderTest::SetUp();
        screenSaverReady.reset(false);
        isFullscreen.reset(true);
        homeDisposing = false;
        layoutRevision.reset(0);
        // A skin drawn for 1600 x 1200 on a wallpaper area of 800 x 600; the primary area
        // and design size say the same, so the wallpaper's own update, which runs once the
        // main screen is ready, keeps them.
        primaryArea.reset(QRectF(0, 0, 800, 600));
        skinDesignSize.reset(QSizeF(1600, 1200));
        wallpaperController().rect.reset(QRectF(0, 0, 800, 600));
        // 800 / 1600 and 600 / 1200 both give 0.5, so each design number in these tests is halved
        // on screen.
        skinScale.reset(SkinScale { 0.5, 0.5 });
        writePicture("red.png", red);
        writePicture("green.png", green);
    }
    void TearDown() override
    {
        // The window goes first and takes its child, the deck, with it. The deck is then gone
        // before the values it follows are put back. m_deck dangles from here on.
        m_window.reset();
        // A runner set by a test may hold a reference to a local list of that test, which no
        // longer exists here, so it has to be dropped.
        setButtonRunnerForTesting({});
        isFullscreen.reset(false);
        skinScale.reset(SkinScale {});
        wallpaperController().rect.reset(QRectF());
        layoutRevision.reset(0);
        AppFolderTest::TearDown();
    }

    // One flat, opaque colour means that scaling cannot change what a pixel check reads. The
    // ASSERT leaves just this helper when saving fails; the calling code goes on.
    void writePicture(const QString &name, const QColor &colour)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path(name)));
    }
    // The picture serves both as the current one and as the "off" one, so a message that switches
    // the icon off leads back to it. Only a clickable icon gets the tooltip text.
    static SkinIcon icon(int number, QRectF design, QString action = QString(),
        bool clickable = false, QString image = QString())
    {
        SkinIcon record;
        record.iconNum = number;
        record.iconName = QStringLiteral("Icon") + QString::number(number);
        record.iconPosition = design.topLeft();
        record.iconSize = design.size();
        record.action = action;
        record.clickable = clickable;
        record.tooltip = clickable ? QStringLiteral("Insert a coin.") : QString();
        if (!image.isEmpty()) {
            record.currentImage = image;
            record.filePathOff = image;
        }
        return record;
    }
    // Icon0 and the given icons, as the skin reader leaves them.
    static void setIcons(QList<SkinIcon> icons)
    {
        // Icon0 goes to the front, so icons given in order from 1 have their number as their place
        // in the list. A deck already on screen takes up the new list after iconListChangeNotifier
        // changes.
        SkinIcon zero;
        zero.iconName = QStringLiteral("Icon0");
        zero.normallyOff = true;
        icons.prepend(zero);
        skinIcons = icons;
    }
    // The window owns the deck as its parent, so the returned reference is good until m_window is
    // reset or showDeck() is called again. Whether initIconDeck() ran before decides if the deck
    // has anything to show.
    IconDeck &showDeck()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_deck = new IconDeck(m_window.get());
        m_deck->setGeometry(m_window->rect());
        m_window->show();
        // Delivers the show and layout events now, so that a test can check the views straight
        // away.
        QCoreApplication::processEvents();
        return *m_deck;
    }
    // The deck's start-up: the main screen is ready and the pictures are loaded.
    void startDeck()
    {
        // Needs showDeck() first, because the wait reads m_deck.
        mainUiReady().complete();
        ASSERT_TRUE(waitUntil([this] { return m_deck->ready(); }));
    }
    // The image starts out transparent, so a pixel that the view leaves unpainted keeps alpha 0.
    // The blank-image checks read exactly that.
    QImage renderedView(IconView *view) const
    {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view->render(&image);
        return image;
    }
    // Sends the enter event straight to the view, so the place of the real pointer does not
    // matter. The event wants the same point three times: in the view, in its window and on the
    // screen.
    static void hover(IconView *view)
    {
        const QPointF inside(view->width() / 2.0, view->height() / 2.0);
        QEnterEvent enter(inside, view->mapTo(view->window(), inside), view->mapToGlobal(inside));
        QCoreApplication::sendEvent(view, &enter);
    }

    std::unique_ptr<QWidget> m_window;
    // Borrowed from m_window, which deletes it.
    IconDeck *m_deck = nullptr;
};

TEST_F(IconDeckTest, IconsStandAtTheirDesignPlaceTimesTheScale)
{
    setIcons({ icon(1, QRectF(100, 200, 64, 32)), icon(2, QRectF(0, 0, 0, 0)) });
    initIconDeck();
    const IconDeckGeometry geometry = iconDeckGeometry.value();
    EXPECT_EQ(geometry.scaleAcross, 0.5);
    EXPECT_EQ(geometry.rect, QRectF(0, 0, 800, 600));
    EXPECT_EQ(iconDeckSize.value(), QSizeF(800, 600));

    IconDeck &deck = showDeck();
    ASSERT_TRUE(deck.showing());
    ASSERT_NE(deck.iconView(1), nullptr);
    // Halved from the design: (100, 200) becomes (50, 100), and 64 x 32 becomes 32 x 16.
    EXPECT_EQ(deck.iconView(1)->geometry(), QRect(50, 100, 32, 16));
    EXPECT_TRUE(deck.iconView(1)->isVisibleTo(&deck));
    // An icon of no size is never drawn.
    ASSERT_NE(deck.iconView(2), nullptr);
    EXPECT_FALSE(deck.iconView(2)->isVisibleTo(&deck));
    // Icon0 gets a view of its own as well, but it stays hidden.
    EXPECT_FALSE(deck.iconView(0)->isVisibleTo(&deck));
}

TEST_F(IconDeckTest, TheDeckCoversTheWallpaperAreaInAWindowAsInFullScreen)
{
    // The wallpaper area already leaves the title bar free in a window: taking it off the
    // deck again would cut the skin's bottom row of buttons.
    initIconDeck();
    isFullscreen.reset(false);
    IconDeck &deck = showDeck();
    EXPECT_EQ(deck.deckRect(), QRect(0, 0, 800, 600));
    isFullscreen.reset(true);
    iconDeckOpacity = 0.5; // any rebuild reads the window state again
    EXPECT_EQ(deck.deckRect(), QRect(0, 0, 800, 600));
}

TEST_F(IconDeckTest, ShowsNothingBeforeItsSetUpOrWhileASaverShows)
{
    setIcons({ icon(1, QRectF(100, 200, 64, 32)) });
    // The deck is built before initIconDeck() on purpose: without a geometry it must make no views
    // at all.
    IconDeck &deck = showDeck();
    EXPECT_FALSE(deck.showing());
    EXPECT_TRUE(deck.iconViews().empty());

    initIconDeck();
    EXPECT_TRUE(deck.showing());
    screenSaverReady = true;
    // No events run between the change and this check, so the deck has to react within the
    // assignment itself.
    EXPECT_FALSE(deck.showing());
    // The drawing surface is found by its object name, so renaming it in the deck means changing
    // it here too.
    EXPECT_FALSE(deck.findChild<QWidget *>(QStringLiteral("iconDeckSurface"))->isVisible());
    screenSaverReady = false;
    EXPECT_TRUE(deck.showing());
}

TEST_F(IconDeckTest, AnUnchangedLayoutKeepsTheGeometryAndTheIcons)
{
    setIcons({ icon(1, QRectF(100, 200, 64, 32)) });
    initIconDeck();
    IconDeck &deck = showDeck();
    IconView *view = deck.iconView(1);
    int changes = 0;
    Subscription listening
        = iconDeckGeometry.subscribe([&](const IconDeckGeometry &) { ++changes; });
    // Same icons, same area, same scale: the second call has nothing new to announce.
    initIconDeck();
    listening.reset();
    EXPECT_EQ(changes, 0);
    // The same pointer shows that the view was kept. A rebuild would lose its hover state and its
    // picture.
    EXPECT_EQ(deck.iconView(1), view);
}

TEST_F(IconDeckTest, ABurstOfWallpaperChangesMakesOneSizeUpdate)
{
    initIconDeck();
    int updates = 0;
    Subscription listening = iconDeckSize.subscribe([&](const QSizeF &) { ++updates; });
    // Three changes without running the event loop in between, so they fall into one debounce
    // period.
    wallpaperController().rect = QRectF(0, 0, 700, 500);
    skinScale = SkinScale { 0.4, 0.4 };
    wallpaperController().rect = QRectF(0, 0, 640, 480);
    EXPECT_TRUE(iconDeck().resizePending());
    // While the update is pending the old size still holds.
    EXPECT_EQ(iconDeckSize.value(), QSizeF(800, 600));
    EXPECT_TRUE(waitUntil([] { return !iconDeck().resizePending(); }));
    // Waits two more periods, so that a second, unwanted update would have time to arrive and be
    // counted.
    QTest::qWait(2 * IconDeckController::resizeDebounceMs);
    listening.reset();
    EXPECT_EQ(updates, 1);
    // The last values win: the 700 x 500 area in between never becomes the deck's size, as the
    // single update shows.
    EXPECT_EQ(iconDeckSize.value(), QSizeF(640, 480));
    EXPECT_EQ(iconDeckGeometry.value().scaleAcross, 0.4);

    // A wallpaper area of no size leaves the deck no size.
    wallpaperController().rect = QRectF();
    EXPECT_TRUE(waitUntil([] { return iconDeckSize.value() == QSizeF(0, 0); }));
}

TEST_F(IconDeckTest, IconsShowTheirPicturesAndFollowTheirMessages)
{
    // Starts on its "off" picture, red. The action doubles as the message name that switches the
    // icon.
    SkinIcon lamp
        = icon(1, QRectF(0, 0, 64, 64), QStringLiteral("MSG_QUEUE"), false, path("red.png"));
    lamp.filePathOn = path("green.png");
    setIcons({ lamp, icon(2, QRectF(100, 0, 64, 64), QString(), false, path("missing.png")),
        icon(3, QRectF(200, 0, 64, 64)) });
    initIconDeck();
    IconDeck &deck = showDeck();
    startDeck();
    EXPECT_EQ(iconImages.at(1)->value(), path("red.png"));
    EXPECT_TRUE(deck.isPrecached(path("red.png")));
    // The 64 x 64 design icon is 32 x 32 on screen, so (16, 16) is its middle.
    EXPECT_EQ(renderedView(deck.iconView(1)).pixelColor(16, 16), red);
    // A missing file and an icon without a picture show the blank image.
    EXPECT_EQ(iconImages.at(2)->value(), blankIconImagePath);
    EXPECT_EQ(iconImages.at(3)->value(), blankIconImagePath);
    EXPECT_EQ(renderedView(deck.iconView(2)).pixelColor(16, 16).alpha(), 0);

    // The message is matched against the icon's action, and the next render already shows the
    // other picture, without a wait.
    setIconState(QStringLiteral("MSG_QUEUE"), true);
    EXPECT_EQ(renderedView(deck.iconView(1)).pixelColor(16, 16), green);
    setIconState(QStringLiteral("MSG_QUEUE"), false);
    EXPECT_EQ(renderedView(deck.iconView(1)).pixelColor(16, 16), red);
}

TEST_F(IconDeckTest, TheNextSkinsIconsComeWithTheListChange)
{
    setIcons({ icon(1, QRectF(0, 0, 64, 64), QString(), false, path("red.png")) });
    initIconDeck();
    IconDeck &deck = showDeck();
    startDeck();
    // Unlike a missing file, this one exists and can be read; it fails later, when it is decoded
    // as a picture.
    writeFileBytes(path("broken.png"), "not a picture");
    setIcons({ icon(1, QRectF(0, 0, 64, 64), QString(), false, path("green.png")),
        icon(2, QRectF(100, 100, 40, 40), QString(), false, path("broken.png")) });
    // Opened before the list change, so that the lines the change writes are in the log.
    openLog(5);
    // The deck has been ready since startDeck(), so ready() cannot tell when the new icons are in.
    // The count of finished loads can.
    const int loads = deck.loadsCompleted();
    iconListChangeNotifier = iconListChangeNotifier.value() + 1;
    ASSERT_TRUE(waitUntil([&] { return deck.loadsCompleted() > loads; }));
    ASSERT_NE(deck.iconView(2), nullptr);
    EXPECT_EQ(deck.iconView(2)->geometry(), QRect(50, 50, 20, 20));
    EXPECT_EQ(renderedView(deck.iconView(1)).pixelColor(16, 16), green);
    // Bytes that are no picture: logged, and the icon shows the blank image.
    EXPECT_EQ(renderedView(deck.iconView(2)).pixelColor(10, 10).alpha(), 0);
    const QString log = logText();
    EXPECT_TRUE(
        log.contains("[ICONDECK]: 📅🗃️ [LISTCHANGE]: iconListChangeNotifier triggered "
                     "— Preloading icons (Iteration: 1)."));
    EXPECT_TRUE(log.contains("[ICONDECK]: 📅🗃️❗[PRECACHE]: Failed to precache an icon: "));
    EXPECT_TRUE(log.contains("[ICONDECK]: 📅 💾 [PRELOAD]: Complete."));
}

TEST_F(IconDeckTest, AHoveredClickableIconShowsTheCyanBorder)
{
    setIcons({ icon(1, QRectF(0, 0, 64, 64), QStringLiteral("BTN_COIN1"), true, path("red.png")),
        icon(2, QRectF(200, 0, 64, 64), QStringLiteral("MSG_QUEUE"), false, path("red.png")) });
    initIconDeck();
    IconDeck &deck = showDeck();
    startDeck();
    IconView *button = deck.iconView(1);
    IconView *lamp = deck.iconView(2);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    // The pixel at the middle of the left edge: the picture reaches up to there as long as no
    // border is drawn.
    EXPECT_EQ(renderedView(button).pixelColor(0, 16), red);

    hover(button);
    hover(lamp);
    EXPECT_TRUE(button->hovered());
    EXPECT_FALSE(lamp->hovered());
    // The painted colour is waited for, since it need not reach its final value at once.
    ASSERT_TRUE(
        waitUntil([&] { return button->paintedBorderColour() == IconView::hoverBorderColour; }));
    // Cyan at alpha 140 over the red picture, on the border's outer pixel.
    const QColor edge = renderedView(button).pixelColor(0, 16);
    // The usual blend, with 115 = 255 - 140 as the share of the picture. Red gives (24 * 140 + 224
    // * 115) / 255 = 114; green and blue give (255 * 140 + 32 * 115) / 255 = 154. The tolerance of
    // 3 allows for rounding.
    const auto over = [](int border, int under) { return (border * 140 + under * 115) / 255; };
    EXPECT_NEAR(edge.red(), over(0x18, red.red()), 3);
    EXPECT_NEAR(edge.green(), over(0xFF, red.green()), 3);
    EXPECT_NEAR(edge.blue(), over(0xFF, red.blue()), 3);
    EXPECT_EQ(renderedView(lamp).pixelColor(0, 16), red);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    ASSERT_TRUE(waitUntil([&] { return button->paintedBorderColour().alpha() == 0; }));
    EXPECT_EQ(renderedView(button).pixelColor(0, 16), red);
}

TEST_F(IconDeckTest, TheTooltipShowsAfterTheIconRestsAndNamesTheIcon)
{
    setIcons({ icon(1, QRectF(0, 0, 64, 64), QStringLiteral("BTN_COIN1"), true, path("red.png")) });
    initIconDeck();
    IconDeck &deck = showDeck();
    IconView *button = deck.iconView(1);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Insert a coin."));
    // Moves the pointer instead of calling hover(), because the test wants underMouse() to hold
    // while the icon rests.
    QTest::mouseMove(button, QPoint(16, 16));
    ASSERT_TRUE(button->underMouse());
    // Half the delay has passed, so the tooltip must still be hidden.
    QTest::qWait(IconView::tooltipDelayMs / 2);
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Insert a coin."));
    // Qt keeps one tooltip for the whole application; left open, it would be visible to the next
    // test.
    QToolTip::hideText();
}

TEST_F(IconDeckTest, ATapOnAClickableIconRunsItsAction)
{
    QStringList ran;
    // Stands in for the real actions: it notes the name and finishes at once. The list is captured
    // by reference, and TearDown() removes the runner.
    setButtonRunnerForTesting([&ran](ButtonRow row) -> QCoro::Task<> {
        ran << row.name;
        co_return;
    });
    setIcons({ icon(1, QRectF(0, 0, 64, 64), QStringLiteral("BTN_COIN1"), true, path("red.png")),
        icon(2, QRectF(200, 0, 64, 64), QStringLiteral("BTN_COIN2"), false, path("red.png")) });
    initIconDeck();
    IconDeck &deck = showDeck();
    QTest::mouseClick(deck.iconView(1), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 1; }));
    EXPECT_EQ(ran, QStringList { "BTN_COIN1" });

    // A finger's tap reaches the icon as a click.
    static QPointingDevice *screen = QTest::createTouchDevice();
    // The touch goes to the window, not to the icon, so the icon's middle is given in window
    // coordinates and Qt has to find the view under it.
    const QPoint centre = deck.iconView(1)->mapTo(m_window.get(), QPoint(16, 16));
    // Each sequence is a temporary that sends its event when the statement ends. Press and release
    // therefore arrive as two separate events.
    QTest::touchEvent(m_window.get(), screen).press(0, centre, m_window.get());
    QTest::touchEvent(m_window.get(), screen).release(0, centre, m_window.get());
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 2; }));

    // Not clickable: a tap runs nothing.
    QTest::mouseClick(deck.iconView(2), Qt::LeftButton, {}, QPoint(10, 10));
    // There is no event to wait for when nothing should happen, so a short fixed wait gives a
    // wrong run the chance to show up.
    QTest::qWait(50);
    EXPECT_EQ(ran.size(), 2);
}

TEST_F(IconDeckTest, TheCleanUpLetsGoOfTheIconsAndTheWallpaper)
{
    setIcons({ icon(1, QRectF(0, 0, 64, 64), QString(), false, path("red.png")) });
    initIconDeck();
    showDeck();
    startDeck();
    // Both must hold before the window goes, or the checks after it would prove nothing.
    ASSERT_FALSE(iconImages.empty());
    ASSERT_TRUE(iconDeck().followsWallpaper());
    const int listeners = iconListChangeNotifier.listenerCount();
    // Deleting the window deletes the deck, and with it runs the clean-up under test.
    m_window.reset();
    EXPECT_TRUE(iconImages.empty());
    EXPECT_FALSE(iconDeck().followsWallpaper());
    // Exactly one listener fewer: the deck's own subscription is gone and the others are
    // untouched.
    EXPECT_EQ(iconListChangeNotifier.listenerCount(), listeners - 1);
}

} // namespace
