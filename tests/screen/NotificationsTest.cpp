// The notification queue (what is dropped, replaced and queued) and the notification
// box on a real window: its size, its course, its pixels and how it goes away.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

#include "RecordingPresenter.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "models/Notice.h"
#include "screen/ExitQuestion.h"
#include "screen/JukeboxApp.h"
#include "screen/NotificationOverlay.h"
#include "screen/OptionsMenu.h"
#include "screen/SnackbarView.h"
#include "settings/Settings.h"

namespace {

// Drives the one shared notification queue through showSnackbar and showSnackbarWhenAllowed and
// checks what reaches the presenter, what is logged and what a window then paints. The queue tests
// put a recording presenter in place of a window. The window tests build on the same fixture but
// let a real JukeboxApp present, and the layout and curve functions are tested on their own in
// between. Queue, presenter, switches and screen areas are state that outlives a test, so they are
// set before it and put back after it. Steps that depend on time either wait for the queue or jump
// the box to a chosen millisecond.
SnackbarRequest titled(const QString &title) { return infoNotice(QChar(0xE0C1), title); }

// Gives a test an empty queue, notifications switched on and unsuppressed, and a presenter that
// records requests instead of drawing them. NotificationWindow derives from it and swaps the
// presenter for a real window.
class NotificationQueue : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The log has to be open before the first request, because several tests prove a dropped
        // request by its log line.
        openLog(5);
        snackbarQueue().clear();
        snackbarQueue().setPresenter(&presenter);
        notificationsEnabled.reset(true);
        snackbarsSuppressed.reset(false);
    }
    void TearDown() override
    {
        snackbarQueue().clear();
        // The queue keeps a pointer to a member of this fixture and outlives it, so it must let go
        // before the fixture is destroyed.
        snackbarQueue().setPresenter(nullptr);
        notificationsEnabled.reset(true);
        // Left at true, the opposite of SetUp, so a test outside this fixture must lift the
        // suppression itself before it can see a notification.
        snackbarsSuppressed.reset(true);
        AppFolderTest::TearDown();
    }
    // Counts over the whole log text, so the numbers add up within a test: a second drop is
    // expected as 2, not as 1.
    int logCount(const QString &text) const { return int(logText().count(text)); }

    RecordingPresenter presenter;
};

} // namespace

TEST_F(NotificationQueue, DroppedWhileSwitchedOffOrSuppressed)
{
    // Of the four combinations, just enabled and not suppressed lets a request through; either
    // switch alone is enough to drop it.
    struct Case
    {
        bool enabled;
        bool suppressed;
        bool shown;
    } cases[] = { { false, false, false }, { true, true, false }, { false, true, false },
        { true, false, true } };
    int n = 0;
    for (const Case &c : cases) {
        notificationsEnabled.reset(c.enabled);
        snackbarsSuppressed.reset(c.suppressed);
        const size_t before = presenter.shown.size();
        // The running number makes the titles differ, so a request cannot be dropped as a repeat
        // of the one before and be mistaken for one stopped by the switches.
        showSnackbar(titled(QStringLiteral("request %1").arg(++n)));
        EXPECT_EQ(presenter.shown.size() > before, c.shown) << n;
    }
    // Both reasons for dropping write the same line, hence 3 for the three cases that are not
    // shown.
    EXPECT_EQ(logCount("[SnackbarQueue]: 🍿Notifications disabled, snackbar skipped."), 3);
}

TEST_F(NotificationQueue, OnlyARepeatOfTheTextOnScreenIsDropped)
{
    showSnackbar(titled("Screen shot saved."));
    showSnackbar(titled("Screen shot saved."));
    EXPECT_EQ(logCount("[SnackbarQueue]: 🍿 Duplicate message ignored."), 1);
    SnackbarRequest emptyLine = titled("Screen shot saved.");
    emptyLine.line2 = QString(); // an empty line reads like an absent one
    showSnackbar(emptyLine);
    EXPECT_EQ(logCount("[SnackbarQueue]: 🍿 Duplicate message ignored."), 2);
    // Ends the notification as if its time were up. The queue must have noticed before the same
    // text is sent again, or that text would still count as a repeat.
    presenter.finish();
    ASSERT_TRUE(waitUntil([] { return !snackbarQueue().showing(); }));
    // Gone from the screen: the same text again (a second screenshot) is shown again.
    showSnackbar(titled("Screen shot saved."));
    EXPECT_EQ(logCount("[SnackbarQueue]: 🍿 Duplicate message ignored."), 2);
    EXPECT_TRUE(presenter.onScreen());

    SnackbarRequest otherLine = titled("Screen shot saved.");
    otherLine.line2 = QStringLiteral("in the screenshots folder");
    showSnackbar(otherLine);
    showSnackbar(titled("Screen shot saved."));
    // Four of the six requests were shown: the first, the one after finish(), the one with a
    // second line, and the plain one again. The last passes because it is compared with the text
    // on screen, not with earlier ones.
    EXPECT_EQ(presenter.titles(), QStringList(4, QStringLiteral("Screen shot saved.")));
    // The three lines are joined with a bar and an absent line counts as empty, so a title alone
    // ends in two bars.
    EXPECT_EQ(snackbarQueue().currentText(), QString("Screen shot saved.||"));
}

TEST_F(NotificationQueue, ANewRequestClosesTheOneOnScreenAndShowsAtOnce)
{
    showSnackbar(titled("first"));
    showSnackbar(titled("second"));
    // The replaced notification is asked to close once, and the second is on screen without any
    // turn of the event loop in between.
    EXPECT_EQ(presenter.closeRequests, 1);
    EXPECT_EQ(presenter.titles(), QStringList({ "first", "second" }));
    ASSERT_TRUE(snackbarQueue().current().has_value());
    EXPECT_EQ(snackbarQueue().current()->title, QString("second"));
    EXPECT_TRUE(presenter.onScreen());
}

TEST_F(NotificationQueue, AWaitingRequestFollowsFiftyMillisecondsAfterTheOneBeforeIt)
{
    // The window reports a close a turn later: a request made meanwhile starts first,
    // the waiting one comes 50 ms after that one has gone.
    presenter.closeLater = true;
    showSnackbar(titled("first"));
    showSnackbar(titled("waits for first to go"));
    showSnackbar(titled("made meanwhile"));
    EXPECT_EQ(presenter.titles(), QStringList({ "first", "made meanwhile" }));
    // Delivers the late report that "first" has closed. It must not start the waiting request,
    // because "made meanwhile" is on screen by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(snackbarQueue().pending(), 1);

    QElapsedTimer sinceClose;
    presenter.finish();
    sinceClose.start();
    ASSERT_TRUE(waitUntil([&] { return presenter.shown.size() == 3; }, 2000));
    // The clock starts after finish() has returned, so it can read slightly less than the real
    // gap; 5 ms are allowed for that. The upper limit is just the 2000 ms of the wait above.
    EXPECT_GE(sinceClose.elapsed(), SnackbarQueue::gapMs - 5);
    EXPECT_EQ(presenter.titles().last(), QString("waits for first to go"));
    EXPECT_EQ(snackbarQueue().pending(), 0);
}

// What happens at the start, before notifications may show, is kept: shown as soon as the
// suppression ends, one after the other (neither closes the other), and only once; with
// notifications switched off by then it is dropped.
TEST_F(NotificationQueue, NoticesFromTheStartWaitUntilNotificationsMayShow)
{
    showSnackbarWhenAllowed(titled("shown at once"));
    EXPECT_EQ(presenter.titles(), QStringList({ "shown at once" }));
    presenter.finish();
    ASSERT_TRUE(waitUntil([] { return !snackbarQueue().showing(); }));

    snackbarsSuppressed.set(true);
    // Two requests are held back so that their order can be checked: the first appears when the
    // suppression ends, the second after the first has finished.
    showSnackbarWhenAllowed(titled("key bindings refused"));
    showSnackbarWhenAllowed(titled("skin not loaded"));
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(snackbarQueue().deferred(), 2);
    // set() is used here where the fixture uses reset(): the next line expects the held request to
    // be on screen as soon as the call returns.
    snackbarsSuppressed.set(false);
    EXPECT_EQ(presenter.titles(), QStringList({ "shown at once", "key bindings refused" }));
    EXPECT_EQ(presenter.closeRequests, 0);
    presenter.finish();
    ASSERT_TRUE(waitUntil([&] { return presenter.shown.size() == 3; }, 2000));
    EXPECT_EQ(presenter.titles().last(), QString("skin not loaded"));
    presenter.finish();
    // Another round of suppression must not bring back requests that were already shown, so the
    // count stays at 3.
    snackbarsSuppressed.set(true);
    snackbarsSuppressed.set(false);
    EXPECT_EQ(presenter.shown.size(), 3u);

    // Without a place on the screen yet (no areas laid out), it waits for one.
    presenter.bounds = QRectF();
    snackbarsSuppressed.set(true);
    showSnackbarWhenAllowed(titled("waits for a place"));
    snackbarsSuppressed.set(false);
    EXPECT_EQ(presenter.shown.size(), 3u);
    presenter.bounds = QRectF(0, 0, 1280, 720);
    // The new bounds are followed by a further round of suppression, whose end makes the queue try
    // the held request again.
    snackbarsSuppressed.set(true);
    snackbarsSuppressed.set(false);
    EXPECT_EQ(presenter.titles().last(), QString("waits for a place"));
    presenter.finish();
    ASSERT_TRUE(waitUntil([] { return !snackbarQueue().showing(); }));

    // Its own area, laid out after the request was made: looked up when it can show.
    QRectF area;
    snackbarsSuppressed.set(true);
    // The area is captured by reference, so the value assigned later is the one found when the
    // queue asks. The variable must live as long as the request waits.
    showSnackbarWhenAllowed(titled("in an area laid out later"), [&area] { return area; });
    snackbarsSuppressed.set(false);
    // The presenter has usable bounds at this point, yet the request keeps waiting: an empty area
    // of its own is not replaced by the default one.
    EXPECT_EQ(presenter.shown.size(), 4u);
    area = QRectF(1920, 0, 1280, 1024);
    snackbarsSuppressed.set(true);
    snackbarsSuppressed.set(false);
    ASSERT_EQ(presenter.shown.size(), 5u);
    EXPECT_EQ(presenter.titles().last(), QString("in an area laid out later"));
    EXPECT_EQ(presenter.shown.back().second, area);
    presenter.finish();

    snackbarsSuppressed.set(true);
    showSnackbarWhenAllowed(titled("never seen"));
    // Switched off while the request is held. The end of the suppression then empties the list,
    // and switching on again must not revive it, so the count stays at 5.
    notificationsEnabled.set(false);
    snackbarsSuppressed.set(false);
    EXPECT_EQ(snackbarQueue().deferred(), 0);
    notificationsEnabled.set(true);
    snackbarsSuppressed.set(true);
    snackbarsSuppressed.set(false);
    EXPECT_EQ(presenter.shown.size(), 5u);
}

TEST_F(NotificationQueue, WithoutAWindowRequestsAreDroppedSilently)
{
    // Notifications are still switched on here, so the missing presenter is the sole reason for
    // the drop, and unlike the other drops it leaves no log line.
    snackbarQueue().setPresenter(nullptr);
    showSnackbar(titled("nobody sees this"));
    EXPECT_FALSE(snackbarQueue().showing());
    EXPECT_FALSE(snackbarQueue().currentText().has_value());
    EXPECT_FALSE(logText().contains("[SnackbarQueue]"));
}

TEST_F(NotificationQueue, BoundsDefaultToTheWindowsDefaultAndAreLogged)
{
    presenter.bounds = QRectF(1920, 0, 1280, 1024);
    showSnackbar(titled("default bounds"));
    SnackbarRequest placed = titled("given bounds");
    // Bounds in the request win over the presenter's, which apply to the first request because it
    // names none.
    placed.bounds = QRectF(0, 0, 1920, 1080);
    showSnackbar(placed);
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[0].second, QRectF(1920, 0, 1280, 1024));
    EXPECT_EQ(presenter.shown[1].second, QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(logText().contains("[SnackbarQueue]: 🍿 Effective bounds: Position: "
                                   "⬅️1920,⬆️0\tSize: ↔️1280 x ↕️1024"));
}

TEST(NotificationBox, WidthsAndPositions)
{
    SnackbarRequest none;
    SnackbarRequest blank;
    blank.title = QStringLiteral("   ");
    SnackbarRequest longLine;
    longLine.title = QString(400, u'W');
    SnackbarRequest small = titled("OK");
    const double smallNatural = snackbarNaturalWidth(small);
    // The fixed parts alone add up to 96, so even a short title must come out wider than that.
    EXPECT_GT(smallNatural, 64.0 + 16.0 + 16.0);

    struct Case
    {
        const char *what;
        // A reference, so the requests above must stay alive until the loop has run.
        const SnackbarRequest &request;
        double boundsWidth;
        double boxWidth;
    } cases[] = {
        { "no lines", none, 1280, 132 },
        { "a blank line is not measured", blank, 1280, 132 },
        { "a very long line", longLine, 1280, 0.85 * 1280 + 32 },
        { "bounds narrower than 117.6", longLine, 100, 132 },
        { "a short title", small, 1280, std::max(smallNatural, 100.0) + 32 },
    };
    for (const Case &c : cases) {
        const SnackbarLayout layout = snackbarLayout(c.request, c.boundsWidth);
        // The content width is capped at 0.85 of the bounds but never goes below 100, and 32 is
        // added. With bounds of 1280 the cap gives 1088 and a box of 1120; with bounds of 100 it
        // gives 85, so the minimum applies and the box is 132.
        EXPECT_NEAR(layout.boxWidth, c.boxWidth, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(layout.start, c.boundsWidth) << c.what;
        // The box starts just outside the right edge and leaves just outside the left one. For
        // bounds of 1280 and a box of 132 it rests at 1132; for bounds of 100 it rests at -48,
        // partly outside them.
        EXPECT_DOUBLE_EQ(layout.rest, c.boundsWidth - layout.boxWidth - 16) << c.what;
        EXPECT_DOUBLE_EQ(layout.exit, -layout.boxWidth) << c.what;
    }
}

TEST(NotificationBox, SlidesInRestsAndSlidesOutOnItsCurves)
{
    const SnackbarRequest request = titled("defaults"); // 900 + 2000 + 600 ms
    const SnackbarLayout layout = snackbarLayout(request, 1280);
    // The box slides in until 900, rests until 2900 and slides out until 3500. The cases take both
    // ends and the middle of these stretches.
    const double total = 3500;
    struct Case
    {
        double ms;
        double x;
        double opacity;
    } cases[] = {
        { 0, layout.start, 0.0 },
        { 450, (layout.start + layout.rest) / 2, 0.315 }, // ease-in-out and ease-in halfway
        { 900, layout.rest, 1.0 },
        { 1900, layout.rest, 1.0 },
        { 2900, layout.rest, 1.0 },
        { 3200, (layout.rest + layout.exit) / 2, 1.0 - 0.685 }, // ease-out halfway
        { 3500, layout.exit, 0.0 },
    };
    for (const Case &c : cases) {
        // Both functions take the elapsed share of the whole course, not milliseconds: 450 ms is
        // 450 / 3500, about 0.129.
        EXPECT_NEAR(snackbarPositionAt(request, layout, c.ms / total), c.x, 0.5) << c.ms;
        EXPECT_NEAR(snackbarOpacityAt(request, c.ms / total), c.opacity, 0.01) << c.ms;
    }
}

namespace {

// Runs the queue against a shown 1280 x 720 window, so requests end up as a painted box that can
// be measured and tapped.
class NotificationWindow : public NotificationQueue
{
protected:
    void SetUp() override
    {
        NotificationQueue::SetUp();
        // Takes the recording presenter out before the window is built, since the window brings
        // its own.
        snackbarQueue().setPresenter(nullptr);
        window = std::make_unique<JukeboxApp>(); // installs its notification layer
        window->resize(1280, 720);
        window->show();
        // Requests without bounds of their own are placed in the secondary area, here the whole
        // window.
        secondaryArea.reset(QRectF(0, 0, 1280, 720));
    }
    void TearDown() override
    {
        window.reset();
        secondaryArea.reset(QRectF());
        NotificationQueue::TearDown();
    }
    SnackbarView *view() const { return window->notificationOverlay()->view(); }
    // Paints the window with its children into an image, so pixel checks do not depend on what
    // covers it on the desktop.
    QImage frame() const { return window->grab().toImage(); }

    std::unique_ptr<JukeboxApp> window;
};

} // namespace

TEST_F(NotificationWindow, RestsSixteenPixelsFromTheRightAndAHundredEightyAboveTheBottom)
{
    SnackbarRequest request = titled("Playback paused.");
    request.backgroundColor = snackbarErrorColor;
    showSnackbar(request);
    ASSERT_NE(view(), nullptr);
    view()->setTime(1500); // resting
    const QRectF box = view()->boxRect();
    EXPECT_DOUBLE_EQ(box.right(), 1280 - 16);
    // The 180 are measured to the top edge of the box: it spans 540 to 636, which leaves 84 below
    // it.
    EXPECT_DOUBLE_EQ(box.top(), 720 - 180);
    EXPECT_DOUBLE_EQ(box.width(), view()->layout().boxWidth);
    EXPECT_DOUBLE_EQ(box.height(), 16 + 64 + 16);

    const QImage image = frame();
    // Inside the box, clear of the icon and the text: the background colour.
    EXPECT_EQ(
        image.pixelColor(QPoint(int(box.right()) - 6, int(box.center().y()))), snackbarErrorColor);
    // Just right of it and just above it: not the box.
    EXPECT_NE(
        image.pixelColor(QPoint(int(box.right()) + 8, int(box.center().y()))), snackbarErrorColor);
    EXPECT_NE(
        image.pixelColor(QPoint(int(box.center().x()), int(box.top()) - 8)), snackbarErrorColor);
    // The title is drawn in grey 500.
    bool greyText = false;
    // Searches the strip right of the icon, in the upper 24 rows of the content, and stops at the
    // first match. Smoothed glyph edges blend with the background, so a pixel within 12 of 0x9E in
    // all three channels is enough.
    for (int x = int(box.left()) + 16 + 64 + 12; x < box.right() - 16 && !greyText; ++x) {
        for (int y = int(box.top()) + 16; y < box.top() + 40 && !greyText; ++y) {
            const QColor c = image.pixelColor(x, y);
            greyText = std::abs(c.red() - 0x9E) < 12 && std::abs(c.green() - 0x9E) < 12
                && std::abs(c.blue() - 0x9E) < 12;
        }
    }
    EXPECT_TRUE(greyText);

    // One millisecond before the end, so the box is still there to be asked. Its exit position is
    // minus its own width, which brings its right edge to about 0.
    view()->setTime(3500 - 1); // nearly gone: left of the bounds, transparent
    EXPECT_LT(view()->boxRect().right(), 1.0);
    EXPECT_LT(view()->opacity(), 0.01);
}

TEST_F(NotificationWindow, EndsByItselfAndTheNextShowsAfterIt)
{
    SnackbarRequest quick = titled("quick");
    // The three stretches are cut to 90 ms in all, so the notification can run out in real time.
    quick.slideInMs = 30;
    quick.holdMs = 30;
    quick.slideOutMs = 30;
    showSnackbar(quick);
    ASSERT_TRUE(snackbarQueue().showing());
    ASSERT_TRUE(waitUntil([] { return !snackbarQueue().showing(); }, 2000));
    EXPECT_FALSE(window->notificationOverlay()->isVisible());
    showSnackbar(titled("after"));
    // With nothing on screen the next request shows within the call; the 50 ms gap does not apply
    // to it.
    EXPECT_TRUE(window->notificationOverlay()->isVisible());
}

TEST_F(NotificationWindow, ATapAnywhereClosesItAndItNeverTakesTheFocus)
{
    auto *field = new QLineEdit(window.get());
    field->setGeometry(10, 10, 200, 30);
    field->show();
    window->activateWindow();
    field->setFocus();
    // Window activation and focus arrive through the event loop, so the test waits for them before
    // it relies on them.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    showSnackbar(titled("tap me"));
    ASSERT_TRUE(window->notificationOverlay()->isVisible());
    EXPECT_TRUE(field->hasFocus());
    // The tap lands on the field's spot but reaches only the notification layer.
    QWidget *hit = window->childAt(QPoint(20, 20));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(
        hit == window->notificationOverlay() || window->notificationOverlay()->isAncestorOf(hit));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hit, &press);
    // Checked without waiting: the press ends the notification during its own delivery.
    EXPECT_FALSE(snackbarQueue().showing());
    EXPECT_FALSE(window->notificationOverlay()->isVisible());
    EXPECT_TRUE(field->hasFocus());

    // A tap on the box itself dismisses it too, without its slide-out.
    showSnackbar(titled("tap the box"));
    view()->setTime(1500);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 30), QPointF(30, 30),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &release);
    EXPECT_FALSE(snackbarQueue().showing());
}

// Two monitors side by side in the window: the notice on the second takes that monitor's
// taps; the first monitor's reach its page as without a notice.
TEST_F(NotificationWindow, OnTwoMonitorsTheNoticeTakesOnlyTheTapsOfItsMonitor)
{
    auto *field = new QLineEdit(window.get());
    field->setGeometry(10, 10, 200, 30);
    field->show();
    primaryArea.reset(QRectF(0, 0, 640, 720));
    secondaryArea.reset(QRectF(640, 0, 640, 720));
    showSnackbar(titled("now playing"));
    NotificationOverlay *layer = window->notificationOverlay();
    ASSERT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), QRect(640, 0, 640, 720));
    // The field itself must be found here, which shows that the layer does not cover the first
    // monitor, not even transparently.
    EXPECT_EQ(window->childAt(QPoint(20, 20)), field);
    QWidget *hit = window->childAt(QPoint(700, 20));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == layer || layer->isAncestorOf(hit));
    // The box still rests 16 px from its bounds' right edge, in window coordinates.
    view()->setTime(1500);
    // boxRect() is relative to the layer's area, which starts at 640. The right edge lies at 624
    // in it and so at 1264 in the window.
    EXPECT_DOUBLE_EQ(
        layer->area()->mapTo(window.get(), view()->boxRect().topRight()).x(), 1280 - 16);

    // A notice on the first monitor takes the first monitor's.
    SnackbarRequest onFirst = titled("skin loaded");
    onFirst.bounds = QRectF(0, 0, 640, 720);
    showSnackbar(onFirst);
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 640, 720));
    QWidget *beside = window->childAt(QPoint(700, 20));
    // Also holds when no child lies at that point, since childAt() then returns null.
    EXPECT_TRUE(beside != layer && !layer->isAncestorOf(beside));
    // TearDown puts back the secondary area but not this one.
    primaryArea.reset(QRectF());
}

TEST_F(NotificationWindow, ANewNotificationLeavesTheExitQuestionOpen)
{
    ExitQuestion *question = showExitConfirmation(window.get());
    // Becomes null if the question is destroyed, so it is checked before the plain pointer is used
    // again.
    QPointer<ExitQuestion> alive(question);
    showSnackbar(titled("one"));
    showSnackbar(titled("two"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(question->isVisible());
    ASSERT_TRUE(snackbarQueue().current().has_value());
    EXPECT_EQ(snackbarQueue().current()->title, QString("two"));
    question->cancel();
}

TEST_F(NotificationWindow, TheBoxCarriesItsLinesAsItsLabel)
{
    SnackbarRequest request;
    request.backgroundColor = snackbarInfoColor;
    showSnackbar(request);
    ASSERT_NE(view(), nullptr);
    // Without any line the name falls back to a fixed word, so the box still has one to announce.
    EXPECT_EQ(view()->accessibleName(), QString("Snackbar"));
    EXPECT_EQ(view()->layout().boxWidth, 132);
    EXPECT_EQ(view()->accessibleDescription(), QString("Double tap or swipe to dismiss"));

    SnackbarRequest lines = titled("Title ");
    lines.line2 = QStringLiteral("Artist");
    lines.line3 = QStringLiteral(" Album ");
    showSnackbar(lines);
    // The lines are joined with line breaks and the result is trimmed as a whole: the space after
    // "Title" and the one before "Album" stay, the one at the very end goes.
    EXPECT_EQ(view()->accessibleName(), QString("Title \nArtist\n Album"));
}
