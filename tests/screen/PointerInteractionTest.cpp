// Pointer and key input in the jukebox's terms: taps, double taps, long presses, right
// clicks, swipes from the mouse, touch and the trackpad, the wheel, keys; what the home
// page makes of them; and the mouse cursor hiding when idle and over the media display.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "HomePageFixture.h"
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "library/MediaLibrary.h"
#include "models/TitlePages.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "screen/CursorAutoHide.h"
#include "screen/HomePage.h"
#include "screen/InteractionDetector.h"
#include "screen/MainLayer.h"
#include "screen/MediaDisplay.h"
#include "screen/OptionsMenu.h"
#include "screen/TapGesture.h"
#include "screen/TitleCard.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

using namespace std::chrono_literals;

QString describe(InteractionType type)
{
    switch (type) {
    case InteractionType::tapDown:
        return "tapDown";
    case InteractionType::tapUp:
        return "tapUp";
    case InteractionType::doubleTap:
        return "doubleTap";
    case InteractionType::secondaryTap:
        return "secondaryTap";
    case InteractionType::longPress:
        return "longPress";
    case InteractionType::pointerDown:
        return "down";
    case InteractionType::pointerUp:
        return "up";
    case InteractionType::pointerSignal:
        return "signal";
    case InteractionType::trackpadPanZoom:
        return "pan";
    case InteractionType::mouseMove:
        return "move";
    case InteractionType::mouseHover:
        return "hover";
    case InteractionType::keyboard:
        return "key";
    }
    return {};
}

// A root with a child away from its corner, and a detector that writes down what it
// reports, in order.
class Detector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.resize(400, 300);
        child = new QWidget(&root);
        child->setGeometry(50, 40, 200, 150);
        InteractionDetector::Callbacks callbacks;
        callbacks.onInteraction = [this](InteractionType type, std::optional<QPointF> at) {
            QString text = describe(type);
            if (at) {
                text += QStringLiteral("@%1,%2").arg(at->x()).arg(at->y());
            }
            events << text;
        };
        callbacks.onKeyEvent = [this](QKeyEvent *event) {
            events << (event->type() == QEvent::KeyRelease ? "keyEvent:release" : "keyEvent:press");
        };
        callbacks.onScroll = [this](ScrollInput scroll) {
            events << QStringLiteral("scroll %1,%2").arg(scroll.dx).arg(scroll.dy);
        };
        callbacks.onSwipe = [this](SwipeDirection direction) {
            events << (direction == SwipeDirection::left ? "swipe left" : "swipe right");
        };
        callbacks.onPointerEvent = [this](QWidget *, QEvent *event) {
            events << QStringLiteral("raw %1").arg(int(event->type()));
        };
        detector = std::make_unique<InteractionDetector>(&root, std::move(callbacks));
    }
    // A mouse event at a position of the child, at a time.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
        quint64 time, QWidget *target = nullptr)
    {
        target = target ? target : child;
        QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(target, &event);
    }
    void wheel(QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        QWheelEvent event(QPointF(10, 10), child->mapToGlobal(QPointF(10, 10)), pixels, angle,
            Qt::NoButton, Qt::NoModifier, phase, false);
        event.setTimestamp(++wheelTime);
        QCoreApplication::sendEvent(child, &event);
    }
    // A left-button drag across the child at a steady speed, one move every 10 ms.
    void drag(double pixelsPerSecond, int steps = 6)
    {
        const quint64 start = nextTime;
        QPointF at(100, 60);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, start);
        for (int i = 1; i <= steps; ++i) {
            at.rx() += pixelsPerSecond / 100.0;
            mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, start + 10 * i);
        }
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, start + 10 * steps);
        nextTime += 10'000;
    }
    QStringList gestures() const
    {
        QStringList list;
        for (const QString &event : events) {
            if (!event.startsWith("raw") && event != "down" && event != "up" && event != "move"
                && event != "hover") {
                list << event;
            }
        }
        return list;
    }

    QWidget root;
    QWidget *child = nullptr;
    std::unique_ptr<InteractionDetector> detector;
    QStringList events;
    quint64 nextTime = 100'000;
    quint64 wheelTime = 0;
};

// A home page over one monitor whose idle timer writes down what counts as activity.
class RecordingIdleTimer : public HomeIdleTimer
{
public:
    explicit RecordingIdleTimer(QStringList *log)
        : m_log(log)
    {
    }
    void attach() override { }
    void dispose() override { }
    void reportActivity(const QString &activity) override { *m_log << activity; }

private:
    QStringList *m_log;
};

class HomePointer : public HomePageFixture
{
protected:
    void SetUp() override
    {
        HomePageFixture::SetUp();
        homeHooks().createIdleTimer
            = [this](HomePage &, std::function<void()>, std::function<void()>) {
                  return std::make_unique<RecordingIdleTimer>(&activity);
              };
    }
    void TearDown() override
    {
        if (OptionsMenu *menu = openOptionsMenu()) {
            closeOptionsMenu(menu);
        }
        HomePageFixture::TearDown();
        homeHooks().createIdleTimer = {};
        titleCardTapped = nullptr;
        Clock::setSource({});
    }
    void click(Qt::MouseButton button, QPointF at)
    {
        QWidget *target = page->childAt(at.toPoint());
        target = target ? target : page.get();
        const QPointF local = target->mapFrom(page.get(), at);
        QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), button,
            button, Qt::NoModifier);
        press.setTimestamp(++time);
        QCoreApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), button,
            Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(++time);
        QCoreApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
    QStringList takeActivity()
    {
        QCoreApplication::processEvents();
        QStringList taken = activity;
        activity.clear();
        return taken;
    }

    QStringList activity;
    quint64 time = 1000;
};

} // namespace

TEST(PointerTerms, ActivityNamesAndTheSwipeThreshold)
{
    const std::pair<InteractionType, const char *> names[] = {
        { InteractionType::tapDown, "Tap Down" },
        { InteractionType::tapUp, "Tap Up" },
        { InteractionType::doubleTap, "Double Tap" },
        { InteractionType::secondaryTap, "Secondary Tap" },
        { InteractionType::longPress, "Long Press" },
        { InteractionType::pointerDown, "InteractionType.pointerDown" },
        { InteractionType::pointerUp, "InteractionType.pointerUp" },
        { InteractionType::pointerSignal, "Mouse Wheel" },
        { InteractionType::trackpadPanZoom, "Trackpad Pan Zoom" },
        { InteractionType::mouseMove, "Mouse Move" },
        { InteractionType::mouseHover, "Mouse Hover" },
        { InteractionType::keyboard, "Keyboard" },
    };
    for (const auto &[type, name] : names) {
        EXPECT_EQ(interactionActivityName(type), QString(name));
    }
    const std::pair<double, std::optional<SwipeDirection>> swipes[] = {
        { 300, std::nullopt },
        { -300, std::nullopt },
        { 0, std::nullopt },
        { 301, SwipeDirection::right },
        { -301, SwipeDirection::left },
        { -350, SwipeDirection::left },
    };
    for (const auto &[value, direction] : swipes) {
        EXPECT_EQ(swipeOf(value), direction) << value;
    }
}

TEST(PointerTerms, TheVelocityIsTheSlopeOfTheLastHundredMilliseconds)
{
    PointerVelocityTracker tracker;
    EXPECT_EQ(tracker.horizontalVelocity(0), 0.0); // nothing yet
    // Slow at first, then 800 px/s for the last 100 ms: only the end counts.
    for (int t = 0; t <= 300; t += 10) {
        const double x = t <= 200 ? t * 0.1 : 20 + (t - 200) * 0.8;
        tracker.addSample(quint64(t), QPointF(x, 5));
    }
    EXPECT_NEAR(tracker.horizontalVelocity(300), 800.0, 1e-6);
    EXPECT_NEAR(tracker.horizontalVelocity(340), 800.0, 1e-6);
    EXPECT_EQ(tracker.horizontalVelocity(341), 0.0); // stood still before letting go

    tracker.reset();
    for (int t = 0; t <= 50; t += 10) {
        tracker.addSample(quint64(t), QPointF(500 - t * 2.0, 5)); // leftwards, 2000 px/s
    }
    EXPECT_NEAR(tracker.horizontalVelocity(50), -2000.0, 1e-6);
}

// Every gesture a player can make on something that a tap chooses or runs, and whether
// it taps: on a widget that asks a TapGesture, and on a button that clicks on taps only.
TEST(TapRule, OnlyAQuickPressAndReleaseInPlaceTaps)
{
    const GestureTimes times(300, 150); // long press from 300 ms; double clicks within 150 ms
    struct Step
    {
        QEvent::Type type;
        QPointF at;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        quint64 time;
    };
    const auto press = [](QPointF at, quint64 time, Qt::MouseButton button = Qt::LeftButton) {
        return Step { QEvent::MouseButtonPress, at, button, button, time };
    };
    const auto release = [](QPointF at, quint64 time, Qt::MouseButton button = Qt::LeftButton) {
        return Step { QEvent::MouseButtonRelease, at, button, Qt::NoButton, time };
    };
    const auto drag = [](QPointF at, quint64 time) {
        return Step { QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, time };
    };
    const QPointF at(50, 50);
    struct Case
    {
        const char *gesture;
        std::vector<Step> steps;
        int taps;
    };
    const Case cases[] = {
        { "a tap", { press(at, 0), drag(at + QPointF(3, 2), 40), release(at + QPointF(3, 2), 120) },
            1 },
        { "a long press", { press(at, 0), release(at, 300) }, 0 },
        { "a right click", { press(at, 0, Qt::RightButton), release(at, 60, Qt::RightButton) }, 0 },
        { "a middle click", { press(at, 0, Qt::MiddleButton), release(at, 60, Qt::MiddleButton) },
            0 },
        { "a double click",
            { press(at, 0), release(at, 50),
                { QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, 100 },
                release(at, 140) },
            0 },
        { "a swipe",
            { press(at, 0), drag(at + QPointF(40, 0), 20), drag(at + QPointF(120, 0), 40),
                release(at + QPointF(120, 0), 50) },
            0 },
        { "a press that wanders off and back",
            { press(at, 0), drag(at + QPointF(0, 40), 30), drag(at, 60), release(at, 90) }, 0 },
        { "a second button during the press",
            { press(at, 0),
                { QEvent::MouseButtonPress, at, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
                    20 },
                { QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::LeftButton, 40 },
                release(at, 60) },
            0 },
        { "two taps apart in quick succession",
            { press(QPointF(10, 10), 0), release(QPointF(10, 10), 40), press(QPointF(150, 80), 60),
                release(QPointF(150, 80), 100) },
            2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gesture);
        QWidget widget;
        widget.resize(200, 100);
        auto *gesture = new TapGesture(&widget);
        QList<QPointF> tapped;
        QObject::connect(
            gesture, &TapGesture::tapped, [&tapped](QPointF position) { tapped << position; });
        QPushButton button;
        button.resize(200, 100);
        TapGesture::clickOnTapOnly(&button);
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
        for (QWidget *target : { &widget, static_cast<QWidget *>(&button) }) {
            for (const Step &step : c.steps) {
                QMouseEvent event(step.type, step.at, target->mapToGlobal(step.at), step.button,
                    step.buttons, Qt::NoModifier);
                event.setTimestamp(10'000 + step.time);
                QCoreApplication::sendEvent(target, &event);
            }
        }
        // A tap is told once no double click can follow it any more; after that nothing
        // more can come.
        const TapGesture *buttonGesture = button.findChild<TapGesture *>();
        ASSERT_NE(buttonGesture, nullptr);
        ASSERT_TRUE(
            waitUntil([&] { return !gesture->pending() && !buttonGesture->pending(); }, 2000));
        EXPECT_EQ(tapped.size(), c.taps);
        EXPECT_EQ(clicks, c.taps);
        EXPECT_FALSE(button.isDown());
        if (c.taps > 0) {
            EXPECT_EQ(tapped.first(), c.steps.front().at); // where it went down
        }
    }
}

TEST_F(Detector, ATapAndARightClickReportWhereTheyHappenedInTheRootsTerms)
{
    mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton, Qt::LeftButton, 1);
    mouse(QEvent::MouseButtonRelease, QPointF(12, 21), Qt::LeftButton, Qt::NoButton, 2);
    EXPECT_EQ(events,
        QStringList({ "down", QStringLiteral("raw %1").arg(int(QEvent::MouseButtonPress)),
            "tapDown@60,60", "up", QStringLiteral("raw %1").arg(int(QEvent::MouseButtonRelease)),
            "tapUp@62,61" }));
    EXPECT_EQ(detector->lastPointerPosition(), QPointF(60, 60));

    events.clear();
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::RightButton, Qt::RightButton, 3);
    mouse(QEvent::MouseButtonRelease, QPointF(100, 100), Qt::RightButton, Qt::NoButton, 4);
    EXPECT_EQ(gestures(), QStringList({ "secondaryTap@150,140" }));

    // A right press that wanders off is no right click; an event on the root itself counts
    // too, and the copy its parent sees of a child's event is not a second event.
    events.clear();
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::RightButton, Qt::RightButton, 5);
    mouse(QEvent::MouseMove, QPointF(160, 100), Qt::NoButton, Qt::RightButton, 6);
    mouse(QEvent::MouseButtonRelease, QPointF(160, 100), Qt::RightButton, Qt::NoButton, 7);
    mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, 8, &root);
    mouse(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton, Qt::NoButton, 9, &root);
    EXPECT_EQ(gestures(), QStringList({ "secondaryTap@5,5" }));
    EXPECT_EQ(events.count("down"), 2);
}

TEST_F(Detector, ADoubleClickIsADoubleTapAndAHeldPressALongPress)
{
    mouse(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, 1);
    mouse(QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton, 2);
    mouse(QEvent::MouseButtonDblClick, QPointF(11, 10), Qt::LeftButton, Qt::LeftButton, 3);
    mouse(QEvent::MouseButtonRelease, QPointF(11, 10), Qt::LeftButton, Qt::NoButton, 4);
    EXPECT_EQ(gestures(),
        QStringList(
            { "tapDown@60,50", "tapUp@60,50", "tapDown@61,50", "tapUp@61,50", "doubleTap@61,50" }));

    events.clear();
    const GestureTimes times(30, 400);
    mouse(QEvent::MouseButtonPress, QPointF(20, 30), Qt::LeftButton, Qt::LeftButton, 5);
    ASSERT_TRUE(waitUntil([&] { return gestures().contains("longPress@70,70"); }));
    mouse(QEvent::MouseButtonRelease, QPointF(20, 30), Qt::LeftButton, Qt::NoButton, 6);
    EXPECT_EQ(gestures(), QStringList({ "tapDown@70,70", "longPress@70,70" })); // no tap after it

    // A press that moves away before the time is neither a tap nor a long press.
    events.clear();
    mouse(QEvent::MouseButtonPress, QPointF(20, 30), Qt::LeftButton, Qt::LeftButton, 7);
    mouse(QEvent::MouseMove, QPointF(20, 90), Qt::NoButton, Qt::LeftButton, 8);
    QTest::qWait(80);
    mouse(QEvent::MouseButtonRelease, QPointF(20, 90), Qt::LeftButton, Qt::NoButton, 9);
    EXPECT_EQ(gestures(), QStringList({ "tapDown@70,70" }));
}

TEST_F(Detector, AHorizontalDragSwipesOnlyBeyondThreeHundredPixelsASecond)
{
    drag(290);
    EXPECT_TRUE(gestures().filter("swipe").isEmpty());
    drag(301);
    EXPECT_EQ(gestures().filter("swipe"), QStringList({ "swipe right" }));
    events.clear();
    drag(-301);
    EXPECT_EQ(gestures().filter("swipe"), QStringList({ "swipe left" }));
    events.clear();
    drag(-2000, 3);
    EXPECT_EQ(gestures(), QStringList({ "tapDown@150,100", "swipe left" }));
    // The moves with the button down were reported as such.
    EXPECT_EQ(events.count("move"), 3);
}

TEST_F(Detector, TheWheelAndTheTrackpad)
{
    wheel(QPoint(0, -120)); // a notch towards the user
    EXPECT_EQ(events,
        QStringList(
            { "signal", QStringLiteral("raw %1").arg(int(QEvent::Wheel)), "scroll 0,120" }));
    events.clear();
    wheel(QPoint(-120, 0)); // tilted to the right
    EXPECT_EQ(events,
        QStringList(
            { "signal", QStringLiteral("raw %1").arg(int(QEvent::Wheel)), "scroll 120,0" }));

    // Two fingers on a trackpad: the pan adds up, and the end of the gesture decides.
    events.clear();
    wheel({}, {}, Qt::ScrollBegin);
    wheel({}, QPoint(-200, 3), Qt::ScrollUpdate);
    wheel({}, QPoint(-150, 0), Qt::ScrollUpdate);
    wheel({}, {}, Qt::ScrollEnd);
    EXPECT_EQ(events, QStringList({ "pan", "pan", "swipe left" }));
    EXPECT_DOUBLE_EQ(detector->lastPanX(), -350.0);
    events.clear();
    wheel({}, {}, Qt::ScrollBegin);
    wheel({}, QPoint(250, 0), Qt::ScrollUpdate);
    wheel({}, {}, Qt::ScrollEnd);
    EXPECT_EQ(events, QStringList({ "pan" })); // 250: no swipe
}

TEST_F(Detector, KeysAndHoversAndAPointerThatStandsStill)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    detector->keyEvent(&press);
    detector->keyEvent(&release);
    EXPECT_EQ(events, QStringList({ "key", "keyEvent:press", "key", "keyEvent:release" }));

    events.clear();
    mouse(QEvent::MouseMove, QPointF(30, 30), Qt::NoButton, Qt::NoButton, 10);
    mouse(QEvent::MouseMove, QPointF(30, 30), Qt::NoButton, Qt::NoButton, 11); // no movement
    mouse(QEvent::MouseMove, QPointF(31, 30), Qt::NoButton, Qt::NoButton, 12);
    EXPECT_EQ(events.count("hover"), 2);
}

TEST_F(Detector, TouchesTapAndSwipeLikeTheMouse)
{
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QPointingDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(&root, screen).press(0, QPoint(100, 80), &root);
    QTest::touchEvent(&root, screen).release(0, QPoint(100, 80), &root);
    QCoreApplication::processEvents();
    EXPECT_EQ(gestures(), QStringList({ "tapDown@100,80", "tapUp@100,80" }));

    // A quick finger to the right: a swipe.
    events.clear();
    QTest::touchEvent(&root, screen).press(0, QPoint(60, 80), &root);
    for (int x = 90; x <= 210; x += 30) {
        QTest::qWait(10);
        QTest::touchEvent(&root, screen).move(0, QPoint(x, 80), &root);
    }
    QTest::touchEvent(&root, screen).release(0, QPoint(210, 80), &root);
    QCoreApplication::processEvents();
    EXPECT_EQ(gestures().filter("swipe"), QStringList({ "swipe right" }))
        << gestures().join(", ").toStdString();
}

TEST_F(HomePointer, RightClicksAndLongPressesOpenTheMenuOnceAndOutsideAtTheCentre)
{
    window.windowBounds = QRectF(0, 0, 3200, 1080);
    openPage(QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024), QSize(3200, 1080));
    click(Qt::RightButton, QPointF(300, 200));
    OptionsMenu *menu = openOptionsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->position(), QPointF(300, 200));
    EXPECT_EQ(menu->mapTo(page.get(), QPoint(0, 0)), QPoint(300, 200));
    EXPECT_FALSE(screenSaverAllowed.value());

    // A second one inside the area while the menu is open: nothing.
    click(Qt::RightButton, QPointF(900, 500));
    EXPECT_EQ(openOptionsMenu(), menu);
    EXPECT_EQ(menu->position(), QPointF(300, 200));

    // On the second monitor's area: a new menu at the centre of the primary area.
    QPointer<OptionsMenu> first(menu);
    click(Qt::RightButton, QPointF(2500, 300));
    ASSERT_NE(openOptionsMenu(), nullptr);
    EXPECT_NE(openOptionsMenu(), menu);
    EXPECT_EQ(openOptionsMenu()->position(), QPointF(960, 540));
    EXPECT_TRUE(logText().contains("[INTERACTION]: Menu request outside primary display bounds."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(screenSaverAllowed.value()); // the new menu holds it still

    // A right click on the box itself is the menu's, not the page's.
    menu = openOptionsMenu();
    click(Qt::RightButton, menu->mapTo(page.get(), QPointF(30, 30)));
    EXPECT_EQ(openOptionsMenu(), menu);

    // A long press (of a finger, say) opens one where it is held once the menu is gone.
    closeOptionsMenu(menu);
    const GestureTimes times(20, 400);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(700, 100),
        page->mapToGlobal(QPointF(700, 100)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(++time);
    QCoreApplication::sendEvent(page.get(), &press);
    ASSERT_TRUE(waitUntil([&] { return openOptionsMenu() != nullptr; }));
    EXPECT_EQ(openOptionsMenu()->position(), QPointF(700, 100));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(700, 100),
        page->mapToGlobal(QPointF(700, 100)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(++time);
    QCoreApplication::sendEvent(page.get(), &release);
    EXPECT_TRUE(takeActivity().contains("Long Press"));
}

TEST_F(HomePointer, OnlyATapOnATitleChoosesItTheOtherGesturesDoOnlyTheirOwn)
{
    const GestureTimes times(100, 150);
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    CardResources resources;
    auto *card = new SingleTitleCard(3, std::make_shared<CardLook>(), &resources, page->canvas());
    card->setGeometry(400, 300, 300, 120);
    card->show();
    QList<int> chosen;
    titleCardTapped = [&chosen](TitleCard *tapped, int) { chosen << tapped->strip(); };
    const QPointF at = card->titleArea(1).center();
    const auto send = [&](QEvent::Type type, QPointF where, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, where, card->mapToGlobal(where), button, buttons, Qt::NoModifier);
        event.setTimestamp(time += 20);
        QCoreApplication::sendEvent(card, &event);
    };
    const auto closeMenu = [] {
        if (OptionsMenu *menu = openOptionsMenu()) {
            closeOptionsMenu(menu);
        }
    };

    // Held: the options menu opens while the finger stays down; letting go chooses nothing.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return openOptionsMenu() != nullptr; }));
    time += 300;
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    closeMenu();
    // A right click: the menu again.
    send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    EXPECT_NE(openOptionsMenu(), nullptr);
    closeMenu();
    // A double click: the media zoom (off on this page, it says so).
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitUntil([&] { return logText().contains("Zoom ignored."); }));
    // A quick swipe inside the title: the page turns, and no title of it is chosen.
    time += 1000;
    send(QEvent::MouseButtonPress, at - QPointF(100, 0), Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) {
        send(QEvent::MouseMove, at - QPointF(100 - 50 * step, 0), Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, at + QPointF(100, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(logText().contains("[HOME]: 🏠🫳 Swipe Right"));
    EXPECT_FALSE(card->tapGesture()->pending());
    EXPECT_TRUE(chosen.isEmpty());

    // A tap chooses the title, once.
    time += 1000;
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return !card->tapGesture()->pending(); }));
    EXPECT_EQ(chosen, QList<int>({ 3 }));
    EXPECT_EQ(openOptionsMenu(), nullptr);
}

TEST_F(HomePointer, EveryWheelNotchTurnsAPageHoweverQuicklyTheyCome)
{
    auto now = Clock::TimePoint {} + std::chrono::hours(1);
    Clock::setSource([&now] { return now; });
    trackCount = 200;
    cardsPerPage = 10;
    songsPerCard = 2;
    titlesPerPage = 20;
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    const auto wheel = [&](QPoint angle) {
        QWidget *target = page->mainLayer();
        QWheelEvent event(QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), QPoint(), angle,
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(time += 40);
        QCoreApplication::sendEvent(target, &event);
        now += 40ms;
    };
    // Four notches towards the player, 40 ms apart: far quicker than a key repeats.
    for (int notch = 0; notch < 4; ++notch) {
        wheel(QPoint(0, -120));
    }
    EXPECT_EQ(firstTitleIndex, 80);
    // A wheel with finer steps: two halves are a notch; a notch the other way goes back.
    wheel(QPoint(0, -60));
    EXPECT_EQ(firstTitleIndex, 80);
    wheel(QPoint(0, -60));
    EXPECT_EQ(firstTitleIndex, 100);
    wheel(QPoint(0, 120));
    EXPECT_EQ(firstTitleIndex, 80);
    // Tilted to the left (no notches): a page, and no more within the key-repeat interval.
    wheel(QPoint(120, 0));
    EXPECT_EQ(firstTitleIndex, 100);
    wheel(QPoint(120, 0));
    EXPECT_EQ(firstTitleIndex, 100);
    now += 1s;
    wheel(QPoint(120, 0));
    EXPECT_EQ(firstTitleIndex, 120);
    wheel(QPoint(-120, 0)); // to the right: nothing
    EXPECT_EQ(firstTitleIndex, 120);
    // Two fingers on a trackpad are a swipe, decided when they lift: the gesture's
    // updates turn no page of their own.
    QWheelEvent pan(QPointF(20, 20), page->mapToGlobal(QPointF(20, 20)), QPoint(0, -200), QPoint(),
        Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    pan.setTimestamp(time += 40);
    QCoreApplication::sendEvent(page->mainLayer(), &pan);
    EXPECT_EQ(firstTitleIndex, 120);
}

TEST_F(HomePointer, EveryInteractionCountsAsActivityAndAKeyReleaseRunsNothing)
{
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    takeActivity();
    click(Qt::LeftButton, QPointF(400, 300));
    EXPECT_EQ(takeActivity(),
        QStringList({ "InteractionType.pointerDown", "pointer down", "Tap Down",
            "InteractionType.pointerUp", "pointer up", "Tap Up" }));

    QWheelEvent wheel(QPointF(10, 10), page->mapToGlobal(QPointF(10, 10)), QPoint(),
        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page.get(), &wheel);
    EXPECT_EQ(takeActivity(), QStringList({ "Mouse Wheel", "mouse scroll" }));

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(page.get(), &release);
    EXPECT_EQ(takeActivity(), QStringList({ "Keyboard", "keyboard" }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(logText().contains("[KEYHANDLER]: ⌨️ Key \""));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(page.get(), &press);
    EXPECT_EQ(takeActivity(), QStringList({ "Keyboard", "keyboard" }));
    EXPECT_TRUE(
        waitUntil([&] { return logText().contains("[KEYHANDLER]: ⌨️ Key \"KEY_A\""); }));

    // A double tap asks for the zoom, wherever it is; on this page the zoom is off.
    const bool singleBefore = singleScreenActive;
    singleScreenActive = false;
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(50, 50),
        page->mapToGlobal(QPointF(50, 50)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    dbl.setTimestamp(++time);
    QCoreApplication::sendEvent(page.get(), &dbl);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(50, 50), page->mapToGlobal(QPointF(50, 50)),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    up.setTimestamp(++time);
    QCoreApplication::sendEvent(page.get(), &up);
    EXPECT_TRUE(takeActivity().contains("Double Tap"));
    EXPECT_TRUE(waitUntil(
        [&] { return logText().contains("\tMini-display mode is disabled, Zoom ignored."); }));
    singleScreenActive = singleBefore;
}

TEST_F(HomePointer, TheCursorHidesOnItsTimerAndOverTheMediaDisplay)
{
    hideMousePointer.reset(true);
    hideMouseTimer = 60ms;
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    CursorAutoHide *hide = page->cursorAutoHide();
    QWidget *canvas = page->canvas();
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(waitUntil([&] { return canvas->cursor().shape() == Qt::BlankCursor; }, 2000));

    // A move over the page shows it and arms the timer again.
    QWidget *target = page->mainLayer();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(hide->hideTimerRunning());
    EXPECT_TRUE(waitUntil([&] { return canvas->cursor().shape() == Qt::BlankCursor; }, 2000));

    // A layer that comes over the page (a notification) and goes again under a pointer
    // that stands still leaves it hidden: the layer shows the window's cursor, and the
    // page hearing the pointer leave for the layer is no leaving of the window.
    auto *cover = new QWidget(page.get());
    cover->setGeometry(page->rect());
    cover->show();
    QEvent coveredLeave(QEvent::Leave);
    QCoreApplication::sendEvent(canvas, &coveredLeave);
    EXPECT_EQ(cover->cursor().shape(), Qt::BlankCursor);
    // Moving over the layer is moving over the jukebox: shown, and hidden again later.
    QMouseEvent overCover(QEvent::MouseMove, QPointF(9, 9), cover->mapToGlobal(QPointF(9, 9)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cover, &overCover);
    EXPECT_EQ(cover->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(waitUntil([&] { return cover->cursor().shape() == Qt::BlankCursor; }, 2000));
    delete cover;
    QEvent uncovered(QEvent::Enter);
    QCoreApplication::sendEvent(canvas, &uncovered);
    EXPECT_EQ(canvas->cursor().shape(), Qt::BlankCursor);

    // Leaving the window shows it with no timer; coming back (from another window that lay
    // over it, say) arms the timer where the pointer stands.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.get(), &leave);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(hide->hideTimerRunning());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(page.get(), &enter);
    EXPECT_TRUE(hide->hideTimerRunning());
    EXPECT_TRUE(waitUntil([&] { return canvas->cursor().shape() == Qt::BlankCursor; }, 2000));
    // Switching hiding off shows it at once.
    hideMousePointer.set(false);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(hide->hideTimerRunning());

    // The media display's pictures have no pointer over them, whatever the page shows.
    QWidget *frame = page->mediaDisplay()->findChild<QWidget *>("mediaFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->cursor().shape(), Qt::BlankCursor);
}
