/*
 * Exercises the reading of key bindings: their order and letter case, the recovery when the file
 * is missing, and the fallback when it is refused. The tests call loadControlsFile or
 * loadControlsSection and then read the global keyBindings, which is shared state, so the test
 * that loads repeatedly empties it between loads. That test also hooks the global callback
 * controlsFileRefused and clears it once its cases are through.
 */
#include <QDir>
#include <QFile>

#include <functional>
#include <utility>

#include <sys/stat.h>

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
    void TearDown() override { AppFolderTest::TearDown(); }
};

} // namespace

TEST_F(KeyBindingsTest, BindingsKeepFileOrderInUpperCase)
{
    // KEY_Q stands outside [Controls] and KEY_F5 has the value 0, so neither may come back, while
    // the empty KEY_F6 must. The JOY1 line also shows that text after a semicolon is cut from the
    // value.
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
    // Set before the load, because the value of Controls refers to this variable by name. The test
    // does not create the folder, so restoring the file has to.
    qputenv("JUKEBOX_TEST_KEYS", path("elsewhere").toUtf8());
    QString error;
    const auto document
        = IniDocument::parse("[Controls]\nControls=%JUKEBOX_TEST_KEYS%/my keys.ini\n", &error);
    ASSERT_TRUE(document.has_value());
    loadControlsSection(*document); // starts the load; it finishes without awaiting anything

    const QString restored = path("elsewhere/my keys.ini");
    EXPECT_EQ(readFileBytes(restored), *loadAssetBytes("assets/settings/controls.ini"));
    // The copy belongs at the path the section names; a second one under the default name would
    // mean the setting was ignored.
    EXPECT_FALSE(QFile::exists(path("controls.ini")));
    ASSERT_FALSE(keyBindings.empty());
    EXPECT_EQ(keyBindings.front(), (KeyBinding { "KEY_F1", "BTN_COIN1" }));
}

// A file the loader refuses leaves the keyboard working: the shipped bindings are used,
// the log says why, and the application is told the reason to show it.
TEST_F(KeyBindingsTest, RefusedFilesGiveTheShippedBindingsAndTheirReason)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    };
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        // The values start 13, 151, 38. 151 is a UTF-8 continuation byte with no lead byte before
        // it, so the text is already invalid at its second byte.
        noise[i] = char((i * 7919 + 13) % 251); // bytes of every kind, no text
    }
    const Case cases[] = {
        { "broken syntax",
            [](const QString &file) {
                writeFileBytes(file, "[Controls]\nthis line has no equals sign\n");
            },
            "neither a section header nor a key line" },
        { "random bytes", [&](const QString &file) { writeFileBytes(file, noise); },
            "is not UTF-8 text" },
        { "a second [Controls]",
            [](const QString &file) {
                writeFileBytes(
                    file, "[Controls]\nKEY_F1 = BTN_EXIT\n[Controls]\nKEY_F2 = BTN_EXIT\n");
            },
            "appears twice" },
        { "over 4 MiB",
            [](const QString &file) {
                // The filler alone is as long as the limit, so the lines before it push the file
                // over. It sits behind a semicolon, which leaves size as the only ground for
                // refusal.
                writeFileBytes(
                    file, "[Controls]\nKEY_F1 = BTN_EXIT\n;" + QByteArray(iniFileSizeLimit, 'x'));
            },
            "is larger than" },
        { "a FIFO",
            [](const QString &file) {
                // A plain open of a FIFO for reading waits for a writer, and none comes here, so a
                // loader that did so would hang the test.
                ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
            },
            "is not a regular file" },
        { "a folder", [](const QString &file) { ASSERT_TRUE(QDir().mkpath(file)); },
            "is not a regular file" },
    };
    // The reference comes from a normal load of the shipped file. The exchange hands the bindings
    // over and leaves the global empty for the first case.
    const std::vector<KeyBinding> shipped = [this] {
        writeFileBytes(path("shipped.ini"), *loadAssetBytes("assets/settings/controls.ini"));
        runTask(loadControlsFile(path("shipped.ini")));
        return std::exchange(keyBindings, {});
    }();
    ASSERT_FALSE(shipped.empty());
    openLog(1);
    QStringList told;
    controlsFileRefused = [&told](const QString &reason) { told << reason; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("refused/") + c.name + QStringLiteral(".ini"));
        QDir().mkpath(path("refused"));
        c.make(file);
        // An ASSERT inside a lambda leaves only that lambda, so the loop has to ask. Breaking
        // instead of returning still reaches the reset of the callback.
        if (HasFatalFailure()) {
            break;
        }
        told.clear();
        runTask(loadControlsFile(file));
        EXPECT_EQ(keyBindings, shipped);
        // Otherwise the next case could pass on the bindings left by this one.
        keyBindings.clear();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(c.reason)) << told.first().toStdString();
        EXPECT_TRUE(logText().contains("CONTROLS: 🎮 ❌ file:\t\"" + file + "\" invalid. ("
            + told.first() + ") The shipped key bindings are used."))
            << logText().toStdString();
    }
    // The lambda holds a reference to the local list, which ends with this function.
    controlsFileRefused = {};
}

// An empty [Controls] is the owner's choice: no bindings, and the log says so.
TEST_F(KeyBindingsTest, AnEmptyControlsSectionBindsNothing)
{
    openLog(3);
    writeFileBytes(path("empty.ini"), "[Controls]\n");
    runTask(loadControlsFile(path("empty.ini")));
    // Unlike a missing or refused file, a valid but empty section does not bring in the shipped
    // bindings.
    EXPECT_TRUE(keyBindings.empty());
    EXPECT_TRUE(logText().contains("CONTROLS: 🎮 ❌ ERROR::\tNo key/action bindings found..."));
}
