#include <QDir>
#include <QRegularExpression>

#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/KeyBindings.h"
#include "settings/Settings.h"

namespace {

class KeyBindingsTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        resetSettingsForTesting();
        resetKeyBindingsForTesting();
    }
    void TearDown() override
    {
        resetKeyBindingsForTesting();
        resetSettingsForTesting();
        AppFolderTest::TearDown();
    }
};

} // namespace

TEST_F(KeyBindingsTest, BindingsKeepFileOrderInUpperCase)
{
    writeFileBytes(path("keys.ini"),
        "[Other]\nKEY_Q = BTN_EXIT\n"
        "[Controls]\nkey_enter = btn_select\nKEY_F5 = 0\nKEY_F6 =\n"
        "JOY1_Button1 = BTN_Skip ; comment\nKEY_A = BTN_A\n");
    runTask(loadControlsFile(path("keys.ini")));
    const std::vector<KeyBinding> expected = {
        { "KEY_ENTER", "BTN_SELECT" },
        { "KEY_F6", "" }, // an empty value binds the key to an unknown, empty action
        { "JOY1_BUTTON1", "BTN_SKIP" },
        { "KEY_A", "BTN_A" },
    };
    EXPECT_EQ(keyBindings, expected);
}

TEST_F(KeyBindingsTest, MissingFileIsRestoredWhereItIsRead)
{
    qputenv("JUKEBOX_TEST_KEYS", path("elsewhere").toUtf8());
    QString error;
    const auto document
        = IniDocument::parse("[Controls]\nControls=%JUKEBOX_TEST_KEYS%/my keys.ini\n", &error);
    ASSERT_TRUE(document.has_value());
    loadControlsSection(*document); // starts the load; it finishes without awaiting anything

    const QString restored = path("elsewhere/my keys.ini");
    EXPECT_EQ(readFileBytes(restored), *loadAssetBytes("assets/settings/controls.ini"));
    EXPECT_FALSE(QFile::exists(path("controls.ini")));
    ASSERT_FALSE(keyBindings.empty());
    EXPECT_EQ(keyBindings.front(), (KeyBinding { "KEY_F1", "BTN_COIN1" }));
}

TEST_F(KeyBindingsTest, UnreadableOrEmptyFilesLeaveNoBindings)
{
    openLog(3);
    writeFileBytes(path("broken.ini"), "[Controls]\nthis line has no equals sign\n");
    writeFileBytes(path("empty.ini"), "[Controls]\n");
    runTask(loadControlsFile(path("broken.ini")));
    runTask(loadControlsFile(path("empty.ini")));
    EXPECT_TRUE(keyBindings.empty());
    const QString log = logText();
    EXPECT_TRUE(log.contains("CONTROLS: 🎮 ❌ file:\t\"" + path("broken.ini") + "\" invalid."));
    EXPECT_TRUE(log.contains("CONTROLS: 🎮 ❌ ERROR::\tNo key/action bindings found..."));
}

// Every line of the shipped file must name a real key or controller control and an action
// the dispatcher knows; a misspelt line would silently do nothing.
TEST_F(KeyBindingsTest, ShippedFileBindsKnownKeysToKnownActions)
{
    writeFileBytes(path("controls.ini"), *loadAssetBytes("assets/settings/controls.ini"));
    runTask(loadControlsFile(path("controls.ini")));

    const QRegularExpression keyName(
        "^KEY_([A-Z0-9]|[0-9]_PAD|F([1-9]|1[0-9]|2[0-3])|ESC|TILDE|MINUS|EQUALS|BACKSPACE|TAB|"
        "ENTER|QUOTE|BACKSLASH|PERIOD|SLASH|SPACE|INSERT|DEL|HOME|END|PGUP|PGDN|LEFT|RIGHT|UP|"
        "DOWN|SLASH_PAD|ASTERISK|MINUS_PAD|PLUS_PAD|DEL_PAD|ENTER_PAD|PRTSCR|PAUSE|[LR]SHIFT|"
        "[LR]CTRL|[LR]ALT|[LR]WIN|SCRLOCK|NUMLOCK|CAPSLOCK|SEMICOLON|COMMA|WAKE)$"
        "|^JOY[1-4]_(TRIGGER_(LEFT|RIGHT)|(STICK2_)?(UP|DOWN|LEFT|RIGHT)|BUTTON([1-9]|10)|"
        "POV_(UP|DOWN|LEFT|RIGHT))$");
    const QRegularExpression action(
        "^BTN_([0-9A-Z]|BACKSPACE|COIN[1-4]|CLEARQUEUE|COMINGUPSCROLL|EXIT|FIRSTPG|"
        "FREEPLAY(_ON|_OFF)?|GUI_(DOWN|LEFT|NEXT|PREV|RIGHT|SELECT|UP)|LASTPG|LOOP|NEXTPG|"
        "NEXTALPHA|PAUSE(_ON|_OFF)?|PLAYSTIMULATOR|PREVPG|PREVALPHA|POPULAR|RADIO(_ON|_OFF)?|"
        "RANDOM|SCREENSHOT|SELECT|SHUTDOWN|SHUFFLE|SKIP|SKIP_ALBUM|SKIPBACK|SKIPLAST|"
        "SKIN_([1-9]|1[0-9]|20)|SKIN_NEXT|SKIN_PREV|TOPTUNE|TRANS_DOWN|TRANS_UP|"
        "VOL_(DOWN|MAX|MIN|MUTE|UP)|ZOOM)$");
    ASSERT_FALSE(keyBindings.empty());
    QStringList actions;
    for (const KeyBinding &binding : keyBindings) {
        EXPECT_TRUE(keyName.match(binding.keyName).hasMatch()) << binding.keyName.toStdString();
        EXPECT_TRUE(action.match(binding.action).hasMatch()) << binding.action.toStdString();
        actions << binding.action;
    }
    // What a jukebox cannot run without.
    for (const char *needed :
        { "BTN_COIN1", "BTN_A", "BTN_9", "BTN_NEXTPG", "BTN_PREVPG", "BTN_SELECT", "BTN_SKIP",
            "BTN_PAUSE", "BTN_VOL_UP", "BTN_VOL_DOWN", "BTN_VOL_MUTE", "BTN_FREEPLAY", "BTN_RADIO",
            "BTN_SHUFFLE", "BTN_LOOP", "BTN_SCREENSHOT", "BTN_EXIT" }) {
        EXPECT_TRUE(actions.contains(needed)) << needed;
    }
}
