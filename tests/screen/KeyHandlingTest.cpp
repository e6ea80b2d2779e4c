// From a key press to its action: the key names by native key code and by Qt key, the
// bindings, the recent-key ring and its overlay, the home page's keys and the shipped
// key-bindings file.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QKeyEvent>
#include <QRegularExpression>

#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/Log.h"
#include "display/DisplayManager.h"
#include "models/MediaDisplayState.h"
#include "playback/Messages.h"
#include "screen/ButtonAction.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/KeyHandling.h"
#include "screen/KeyNames.h"
#include "screen/KeyOverlay.h"
#include "screen/OptionsMenu.h"
#include "screen/RecentKeys.h"
#include "settings/KeyBindings.h"
#include "settings/Settings.h"

namespace {

using namespace std::chrono_literals;

// Drives key presses through the same functions the application uses, with the clock and the
// button actions replaced. keyNameForEvent() turns a KeyPress into a name, and handleKeyEvent()
// looks that name up in keyBindings, records the press in the recent-key ring and runs the action.
// The fixture's runner adds the action's name to ran instead of doing the work, and time moves
// when a test adds to now. Bindings must therefore be in place before a key is sent, and actions
// started through a widget event need the event loop to run before ran is read.
class KeyHandlingTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The clock reads the member at each call, so adding to now ages the records without any
        // real waiting.
        Clock::setSource([this] { return now; });
        setButtonRunnerForTesting([this](ButtonRow row) -> QCoro::Task<> {
            ran << row.name;
            co_return;
        });
    }
    void TearDown() override
    {
        // Both this runner and the clock source hold a pointer to the fixture, so they are taken
        // out before it is destroyed.
        setButtonRunnerForTesting({});
        Clock::setSource({});
        homeDisposing = false; // set by the home page's clean-up
        AppFolderTest::TearDown();
    }
    // Adds to the end of the list. The order counts, since the first binding of a name is the one
    // that is found.
    void bind(const char *key, const char *action)
    {
        keyBindings.push_back({ QString::fromLatin1(key), QString::fromLatin1(action) });
    }
    // The native code is 0, so the name has to come from the Qt key and the keypad modifier.
    static KeyPress qtKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return KeyPress { key, modifiers, 0, QString(), false };
    }
    // A press as X11 delivers it: the XKB key code of the kernel's key code.
    static KeyPress native(quint32 evdevCode, int key = 0)
    {
        // XKB codes lie 8 above the kernel's: Enter is 28 there and 36 here. With the default Qt
        // key of 0, the name can come from the native code alone.
        return KeyPress { key, Qt::NoModifier, evdevCode + 8, QString(), false };
    }

    // A fixed start, so ages in the tests are exact to the millisecond.
    Clock::TimePoint now = localTimePoint(2024, 5, 1, 20, 0, 0);
    // The names of the actions run, in the order they were started.
    QStringList ran;
};

} // namespace

TEST_F(KeyHandlingTest, TheTableHasItsRowsInOrderWithUniqueNamesAndKeys)
{
    const std::vector<KeyNameEntry> &table = keyNameTable();
    // Checked with ASSERT because front() and back() below need a table that is not empty.
    ASSERT_EQ(table.size(), 117u);
    EXPECT_EQ(table.front().keyName, QStringLiteral("KEY_ESC"));
    EXPECT_EQ(table.back().keyName, QStringLiteral("KEY_WAKE"));
    std::set<QString> names;
    // The flag is part of the pair, because a physical and a logical key are different keys even
    // if their codes were equal. A duplicate would leave the set smaller than the table.
    std::set<std::pair<bool, quint32>> keys;
    int physical = 0;
    for (const KeyNameEntry &row : table) {
        names.insert(row.keyName);
        keys.insert({ row.key.physical, row.key.code });
        // The flag counts as 0 or 1, so the sum is the number of physical rows. 114 of 117 leaves
        // three logical ones.
        physical += row.key.physical;
    }
    EXPECT_EQ(names.size(), 117u);
    EXPECT_EQ(keys.size(), 117u);
    EXPECT_EQ(physical, 114);
    EXPECT_EQ(keyLabel(QStringLiteral("KEY_Q")), QStringLiteral("q"));
    // The escaped literal is a single backslash.
    EXPECT_EQ(keyLabel(QStringLiteral("KEY_BACKSLASH")), QStringLiteral("\\"));
}

TEST_F(KeyHandlingTest, KeysWithoutANativeCodeAreNamedByTheirQtKey)
{
    struct Case
    {
        int key;
        bool keypad;
        const char *name; // null: no name
    };
    // Several keys appear twice, with and without the keypad, since the modifier alone decides
    // between names such as KEY_7 and KEY_7_PAD. Characters that need Shift lead back to the key
    // that carries them: the asterisk off the keypad is KEY_8. The function keys stop at F23, so
    // F24 has no name.
    const Case cases[] = {
        { Qt::Key_A, false, "KEY_A" },
        { Qt::Key_Z, false, "KEY_Z" },
        { Qt::Key_0, false, "KEY_0" },
        { Qt::Key_7, false, "KEY_7" },
        { Qt::Key_7, true, "KEY_7_PAD" },
        { Qt::Key_0, true, "KEY_0_PAD" },
        { Qt::Key_Insert, true, "KEY_0_PAD" }, // the keypad with Num Lock off
        { Qt::Key_Home, true, "KEY_7_PAD" },
        { Qt::Key_Home, false, "KEY_HOME" },
        { Qt::Key_F2, false, "KEY_F2" },
        { Qt::Key_F12, false, "KEY_F12" },
        { Qt::Key_F13, false, "KEY_F13" },
        { Qt::Key_F23, false, "KEY_F23" },
        { Qt::Key_F24, false, nullptr },
        { Qt::Key_Escape, false, "KEY_ESC" },
        { Qt::Key_Return, false, "KEY_ENTER" },
        { Qt::Key_Enter, true, "KEY_ENTER_PAD" },
        { Qt::Key_Plus, true, "KEY_PLUS_PAD" },
        { Qt::Key_Plus, false, "KEY_EQUALS" }, // shift and the = key
        { Qt::Key_Minus, true, "KEY_MINUS_PAD" },
        { Qt::Key_Minus, false, "KEY_MINUS" },
        { Qt::Key_Asterisk, true, "KEY_ASTERISK" },
        { Qt::Key_Asterisk, false, "KEY_8" },
        { Qt::Key_Period, true, "KEY_DEL_PAD" },
        { Qt::Key_Period, false, "KEY_PERIOD" },
        { Qt::Key_Comma, false, "KEY_COMMA" },
        { Qt::Key_Tab, false, "KEY_TAB" },
        { Qt::Key_Backtab, false, "KEY_TAB" },
        { Qt::Key_Space, false, "KEY_SPACE" },
        { Qt::Key_Backspace, false, "KEY_BACKSPACE" },
        { Qt::Key_PageUp, false, "KEY_PGUP" },
        { Qt::Key_PageDown, false, "KEY_PGDN" },
        { Qt::Key_Backslash, false, "KEY_BACKSLASH" },
        { Qt::Key_QuoteLeft, false, "KEY_TILDE" },
        { Qt::Key_Print, false, "KEY_PRTSCR" },
        { Qt::Key_Shift, false, "KEY_LSHIFT" },
        { Qt::Key_Clear, true, "NumpadClear" },
        { Qt::Key_WakeUp, false, "KEY_WAKE" },
        { Qt::Key_BracketLeft, false, nullptr },
        { Qt::Key_BracketRight, false, nullptr },
        { Qt::Key_Menu, false, nullptr },
        { Qt::Key_MediaPlay, false, nullptr },
    };
    for (const Case &c : cases) {
        // A null name must become nullopt. Wrapped in a QString it would be an optional holding an
        // empty name, which is a different answer.
        const std::optional<QString> expected
            = c.name ? std::optional<QString>(QString::fromLatin1(c.name)) : std::nullopt;
        EXPECT_EQ(
            keyNameForEvent(qtKey(c.key, c.keypad ? Qt::KeypadModifier : Qt::NoModifier)), expected)
            << std::hex << c.key << (c.keypad ? " on the keypad" : "");
    }
}

TEST_F(KeyHandlingTest, ANativeKeyCodeNamesTheKeyWhereverTheLayoutPutsItsCharacter)
{
    struct Case
    {
        // The kernel's code; native() adds the 8.
        quint32 evdev;
        int qtKey; // what the layout made of it
        const char *name;
    };
    // Where both are given, the native code wins over the Qt key: code 16 with Qt::Key_A is KEY_Q,
    // not KEY_A. This keeps a binding on the same physical key under any layout.
    const Case cases[] = {
        { 1, Qt::Key_Escape, "KEY_ESC" },
        { 16, Qt::Key_A, "KEY_Q" }, // the Q key of an AZERTY keyboard types A
        { 30, Qt::Key_Q, "KEY_A" },
        { 44, Qt::Key_Y, "KEY_Z" }, // QWERTZ
        { 2, Qt::Key_Ampersand, "KEY_1" },
        { 11, Qt::Key_0, "KEY_0" },
        { 79, Qt::Key_End, "KEY_1_PAD" },
        { 82, Qt::Key_Insert, "KEY_0_PAD" },
        { 28, Qt::Key_Return, "KEY_ENTER" },
        { 96, Qt::Key_Enter, "KEY_ENTER_PAD" },
        { 55, Qt::Key_Asterisk, "KEY_ASTERISK" },
        { 78, Qt::Key_Plus, "KEY_PLUS_PAD" },
        { 74, Qt::Key_Minus, "KEY_MINUS_PAD" },
        { 59, Qt::Key_F1, "KEY_F1" },
        { 88, Qt::Key_F12, "KEY_F12" },
        { 183, Qt::Key_F13, "KEY_F13" },
        { 193, Qt::Key_F23, "KEY_F23" },
        { 194, Qt::Key_F24, nullptr },
        { 43, Qt::Key_Backslash, "KEY_BACKSLASH" },
        { 26, Qt::Key_BracketLeft, nullptr },
        { 27, Qt::Key_BracketRight, nullptr },
        { 86, Qt::Key_Less, nullptr }, // the extra key of ISO keyboards
        { 99, Qt::Key_Print, "KEY_PRTSCR" },
        { 119, Qt::Key_Pause, "KEY_PAUSE" },
        { 100, Qt::Key_AltGr, "KEY_RALT" },
        { 126, Qt::Key_Super_R, "KEY_RWIN" },
        { 143, Qt::Key_WakeUp, "KEY_WAKE" },
        { 15, Qt::Key_Backtab, "KEY_TAB" },
        // A code without a key of the table falls back on the Qt key.
        { 164, Qt::Key_MediaPlay, nullptr },
        { 240, Qt::Key_F5, "KEY_F5" },
    };
    for (const Case &c : cases) {
        const std::optional<QString> expected
            = c.name ? std::optional<QString>(QString::fromLatin1(c.name)) : std::nullopt;
        // Code 240 has no row, so its Qt key F5 gives the name. Code 164 has none either, and
        // neither does Qt::Key_MediaPlay, so the result is nullopt.
        EXPECT_EQ(keyNameForEvent(native(c.evdev, c.qtKey)), expected) << "evdev " << c.evdev;
    }
    // A logical row matches no event, not even one that types its character.
    KeyPress brace = qtKey(Qt::Key_BracketLeft);
    brace.text = QStringLiteral("[");
    // The text "[" is set as a real press would carry it, and still plays no part in finding the
    // name.
    EXPECT_EQ(keyNameForEvent(brace), std::nullopt);
}

TEST_F(KeyHandlingTest, ABoundKeyRunsItsActionAndIsRecorded)
{
    // Opened before the first key, because the checks at the end read the lines written by the
    // presses in between.
    openLog(3);
    bind("KEY_ENTER", "BTN_SELECT");
    bind("KEY_F5", "");
    bind("KEY_ENTER", "BTN_SKIP"); // a later binding of the same name is never reached

    // The returned value is the action found, so the first KEY_ENTER binding is confirmed here and
    // by ran below.
    EXPECT_EQ(runTask(handleKeyEvent(native(28))), QStringLiteral("BTN_SELECT"));
    EXPECT_EQ(ran, QStringList { "BTN_SELECT" });
    const std::vector<RecentKeyEvent> live = recentKeyLog().live(now);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.front().entry.keyName, QStringLiteral("KEY_ENTER"));
    // The ring's label holds the bound action, not the character on the key. The overlay shows the
    // two together.
    EXPECT_EQ(live.front().entry.label, QStringLiteral("BTN_SELECT"));
    EXPECT_EQ(live.front().entry.key, (KeyId { true, 0x70028 }));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("[KEYHANDLER]: ⌨️ Key \"KEY_ENTER\" (\"Enter\")")));

    // The empty action is still an action: recorded, and handed to the dispatcher,
    // which knows no such name.
    EXPECT_EQ(runTask(handleKeyEvent(qtKey(Qt::Key_F5))), QString());
    // Recording depends on a binding being found, not on the action being known, so the empty one
    // counts as the second record.
    EXPECT_EQ(recentKeyLog().live(now).size(), 2u);
    EXPECT_EQ(currentMessageName, QString());
    // Still just BTN_SELECT: the empty name has no button row, so the runner was not called.
    EXPECT_EQ(ran.size(), 1);

    // A key without a binding, and one without a name: nothing runs, nothing is recorded.
    EXPECT_EQ(runTask(handleKeyEvent(qtKey(Qt::Key_F6))), std::nullopt);
    EXPECT_EQ(runTask(handleKeyEvent(native(26, Qt::Key_BracketLeft))), std::nullopt);
    // The keypad's Clear key has a name, but no upper-cased binding can name it.
    bind("NUMPADCLEAR", "BTN_BACKSPACE");
    EXPECT_EQ(runTask(handleKeyEvent(qtKey(Qt::Key_Clear, Qt::KeypadModifier))), std::nullopt);
    // Still the two records from before: none of the three presses since then added one.
    EXPECT_EQ(recentKeyLog().live(now).size(), 2u);
    EXPECT_EQ(ran.size(), 1);
    const QString log = logText();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Key action lookup for key name:\t\"KEY_F6\"\t *NOT FOUND* (null)")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Key action lookup for key name:\t\"NumpadClear\"\t *NOT FOUND* (null)")));
    EXPECT_TRUE(log.contains(QStringLiteral("[KEYHANDLER]: ⌨️👁️ Key name lookup for key "
                                            "event:\t\"null\"\t*NOT FOUND* (null)")));
    // The key code is the native one, 26 + 8 = 34.
    EXPECT_TRUE(
        log.contains(QStringLiteral("[KEYHANDLER]: ⌨️🚫 Key not defined:\t\"key press, "
                                    "physical key 0x7002f (key code 34)")));
}

TEST_F(KeyHandlingTest, TheRingKeepsTheLastTwentyForThreeSeconds)
{
    RecentKeyLog &log = recentKeyLog();
    // Twenty-five presses into twenty slots: press n lands in slot (n - 1) % 20, so presses 21 to
    // 25 overwrite slots 0 to 4.
    for (int press = 1; press <= 25; ++press) {
        recordRecentKey(
            log, KeyNameEntry { QStringLiteral("KEY_%1").arg(press), QStringLiteral("BTN_A"), {} });
        // After the loop the clock stands 2.5 s past the first press. Press 6, the oldest one
        // left, is then 2 s old, so age has removed nothing yet.
        now += 100ms;
    }
    // The next slot to be written: 25 % 20 = 5, which holds the oldest record, press 6.
    EXPECT_EQ(log.writeIndex(), 5);
    QStringList order;
    for (const RecentKeyEvent &record : log.live(now)) {
        order << record.entry.keyName.mid(4);
    }
    // live() goes by slot and not by time, so the five newest presses come before the older ones.
    EXPECT_EQ(order,
        QStringList({ "21", "22", "23", "24", "25", "6", "7", "8", "9", "10", "11", "12", "13",
            "14", "15", "16", "17", "18", "19", "20" }));

    // Press n was made at (n - 1) x 100 ms. At 3.5 s press 6 is exactly 3 s old and still
    // shown; past that it is gone from the list. A purge at 4.5 s empties the slots of the
    // presses made before 1.5 s.
    const Clock::TimePoint start = now - 2500ms;
    EXPECT_EQ(log.live(start + 3500ms).size(), 20u);
    EXPECT_EQ(log.live(start + 3501ms).size(), 19u);
    // Presses 6 to 15 were made between 0.5 s and 1.4 s and are dropped. Presses 16 to 25, from
    // 1.5 s on, stay, which leaves ten.
    log.purge(start + 4500ms);
    EXPECT_EQ(log.live(start + 4500ms).size(), 10u);
    // Slot 5 held press 6. Slot 0 holds press 21, made at 2 s, and keeps it.
    EXPECT_FALSE(log.slot(5).has_value());
    EXPECT_TRUE(log.slot(0).has_value());
}

TEST_F(KeyHandlingTest, TheOverlayListsTheLiveRecordsWhenShowKeysIsOn)
{
    QWidget parts;
    parts.resize(800, 600);
    // The overlay belongs to parts, which deletes it at the end of the test.
    auto *overlay = new KeyOverlay(&parts);
    overlay->setGeometry(parts.rect());
    bind("KEY_ENTER", "BTN_SELECT");
    bind("KEY_F1", "BTN_COIN1");
    runTask(handleKeyEvent(qtKey(Qt::Key_Return)));
    now += 1s;
    runTask(handleKeyEvent(qtKey(Qt::Key_F1)));

    overlay->refresh();
    EXPECT_TRUE(overlay->chips().isEmpty()) << "ShowKeys is off";
    // Recording goes on while the overlay is off, so switching ShowKeys on shows presses that were
    // made before.
    EXPECT_EQ(recentKeyLog().live(now).size(), 2u);

    showKeys = true;
    // The test calls refresh() itself after each change of the setting or the clock, so it does
    // not depend on a timer.
    overlay->refresh();
    EXPECT_EQ(overlay->chips(), QStringList({ "KEY_ENTER (BTN_SELECT)", "KEY_F1 (BTN_COIN1)" }));
    const QRect box = overlay->boxRect();
    EXPECT_EQ(box.topLeft(), QPoint(20, 20));
    QImage image(parts.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    overlay->render(&image);
    // Four pixels inside the lower left corner, where the box lies over the white page. A grey
    // value below 100 means that the box darkened it.
    EXPECT_LT(qGray(image.pixel(box.left() + 4, box.bottom() - 4)), 100) << "the dark box";
    EXPECT_EQ(image.pixel(box.right() + 5, box.top() + 5), qRgb(255, 255, 255))
        << "nothing beside it";

    // 1 s + 2.5 s. The F1 record is 2.5 s old at this point and stays within the three seconds.
    now += 2500ms; // the Enter record is 3.5 s old
    overlay->refresh();
    EXPECT_EQ(overlay->chips(), QStringList { "KEY_F1 (BTN_COIN1)" });
    now += 1s;
    overlay->refresh();
    EXPECT_TRUE(overlay->chips().isEmpty());
    // With no chips left the box shrinks to nothing, so no empty dark box stays on the page.
    EXPECT_TRUE(overlay->boxRect().isEmpty());
}

TEST_F(KeyHandlingTest, TheHomePageHandsEveryPressToTheBindingsAndEscapeIsNoSpecialCase)
{
    bind("KEY_TAB", "BTN_SKIP");
    bind("KEY_F2", "BTN_COIN2");
    JukeboxApp window;
    HomePage page;
    // Tab is among them because a plain QWidget would use it to move the focus. Escape has no
    // binding here and must still be accepted by the page.
    for (const int key : { int(Qt::Key_Tab), int(Qt::Key_F2), int(Qt::Key_Escape) }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &press);
        EXPECT_TRUE(press.isAccepted());
    }
    // A repeat of a held key runs its action again; the release runs nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&page, &repeat);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &release);
    // Tab, F2 and the repeat of F2 make three. The actions may start after sendEvent() has
    // returned, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return ran.size() == 3; }, 1000));
    // Gives a fourth run, from the release or from Escape, time to show up before the list is
    // compared.
    runEventsFor(50);
    EXPECT_EQ(ran, QStringList({ "BTN_SKIP", "BTN_COIN2", "BTN_COIN2" }));
    // Without a binding of its own Escape asks nothing.
    EXPECT_TRUE(window.findChildren<QWidget *>(QStringLiteral("confirmExit")).isEmpty());
}

// The keys a player backs out with: Escape and Backspace close the options menu, else put
// a media display zoomed over the one monitor back, and then run nothing else.
TEST_F(KeyHandlingTest, EscapeAndBackspaceCloseTheMenuOrTheZoomAndDoNothingElse)
{
    bind("KEY_ESC", "BTN_EXIT_CONFIRM");
    bind("KEY_BACKSPACE", "BTN_BACKSPACE");
    JukeboxApp window;
    HomePage page;
    // Runs the event loop after the key, so that the menu can close and a wrongly started action
    // would reach ran before the next check.
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &event);
        runEventsFor(20);
    };
    for (const int key : { int(Qt::Key_Escape), int(Qt::Key_Backspace) }) {
        showOptionsMenu(&page, QPointF(100, 100));
        // Makes sure that a menu was open, or the check after the key would pass without testing
        // anything.
        ASSERT_NE(openOptionsMenu(), nullptr);
        press(key);
        EXPECT_EQ(openOptionsMenu(), nullptr) << key;
    }
    // The zoom counts as something to back out of in the one-monitor state, so both values are set
    // before the key is pressed.
    singleScreenActive = true;
    playerExpanded.set(true);
    press(Qt::Key_Escape);
    EXPECT_FALSE(playerExpanded.value());
    // Covers the two presses that closed the menu as well as the one that ended the zoom.
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    // With nothing to back out of, the keys run their bindings.
    press(Qt::Key_Escape);
    press(Qt::Key_Backspace);
    singleScreenActive = false;
    EXPECT_TRUE(waitUntil([&] { return ran.size() == 2; }, 1000));
    EXPECT_EQ(ran, QStringList({ "BTN_EXIT_CONFIRM", "BTN_BACKSPACE" }));
}

TEST_F(KeyHandlingTest, TheShippedFileBindsWhatAKeyboardUserNeeds)
{
    // The shipped file is copied into the test's own folder and read by the real loader, so its
    // format is checked along with its content.
    writeFileBytes(
        path("controls.ini"), *loadAssetBytes(QStringLiteral("assets/settings/controls.ini")));
    runTask(loadControlsFile(path("controls.ini")));
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(keyBindings.empty());
    std::set<QString> keyNames;
    for (const KeyNameEntry &row : keyNameTable()) {
        keyNames.insert(row.keyName);
    }
    // Controller names have no row in the key table, so they are checked by their form:
    // JOY1_STICK2_UP and JOY4_BUTTON10 match, while JOY5_UP and JOY1_BUTTON11 do not.
    const QRegularExpression controllerName(QStringLiteral(
        "^JOY[1-4]_(TRIGGER_(LEFT|RIGHT)|(STICK2_|POV_)?(UP|DOWN|LEFT|RIGHT)|BUTTON([1-9]|10))$"));
    std::map<QString, QString> bound;
    for (const KeyBinding &binding : keyBindings) {
        EXPECT_TRUE(
            keyNames.count(binding.keyName) || controllerName.match(binding.keyName).hasMatch())
            << binding.keyName.toStdString();
        // A misspelt action in the file would make its key do nothing, so each action has to be
        // one the dispatcher can find.
        EXPECT_NE(findButtonAction(binding.action), nullptr) << binding.action.toStdString();
        // Asked before the name is stored. A second binding of a name would be dead, since the
        // first one found is used.
        EXPECT_FALSE(bound.count(binding.keyName)) << binding.keyName.toStdString() << " twice";
        bound[binding.keyName] = binding.action;
    }
    // The least the file must bind. It may hold more, such as the controller names, and the loop
    // at the end looks at these keys alone.
    std::map<QString, QString> needed = {
        { "KEY_ENTER", "BTN_SELECT" },
        { "KEY_ENTER_PAD", "BTN_SELECT" },
        { "KEY_BACKSPACE", "BTN_BACKSPACE" },
        { "KEY_UP", "BTN_GUI_UP" },
        { "KEY_DOWN", "BTN_GUI_DOWN" },
        { "KEY_LEFT", "BTN_GUI_LEFT" },
        { "KEY_RIGHT", "BTN_GUI_RIGHT" },
        { "KEY_PGUP", "BTN_PREVPG" },
        { "KEY_PGDN", "BTN_NEXTPG" },
        { "KEY_HOME", "BTN_FIRSTPG" },
        { "KEY_END", "BTN_LASTPG" },
        { "KEY_COMMA", "BTN_PREVALPHA" },
        { "KEY_PERIOD", "BTN_NEXTALPHA" },
        { "KEY_SPACE", "BTN_PAUSE" },
        { "KEY_TAB", "BTN_SKIP" },
        { "KEY_PLUS_PAD", "BTN_VOL_UP" },
        { "KEY_MINUS_PAD", "BTN_VOL_DOWN" },
        { "KEY_ASTERISK", "BTN_VOL_MUTE" },
        { "KEY_F1", "BTN_COIN1" },
        { "KEY_F2", "BTN_COIN2" },
        { "KEY_F3", "BTN_COIN3" },
        { "KEY_F4", "BTN_COIN4" },
        { "KEY_F5", "BTN_RADIO" },
        { "KEY_F6", "BTN_FREEPLAY" },
        { "KEY_F7", "BTN_SHUFFLE" },
        { "KEY_F8", "BTN_LOOP" },
        { "KEY_F9", "BTN_POPULAR" },
        { "KEY_F10", "BTN_RANDOM" },
        { "KEY_F11", "BTN_ZOOM" },
        { "KEY_F12", "BTN_SKIN_NEXT" },
        { "KEY_PRTSCR", "BTN_SCREENSHOT" },
        { "KEY_ESC", "BTN_EXIT_CONFIRM" },
    };
    // Each digit is needed twice, on the main row and on the keypad, with one action: KEY_7 and
    // KEY_7_PAD both give BTN_7.
    for (char c = '0'; c <= '9'; ++c) {
        needed[QStringLiteral("KEY_") + QChar(c)] = QStringLiteral("BTN_") + QChar(c);
        needed[QStringLiteral("KEY_%1_PAD").arg(QChar(c))] = QStringLiteral("BTN_") + QChar(c);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        needed[QStringLiteral("KEY_") + QChar(c)] = QStringLiteral("BTN_") + QChar(c);
    }
    for (const auto &[key, action] : needed) {
        // For a key that the file leaves out, the lookup gives an empty string, so the failure
        // names that key instead of stopping the test.
        EXPECT_EQ(bound[key], action) << key.toStdString();
    }
}
