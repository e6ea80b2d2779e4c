/*
 * Maps each action name to one handler and runs it. ButtonAction records the name in
 * currentMessageName, finds the row in a table built on first use and gives a copy of it to
 * runRow, which calls the handler or an installed test runner. Plain functions are wrapped by
 * step, so every row has the same coroutine signature. The row's waits flag decides whether the
 * caller is held until the handler ends or the handler is started detached.
 */
#include "screen/ButtonAction.h"

#include <exception>

#include "core/Async.h"
#include "core/Log.h"
#include "playback/Credits.h"
#include "playback/Messages.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackButtons.h"
#include "playback/SelectorState.h"
#include "playback/Volume.h"
#include "screen/Browsing.h"
#include "screen/ButtonHandlers.h"
#include "screen/MediaDisplay.h"
#include "screen/SelectorEntry.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"

namespace {

ButtonRunner &buttonRunner()
{
    // Empty until a test installs a runner, and an empty one means that the rows' own handlers
    // run. As a function-local static it exists from the first call on, whatever the order in
    // which other statics are set up.
    static ButtonRunner runner;
    return runner;
}

// A handler that finishes before it returns, as a step.
std::function<QCoro::Task<>()> step(void (*handler)())
{
    // The returned closure holds the function pointer, and the coroutine reads it through that
    // closure, so the closure has to outlive the task. runRow sees to this by keeping the row in
    // its frame.
    return [handler]() -> QCoro::Task<> {
        handler();
        co_return;
    };
}

std::vector<ButtonRow> buildTable()
{
    std::vector<ButtonRow> table;
    // Rows added this way have an empty argument; the symbol and skin families below push their
    // rows directly because they carry one.
    const auto add = [&table](const char *name, const char *handler, bool waits,
                         std::function<QCoro::Task<>()> run) {
        table.push_back({ QString::fromLatin1(name), QString::fromLatin1(handler), QString(), waits,
            std::move(run) });
    };
    QStringList symbols;
    // Digits come first and then letters, which gives 36 symbols and fixes the order of the first
    // rows of the table.
    for (char c = '0'; c <= '9'; ++c) {
        symbols << QString(QChar(c));
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        symbols << QString(QChar(c));
    }
    for (const QString &symbol : symbols) {
        // The symbol is captured by value, as the list it comes from is gone once the table is
        // built. For "A" the row is BTN_A and runs processSelectorKey("A").
        table.push_back({ QStringLiteral("BTN_") + symbol, QStringLiteral("processSelectorKey"),
            symbol, true, [symbol] { return processSelectorKey(symbol); } });
    }
    add("BTN_BACKSPACE", "clearSelector", false, step(clearSelector));
    add("BTN_COIN1", "insertCoin1", false, insertCoin1);
    add("BTN_COIN2", "insertCoin2", false, insertCoin2);
    add("BTN_COIN3", "insertCoin3", false, insertCoin3);
    add("BTN_COIN4", "insertCoin4", false, insertCoin4);
    add("BTN_CLEARQUEUE", "clearQueue", false, clearQueue);
    add("BTN_COMINGUPSCROLL", "soundOnlyAction", false, step(soundOnlyAction));
    add("BTN_EXIT", "exitProgram", false, exitAction);
    add("BTN_FIRSTPG", "firstPageAction", false, step(firstPageAction));
    add("BTN_FREEPLAY", "toggleFreePlay", false, toggleFreePlay);
    add("BTN_FREEPLAY_OFF", "freePlayOff", false, freePlayOff);
    add("BTN_FREEPLAY_ON", "freePlayOn", false, freePlayOn);
    add("BTN_GUI_DOWN", "guiDownAction", false, step(guiDownAction));
    add("BTN_GUI_LEFT", "guiLeftAction", false, step(guiLeftAction));
    add("BTN_GUI_NEXT", "soundOnlyAction", false, step(soundOnlyAction));
    add("BTN_GUI_PREV", "soundOnlyAction", false, step(soundOnlyAction));
    add("BTN_GUI_RIGHT", "guiRightAction", true, step(guiRightAction));
    add("BTN_GUI_SELECT", "guiSelectAction", true, guiSelectAction);
    add("BTN_GUI_UP", "guiUpAction", false, step(guiUpAction));
    add("BTN_LASTPG", "lastPageAction", false, step(lastPageAction));
    add("BTN_LOOP", "toggleLoop", false, toggleLoop);
    add("BTN_NEXTPG", "pageRightAction", false, step(pageRightAction));
    add("BTN_NEXTALPHA", "nextLetterAction", false, step(nextLetterAction));
    add("BTN_PAUSE", "togglePause", true, togglePause);
    add("BTN_PAUSE_OFF", "resumePlayback", true, resumePlayback);
    add("BTN_PAUSE_ON", "pausePlayback", true, pausePlayback);
    add("BTN_PLAYSTIMULATOR", "soundOnlyAction", false, step(soundOnlyAction));
    add("BTN_PREVPG", "pageLeftAction", false, step(pageLeftAction));
    add("BTN_PREVALPHA", "previousLetterAction", false, step(previousLetterAction));
    add("BTN_POPULAR", "togglePopularMode", false, togglePopularMode);
    add("BTN_RADIO", "toggleRadioMode", false, toggleRadioMode);
    add("BTN_RADIO_OFF", "radioModeOff", false, radioModeOff);
    add("BTN_RADIO_ON", "radioModeOn", false, radioModeOn);
    add("BTN_RANDOM", "queueRandomTrack", true, queueRandomTrack);
    add("BTN_SCREENSHOT", "saveScreenshot", false, screenshotAction);
    add("BTN_SELECT", "selectFocusedTitle", true, selectFocusedTitle);
    add("BTN_SHUTDOWN", "shutdownAction", false, shutdownButtonAction);
    add("BTN_SHUFFLE", "toggleShuffle", true, toggleShuffle);
    add("BTN_SKIP", "skipTrack", true, skipTrack);
    add("BTN_SKIP_ALBUM", "skipAlbum", true, skipAlbum);
    add("BTN_SKIPBACK", "skipBack", true, skipBack);
    add("BTN_SKIPLAST", "skipLast", true, skipLast);
    for (int n = 1; n <= 20; ++n) {
        // The number is captured by value, so each row keeps its own: the seventh is BTN_SKIN_7
        // with the argument "7" and calls selectSkin(7). A reference would dangle after the loop.
        table.push_back({ QStringLiteral("BTN_SKIN_%1").arg(n), QStringLiteral("selectSkin"),
            QString::number(n), true, [n] { return selectSkin(n); } });
    }
    add("BTN_SKIN_NEXT", "nextSkin", true, nextSkin);
    add("BTN_SKIN_PREV", "previousSkin", true, previousSkin);
    add("BTN_TOPTUNE", "topTuneAction", false, step(topTuneAction));
    add("BTN_TRANS_DOWN", "transparencyDownAction", false, step(transparencyDownAction));
    add("BTN_TRANS_UP", "transparencyUpAction", false, step(transparencyUpAction));
    add("BTN_VOL_DOWN", "volumeDown", true, volumeDown);
    add("BTN_VOL_MAX", "volumeMax", true, volumeMax);
    add("BTN_VOL_MIN", "volumeMin", true, volumeMin);
    add("BTN_VOL_MUTE", "toggleMute", true, toggleMute);
    add("BTN_VOL_UP", "volumeUp", true, volumeUp);
    add("BTN_ZOOM", "toggleMediaZoom", true, toggleMediaZoom);
    // Beyond the vocabulary of the skins' icons: the exit question of the options menu,
    // for the Escape key of the shipped key bindings.
    add("BTN_EXIT_CONFIRM", "exitQuestion", false, exitQuestionAction);
    return table;
}

// Runs the row's handler (or the tests' runner) on a copy of the row, which lives in this
// frame until the handler is done.
QCoro::Task<> runRow(ButtonRow row)
{
    // The runner is copied into this frame, so installing another one while this action waits does
    // not destroy the function that is still running.
    if (const ButtonRunner runner = buttonRunner()) {
        auto handled = runner(row);
        co_await handled;
        co_return;
    }
    // The closure in row.run belongs to this frame's copy, so its captures stay valid across every
    // suspension of the handler.
    auto handled = row.run();
    co_await handled;
}

} // namespace

const std::vector<ButtonRow> &buttonActionTable()
{
    // Built once and never changed afterwards, so the row pointers that findButtonAction hands out
    // stay valid for the rest of the run.
    static const std::vector<ButtonRow> table = buildTable();
    return table;
}

const ButtonRow *findButtonAction(const QString &actionName)
{
    for (const ButtonRow &row : buttonActionTable()) {
        // The comparison is exact: "btn_exit" or "BTN_EXIT " finds nothing. Had two rows the same
        // name, the first would win.
        if (row.name == actionName) {
            return &row;
        }
    }
    return nullptr;
}

void setButtonRunnerForTesting(ButtonRunner runner) { buttonRunner() = std::move(runner); }

QCoro::Task<> ButtonAction(QString actionName)
{
    // Set before the lookup, so an undefined name replaces the previous one as well. A later
    // dispatch overwrites it while an earlier handler is still waiting, so a handler that needs
    // its own name should read it before its first suspension.
    currentMessageName = actionName;
    logAtLevel(QStringLiteral("BUTTON_ACTION: ") + actionName, 4);
    const ButtonRow *row = findButtonAction(actionName);
    if (!row) {
        logAtLevel(
            4, [&] { return QStringLiteral("ButtonAction: UNDEFINED: \"") + actionName + u'"'; });
        co_return;
    }
    if (!row->waits) {
        // The caller goes on without the handler's result, and an error thrown after the start
        // cannot reach the catch below. The name goes along to identify the detached task.
        startDetached(runRow(*row), actionName);
        co_return;
    }
    // Awaited: the action is over when its handler is, and an error of the handler is
    // logged under the action instead of reaching whoever pressed the button.
    try {
        auto handled = runRow(*row);
        co_await handled;
    } catch (const std::exception &error) {
        // Only exceptions derived from std::exception end here; anything else thrown by the
        // handler passes on to the caller.
        logAtLevel(QStringLiteral("ERROR:\t") + actionName + QStringLiteral(" failed: ")
                + QString::fromUtf8(error.what()),
            1);
    }
}
