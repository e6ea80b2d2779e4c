// The options menu: its size and place in the primary area, its entries, closing it, the
// screen saver held back while it is open, the full-screen toggle, and Exit through the
// question into the orderly shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "RecordingServices.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/Shutdown.h"
#include "core/Log.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "screen/ExitQuestion.h"
#include "screen/FocusAnimation.h"
#include "screen/OptionsMenu.h"
#include "settings/SaverSettings.h"

namespace {

// A widget that counts the presses that reach it.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

class OptionsMenuTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        releaseScreenSaver(SaverBlocker::startup); // the library is ready
        openLog(5);
        setDisplayPlatform(&displays, &window);
        setAppServices(&services);
        primaryArea.reset(QRectF(0, 0, 1920, 1080));
        page.resize(1920, 1080);
        below = new PressCounter(&page);
        below->setGeometry(page.rect());
    }
    void TearDown() override
    {
        if (OptionsMenu *menu = openOptionsMenu()) {
            closeOptionsMenu(menu);
        }
        QCoreApplication::processEvents();
        setAppServices(nullptr);
        setDisplayPlatform(nullptr, nullptr);
        AppFolderTest::TearDown();
    }
    void pressAndRelease(QWidget *target, QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
    static ExitQuestion *question() { return openExitQuestion(); }
    static QAbstractButton *questionButton(const QString &text) { return question()->button(text); }

    FakeDisplayService displays;
    FakeWindowService window;
    RecordingServices services;
    QWidget page;
    PressCounter *below = nullptr;
};

} // namespace

TEST(OptionsMenuGeometryTest, SizesAndTheClampIntoTheArea)
{
    const OptionsMenuGeometry full = optionsMenuGeometry(QSizeF(1920, 1080), QPointF(100, 50));
    EXPECT_DOUBLE_EQ(full.box.width(), 484.0);
    EXPECT_NEAR(full.box.height(), 360.4, 1e-9);
    EXPECT_NEAR(full.titleFontSize, 17.82, 1e-9);
    EXPECT_NEAR(full.entryFontSize, 11.88, 1e-9);
    EXPECT_EQ(full.box.topLeft(), QPointF(100, 50));
    EXPECT_NEAR(full.divider.height(), 17.82, 1e-9);

    struct Case
    {
        QSizeF area;
        QPointF anchor;
        QRectF box;
    } cases[] = {
        // Near the bottom-right corner: the box's edges lie on the area's.
        { QSizeF(1920, 1080), QPointF(1900, 1070), QRectF(1436, 1080 - 360.4, 484, 360.4) },
        { QSizeF(1920, 1080), QPointF(-20, -5), QRectF(0, 0, 484, 360.4) },
        // Below the minimum the box keeps 200 (plus its border) in that direction.
        { QSizeF(700, 500), QPointF(600, 10), QRectF(496, 10, 204, 204) },
        // An area smaller than the box: at its top-left corner, never beyond it.
        { QSizeF(150, 100), QPointF(120, 80), QRectF(0, 0, 204, 204) },
    };
    for (const Case &c : cases) {
        const QRectF box = optionsMenuGeometry(c.area, c.anchor).box;
        EXPECT_NEAR(box.left(), c.box.left(), 1e-9) << c.area.width();
        EXPECT_NEAR(box.top(), c.box.top(), 1e-9) << c.area.width();
        EXPECT_NEAR(box.width(), c.box.width(), 1e-9);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-9);
    }
}

TEST_F(OptionsMenuTest, OpensInThePrimaryAreaHoldsTheSaverAndATapBesideClosesIt)
{
    primaryArea.reset(QRectF(0, 0, 1920, 1080));
    showOptionsMenu(&page, QPointF(1900, 1000));
    OptionsMenu *menu = openOptionsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entryLabels(), QStringList({ "Toggle Fullscreen", "Exit" }));
    EXPECT_NEAR(menu->titleFontPixels(), 17.82, 1e-6);
    EXPECT_NEAR(menu->entryFontPixels(), 11.88, 1e-6);
    // Moved into the corner, wholly inside the area.
    const QRect onPage(menu->mapTo(&page, QPoint(0, 0)), menu->size());
    EXPECT_EQ(onPage.right() + 1, 1920);
    EXPECT_EQ(onPage.bottom() + 1, 1080);
    EXPECT_EQ(menu->width(), 484);
    EXPECT_FALSE(screenSaverAllowed.value());
    EXPECT_TRUE(menu->animation()->ticking());
    EXPECT_EQ(menu->animation()->periodMs(), 4000);

    // Beside the box the page beneath still takes the press; the tap closes the menu.
    pressAndRelease(below, QPointF(100, 100));
    EXPECT_EQ(below->presses, 1);
    EXPECT_EQ(openOptionsMenuEntry(), nullptr);
    EXPECT_TRUE(screenSaverAllowed.value());

    // Closing sets the saver free even when an auto-cancel had stopped it before.
    screenSaverAllowed.set(false);
    showOptionsMenu(&page, QPointF(10, 10));
    ASSERT_NE(openOptionsMenu(), nullptr);
    closeOptionsMenu(openOptionsMenu());
    EXPECT_TRUE(screenSaverAllowed.value());
    EXPECT_EQ(openOptionsMenuEntry(), nullptr);
}

TEST_F(OptionsMenuTest, WithoutAnAreaTheMenuLiesInTheWholeWindowAndTwoMonitorsOfferOnlyExit)
{
    primaryArea.reset(QRectF());
    showOptionsMenu(&page, QPointF(1000, 900));
    OptionsMenu *menu = openOptionsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->bounds().has_value());
    EXPECT_EQ(menu->mapTo(&page, QPoint(0, 0)), QPoint(1000, int(1080 - 360.4)));
    closeOptionsMenu(menu);

    primaryArea.reset(QRectF(0, 0, 1920, 1080));
    displayWatcher().displays
        = QList<DisplayInfo> { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1920, 1080)),
              makeDisplay("R", "DISPLAY2", QRectF(1920, 0, 1280, 1024)) };
    ASSERT_TRUE(displayWatcher().isMultiScreenActive());
    showOptionsMenu(&page, QPointF(10, 10));
    ASSERT_NE(openOptionsMenu(), nullptr);
    EXPECT_EQ(openOptionsMenu()->entryLabels(), QStringList({ "Exit" }));
}

TEST_F(OptionsMenuTest, ToggleFullscreenClosesTheMenuAndTogglesAVisibleWindow)
{
    window.visible = true;
    isFullscreen.reset(false);
    showOptionsMenu(&page, QPointF(10, 10));
    ASSERT_NE(openOptionsMenu(), nullptr);
    openOptionsMenu()->entry("Toggle Fullscreen")->click();
    EXPECT_EQ(openOptionsMenuEntry(), nullptr);
    ASSERT_TRUE(waitUntil([] { return isFullscreen.value(); }));
    EXPECT_TRUE(waitUntil(
        [&] { return logText().contains("[Options Menu]: Toggled fullscreen mode. (ON)."); }));

    // A window that is not on screen keeps its mode; the line says so.
    window.visible = false;
    showOptionsMenu(&page, QPointF(10, 10));
    openOptionsMenu()->entry("Toggle Fullscreen")->click();
    QTest::qWait(200);
    EXPECT_TRUE(isFullscreen.value());
    EXPECT_EQ(logText().count("[Options Menu]: Toggled fullscreen mode. (ON)."), 2);
    isFullscreen.reset(false);
}

TEST_F(OptionsMenuTest, ExitAsksFirstAndCancelOrATapBesideKeepsTheJukeboxRunning)
{
    showOptionsMenu(&page, QPointF(10, 10));
    openOptionsMenu()->entry("Exit")->click();
    EXPECT_EQ(openOptionsMenuEntry(), nullptr);
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->title(), QString("Confirm Exit"));
    EXPECT_EQ(question()->text(), QString("Are you sure you want to exit?"));
    questionButton("Cancel")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(screenSaverAllowed.value());
    EXPECT_EQ(services.exitCode, -1);

    // A press beside the question closes it like Cancel and reaches nothing beneath.
    showOptionsMenu(&page, QPointF(10, 10));
    openOptionsMenu()->entry("Exit")->click();
    ASSERT_NE(question(), nullptr);
    pressAndRelease(below, QPointF(800, 800));
    EXPECT_EQ(below->presses, 0);
    EXPECT_TRUE(waitUntil([&] { return question() == nullptr; }));
    EXPECT_EQ(services.exitCode, -1);

    // Exit, then Exit: the orderly shutdown.
    showOptionsMenu(&page, QPointF(10, 10));
    openOptionsMenu()->entry("Exit")->click();
    ASSERT_NE(question(), nullptr);
    questionButton("Exit")->click();
    ASSERT_TRUE(waitUntil([&] { return services.exitCode == 0; }));
    EXPECT_TRUE(services.calls.contains("closeMediaDatabase"));
}

TEST_F(OptionsMenuTest, TheQuestionAnswersTheKeysTypedIntoTheWindowStartingOnCancel)
{
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ExitQuestion *box = showExitConfirmation(&page);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->markedButton(), box->button("Cancel"));
    // Keys meant for the page answer the question and reach nothing else.
    QTest::keyClick(below, Qt::Key_Tab);
    EXPECT_EQ(box->markedButton(), box->button("Exit"));
    QTest::keyClick(below, Qt::Key_Left);
    EXPECT_EQ(box->markedButton(), box->button("Cancel"));
    QTest::keyClick(below, Qt::Key_Return);
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(services.exitCode, -1);

    box = showExitConfirmation(&page);
    QTest::keyClick(below, Qt::Key_Escape);
    EXPECT_EQ(question(), nullptr);

    box = showExitConfirmation(&page);
    QTest::keyClick(below, Qt::Key_Tab);
    QTest::keyClick(below, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return services.exitCode == 0; }));
}

// The question in the jukebox's look: in the middle of the primary monitor (the left one of
// two), on dark glass, with keys a finger hits, its text large enough to read from afar.
TEST_F(OptionsMenuTest, TheQuestionIsDrawnLargeInTheJukeboxsLookOnThePrimaryMonitor)
{
    page.resize(3200, 1080);
    primaryArea.reset(QRectF(0, 0, 1920, 1080));
    ExitQuestion *box = showExitConfirmation(&page);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), page.rect());
    const QRectF panel = box->box();
    EXPECT_TRUE(QRectF(0, 0, 1920, 1080).contains(panel));
    EXPECT_NEAR(panel.center().x(), 960, 1);
    EXPECT_NEAR(panel.center().y(), 540, 1);
    for (const QString &label : { QString("Cancel"), QString("Exit") }) {
        SCOPED_TRACE(label.toStdString());
        const QRect key = box->button(label)->geometry();
        EXPECT_TRUE(panel.contains(key));
        // About 3 cm high and 9 cm wide on a 24-inch monitor at 1920 x 1080.
        EXPECT_GE(key.height(), 110);
        EXPECT_GE(key.width(), 300);
    }
    const ExitQuestionGeometry g = exitQuestionGeometry(QSizeF(1920, 1080));
    EXPECT_GE(g.titlePixels, 40);
    EXPECT_GE(g.textPixels, 30);

    QImage shot(page.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    box->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // Dark glass inside, a veil over the rest of the primary monitor, the second one untouched.
    EXPECT_LT(qGray(shot.pixel(
                  panel.toRect().center().x(), int(panel.top() + g.text.top() - g.box.top()))),
        60);
    EXPECT_LT(qGray(shot.pixel(100, 100)), 120);
    EXPECT_EQ(shot.pixel(2500, 500), qRgb(255, 255, 255));
    // The keys' neon edges: cyan for Cancel, red for Exit.
    const auto edgeHue = [&](const QString &label) {
        const QRect key = box->button(label)->geometry();
        int best = -1;
        int bestSaturation = 0;
        for (int x = key.left(); x < key.right(); ++x) {
            const QColor c = shot.pixelColor(x, key.top() + 10);
            if (c.hsvSaturation() > bestSaturation && c.value() > 150) {
                bestSaturation = c.hsvSaturation();
                best = c.hsvHue();
            }
        }
        return best;
    };
    EXPECT_NEAR(edgeHue("Cancel"), 186, 20);
    const int exitHue = edgeHue("Exit");
    EXPECT_TRUE(exitHue < 15 || exitHue > 345) << exitHue;
    box->cancel();
}
