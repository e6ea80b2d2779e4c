#include <QDir>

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
