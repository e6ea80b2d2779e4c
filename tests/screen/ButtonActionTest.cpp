// The button dispatcher: every action name reaches its handler with its argument, nothing
// else does, and the small handlers that live with the dispatcher.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestSupport.h"
#include "core/Async.h"
#include "core/Log.h"
#include "playback/Messages.h"
#include "playback/SelectorState.h"
#include "playback/TrackPlayer.h"
#include "screen/ButtonAction.h"
#include "screen/ButtonHandlers.h"
#include "screen/ExitQuestion.h"
#include "screen/JukeboxApp.h"
#include "settings/Settings.h"

namespace {

// One call that got as far as the runner. The defaulted comparison lets a test compare a whole
// vector of calls with the expected one.
struct Dispatched
{
    QString handler;
    QString argument;
    bool operator==(const Dispatched &) const = default;
};

// GoogleTest finds this by argument lookup when an expectation fails, so a mismatch prints as
// processSelectorKey(A) and not as raw bytes.
std::ostream &operator<<(std::ostream &os, const Dispatched &d)
{
    return os << d.handler.toStdString() << "(" << d.argument.toStdString() << ")";
}

// Swaps the runner, the last step of a dispatch, for one that records the row's handler and
// argument, so no real handler runs. Tests about what a handler does put the real runner back by
// setting an empty one.
class ButtonActionTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The co_return makes this lambda a coroutine, which the runner's type requires. It holds
        // a pointer to the fixture, so it must not stay installed after the test.
        setButtonRunnerForTesting([this](ButtonRow row) -> QCoro::Task<> {
            dispatched.push_back({ row.handler, row.argument });
            co_return;
        });
    }
    void TearDown() override
    {
        // Goes before the base class tears down, while the fixture that the recording runner
        // points to still exists.
        setButtonRunnerForTesting({});
        AppFolderTest::TearDown();
    }
    // Dispatches the name and lets a handler that was only started run.
    std::vector<Dispatched> dispatch(const QString &name)
    {
        // Without this the result would also hold the calls of earlier names, and the comparisons
        // with exactly one call would fail.
        dispatched.clear();
        runTask(ButtonAction(name));
        QCoreApplication::processEvents();
        return dispatched;
    }

    std::vector<Dispatched> dispatched;
};

} // namespace

TEST_F(ButtonActionTest, EveryActionNameReachesItsHandlerWithItsArgument)
{
    struct Case
    {
        QString name;
        QString handler;
        QString argument;
        // True where the dispatcher awaits the handler, false where it only starts it.
        bool waits;
    };
    std::vector<Case> cases;
    for (char c = '0'; c <= '9'; ++c) {
        cases.push_back(
            { QStringLiteral("BTN_") + QChar(c), "processSelectorKey", QString(QChar(c)), true });
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        cases.push_back(
            { QStringLiteral("BTN_") + QChar(c), "processSelectorKey", QString(QChar(c)), true });
    }
    // The number becomes the argument as plain decimal text: BTN_SKIN_7 must give selectSkin with
    // "7".
    for (int n = 1; n <= 20; ++n) {
        cases.push_back(
            { QStringLiteral("BTN_SKIN_%1").arg(n), "selectSkin", QString::number(n), true });
    }
    const std::vector<Case> plain = {
        { "BTN_BACKSPACE", "clearSelector", "", false },
        { "BTN_COIN1", "insertCoin1", "", false },
        { "BTN_COIN2", "insertCoin2", "", false },
        { "BTN_COIN3", "insertCoin3", "", false },
        { "BTN_COIN4", "insertCoin4", "", false },
        { "BTN_CLEARQUEUE", "clearQueue", "", false },
        { "BTN_COMINGUPSCROLL", "soundOnlyAction", "", false },
        { "BTN_EXIT", "exitProgram", "", false },
        { "BTN_FIRSTPG", "firstPageAction", "", false },
        { "BTN_FREEPLAY", "toggleFreePlay", "", false },
        { "BTN_FREEPLAY_OFF", "freePlayOff", "", false },
        { "BTN_FREEPLAY_ON", "freePlayOn", "", false },
        { "BTN_GUI_DOWN", "guiDownAction", "", false },
        { "BTN_GUI_LEFT", "guiLeftAction", "", false },
        { "BTN_GUI_NEXT", "soundOnlyAction", "", false },
        { "BTN_GUI_PREV", "soundOnlyAction", "", false },
        { "BTN_GUI_RIGHT", "guiRightAction", "", true },
        { "BTN_GUI_SELECT", "guiSelectAction", "", true },
        { "BTN_GUI_UP", "guiUpAction", "", false },
        { "BTN_LASTPG", "lastPageAction", "", false },
        { "BTN_LOOP", "toggleLoop", "", false },
        { "BTN_NEXTPG", "pageRightAction", "", false },
        { "BTN_NEXTALPHA", "nextLetterAction", "", false },
        { "BTN_PAUSE", "togglePause", "", true },
        { "BTN_PAUSE_OFF", "resumePlayback", "", true },
        { "BTN_PAUSE_ON", "pausePlayback", "", true },
        { "BTN_PLAYSTIMULATOR", "soundOnlyAction", "", false },
        { "BTN_PREVPG", "pageLeftAction", "", false },
        { "BTN_PREVALPHA", "previousLetterAction", "", false },
        { "BTN_POPULAR", "togglePopularMode", "", false },
        { "BTN_RADIO", "toggleRadioMode", "", false },
        { "BTN_RADIO_OFF", "radioModeOff", "", false },
        { "BTN_RADIO_ON", "radioModeOn", "", false },
        { "BTN_RANDOM", "queueRandomTrack", "", true },
        { "BTN_SCREENSHOT", "saveScreenshot", "", false },
        { "BTN_SELECT", "selectFocusedTitle", "", true },
        { "BTN_SHUTDOWN", "shutdownAction", "", false },
        { "BTN_SHUFFLE", "toggleShuffle", "", true },
        { "BTN_SKIP", "skipTrack", "", true },
        { "BTN_SKIP_ALBUM", "skipAlbum", "", true },
        { "BTN_SKIPBACK", "skipBack", "", true },
        { "BTN_SKIPLAST", "skipLast", "", true },
        { "BTN_SKIN_NEXT", "nextSkin", "", true },
        { "BTN_SKIN_PREV", "previousSkin", "", true },
        { "BTN_TOPTUNE", "topTuneAction", "", false },
        { "BTN_TRANS_DOWN", "transparencyDownAction", "", false },
        { "BTN_TRANS_UP", "transparencyUpAction", "", false },
        { "BTN_VOL_DOWN", "volumeDown", "", true },
        { "BTN_VOL_MAX", "volumeMax", "", true },
        { "BTN_VOL_MIN", "volumeMin", "", true },
        { "BTN_VOL_MUTE", "toggleMute", "", true },
        { "BTN_VOL_UP", "volumeUp", "", true },
        { "BTN_ZOOM", "toggleMediaZoom", "", true },
        { "BTN_EXIT_CONFIRM", "exitQuestion", "", false },
    };
    cases.insert(cases.end(), plain.begin(), plain.end());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Comparing the whole list catches a name that reaches nothing as well as one that reaches
        // two handlers.
        EXPECT_EQ(dispatch(c.name), (std::vector<Dispatched> { { c.handler, c.argument } }));
        // Checked before the misspelt names below are dispatched, because the dispatcher records a
        // name here even when no handler matches it.
        EXPECT_EQ(currentMessageName, c.name);
        const ButtonRow *row = findButtonAction(c.name);
        // An assertion that ends the test, since the row is dereferenced next.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->waits, c.waits);
        // The same name in another case or with a blank reaches nothing.
        EXPECT_TRUE(dispatch(c.name.toLower()).empty());
        EXPECT_TRUE(dispatch(u' ' + c.name).empty());
        EXPECT_TRUE(dispatch(c.name + u' ').empty());
    }
    // The table holds nothing else: the vocabulary and the exit question.
    EXPECT_EQ(buttonActionTable().size(), cases.size());
    // 10 digits, 26 letters, 20 skins and 54 plain names make 110. Adding an action to the table
    // means adding its case here and raising this number.
    EXPECT_EQ(cases.size(), 110u);
    // Near misses: the numbers on either side of the skin range 1 to 20, a missing underscore,
    // another prefix and the empty name.
    for (const char *outside :
        { "BTN_SKIN_0", "BTN_SKIN_21", "BTN_VOLUP", "CMD_NEXTPG", "CMD_PREVPG", "" }) {
        EXPECT_TRUE(dispatch(QString::fromLatin1(outside)).empty()) << outside;
    }
}

TEST_F(ButtonActionTest, ANameOutsideTheVocabularyIsLoggedAboveLevelThreeOnly)
{
    openLog(4);
    // Level 3 is the highest that stays silent and 4 the first that writes. The silent press comes
    // first, before the name has been logged.
    debugLevel = 3;
    dispatch(QStringLiteral("BTN_NOSUCH"));
    EXPECT_EQ(currentMessageName, QStringLiteral("BTN_NOSUCH"));
    EXPECT_FALSE(logText().contains(QStringLiteral("BTN_NOSUCH")));
    debugLevel = 4;
    dispatch(QStringLiteral("BTN_NOSUCH"));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("BUTTON_ACTION: BTN_NOSUCH")));
    EXPECT_TRUE(log.contains(QStringLiteral("ButtonAction: UNDEFINED: \"BTN_NOSUCH\"")));
}

TEST_F(ButtonActionTest, WaitingHandlersAreAwaitedAndOthersOnlyStartedAndErrorsStayInTheLog)
{
    openLog(4);
    QStringList steps;
    // The row is taken by value because it is used again after the pause, when the call that
    // started the coroutine may already have returned.
    setButtonRunnerForTesting([&steps](ButtonRow row) -> QCoro::Task<> {
        steps << row.name + QStringLiteral(" begins");
        auto pause = delayMs(20);
        co_await pause;
        // Thrown after the pause, so the error comes out of a suspended task and not straight out
        // of the call.
        if (row.name == QStringLiteral("BTN_SKIP")) {
            throw std::runtime_error("the volume mixer is gone");
        }
        steps << row.name + QStringLiteral(" ends");
    });
    // The coroutine reaches its captures through this lambda object, so the lambda is a named
    // local that outlives the run.
    const auto press = [&]() -> QCoro::Task<> {
        try {
            auto waited = ButtonAction(QStringLiteral("BTN_SHUFFLE"));
            co_await waited;
            steps << QStringLiteral("after BTN_SHUFFLE");
            auto failing = ButtonAction(QStringLiteral("BTN_SKIP"));
            co_await failing;
            steps << QStringLiteral("after BTN_SKIP");
            auto started = ButtonAction(QStringLiteral("BTN_LOOP"));
            co_await started;
            steps << QStringLiteral("after BTN_LOOP");
        } catch (const std::exception &) {
            // Recorded only if an error escapes the dispatcher. The exact list below has no such
            // step, so an escape fails the test.
            steps << QStringLiteral("the error reached the caller");
        }
    };
    runTask(press());
    // BTN_LOOP is still in its 20 ms pause when press() ends. Waiting for it also keeps the runner
    // from writing to the local list after the test has left.
    EXPECT_TRUE(waitUntil([&] { return steps.contains(QStringLiteral("BTN_LOOP ends")); }, 1000));
    // "after BTN_SHUFFLE" follows the handler's end because it was awaited, while "after BTN_LOOP"
    // comes before it. BTN_SKIP has no end step because it threw, yet the next press still runs.
    EXPECT_EQ(steps,
        QStringList(
            { "BTN_SHUFFLE begins", "BTN_SHUFFLE ends", "after BTN_SHUFFLE", "BTN_SKIP begins",
                "after BTN_SKIP", "BTN_LOOP begins", "after BTN_LOOP", "BTN_LOOP ends" }));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("ERROR:\tBTN_SKIP failed: the volume mixer is gone")));
}

// A step is 10, and the limits apply after it, not before: -1 up gives 9, where limiting first
// would give 10, and 150 down gives 140, cut to 100, not 90.
TEST_F(ButtonActionTest, TransparencyStepsStayWithinNoughtAndAHundred)
{
    setButtonRunnerForTesting({});
    struct Case
    {
        double start;
        const char *action;
        double result;
    };
    for (const Case &c : { Case { 95, "BTN_TRANS_UP", 100 }, Case { 5, "BTN_TRANS_DOWN", 0 },
             Case { -1, "BTN_TRANS_UP", 9 }, Case { -1, "BTN_TRANS_DOWN", 0 },
             Case { 150, "BTN_TRANS_DOWN", 100 }, Case { 150, "BTN_TRANS_UP", 100 },
             Case { 60, "BTN_TRANS_DOWN", 50 } }) {
        visualisationTransparency = c.start;
        dispatch(QString::fromLatin1(c.action));
        EXPECT_DOUBLE_EQ(visualisationTransparency, c.result) << c.action << " from " << c.start;
        // The opacity follows the transparency as a fraction, so 60 stepped down to 50 gives 0.5.
        EXPECT_DOUBLE_EQ(mediaOpacity.value(), c.result / 100.0);
    }
}

TEST_F(ButtonActionTest, TopTuneOnlyMarksTheSelectionInvalid)
{
    setButtonRunnerForTesting({});
    // Starts from true so that the false below can only come from the press.
    selectionValid = true;
    dispatch(QStringLiteral("BTN_TOPTUNE"));
    EXPECT_FALSE(selectionValid);
}

TEST_F(ButtonActionTest, TheExitQuestionOpensOnceOverTheWindow)
{
    setButtonRunnerForTesting({});
    // The action name carries no window, so the handler has to find this one by itself. It must
    // exist before the first press.
    JukeboxApp window;
    dispatch(QStringLiteral("BTN_EXIT_CONFIRM"));
    dispatch(QStringLiteral("BTN_EXIT_CONFIRM"));
    const auto boxes = window.findChildren<ExitQuestion *>(QStringLiteral("confirmExit"));
    // The second press must not add another box. This ends the test on a wrong count, as first()
    // needs a list that is not empty.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), QStringLiteral("Are you sure you want to exit?"));
    EXPECT_EQ(boxes.first()->parentWidget(), &window);
    // Dismissed while its parent is still alive, because the window is a local and deletes its
    // children when the test returns.
    boxes.first()->cancel();
}
