// BTN_SCREENSHOT on the real main window: the home page saved as a PNG three times the
// window's size, or the error notice when there is nothing to capture.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <memory>

#include "TestSupport.h"
#include "app/ScreenHooks.h"
#include "core/AppFolders.h"
#include "display/DisplayManager.h"
#include "models/Snackbar.h"
#include "screen/ButtonAction.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/Screenshot.h"
#include "settings/Settings.h"

namespace {

class ScreenshotButton : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        openLog(5);
        snackbarQueue().clear();
        snackbarsSuppressed.set(false);
        notificationsEnabled.reset(true);
        connectScreenHooks();
        m_window = std::make_unique<JukeboxApp>();
        m_window->resize(800, 600);
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        homeDisposing = false; // set by the home page's clean-up
        snackbarQueue().clear();
        snackbarsSuppressed.set(true);
        notificationsEnabled.reset(true);
        disconnectScreenHooks();
        AppFolderTest::TearDown();
    }

    QStringList screenshots() const
    {
        return QDir(screenshotFolder).entryList({ QStringLiteral("*.png") }, QDir::Files);
    }
    bool waitForNotice(const QString &title)
    {
        return waitUntil([&] {
            const auto &current = snackbarQueue().current();
            return current && current->title == title;
        });
    }

    std::unique_ptr<JukeboxApp> m_window;
};

} // namespace

TEST_F(ScreenshotButton, SavesTheHomePageAsAPngOfThreeTimesTheWindowSize)
{
    m_window->showHomePage();
    ASSERT_NE(m_window->homePage(), nullptr);
    runTask(ButtonAction(QStringLiteral("BTN_SCREENSHOT")));
    ASSERT_TRUE(waitUntil([&] { return !screenshots().isEmpty(); })) << logText().toStdString();
    ASSERT_TRUE(waitForNotice(QStringLiteral("Screen shot saved.")));

    const QStringList files = screenshots();
    ASSERT_EQ(files.size(), 1);
    QImageReader reader(screenshotFolder + u'/' + files.first());
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), m_window->size() * 3);
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("-unknownSkin.png")))
        << files.first().toStdString();
}

TEST_F(ScreenshotButton, WithoutAHomePageShowsTheErrorNoticeAndWritesNothing)
{
    runTask(ButtonAction(QStringLiteral("BTN_SCREENSHOT")));
    ASSERT_TRUE(waitForNotice(QStringLiteral("ERROR: Screenshot not saved!")));
    EXPECT_TRUE(screenshots().isEmpty());
    EXPECT_TRUE(logText().contains(
        QStringLiteral("[SCREENSHOT]: ❌📸 ERROR: No screen data captured.")));
}

TEST_F(ScreenshotButton, AClosedWindowIsNoLongerTheMainWindow)
{
    // A screenshot asked for after the window is gone must find no window, not a
    // destroyed one.
    m_window.reset();
    EXPECT_EQ(jukeboxApp(), nullptr);
    runTask(ButtonAction(QStringLiteral("BTN_SCREENSHOT")));
    // Without a window there is nowhere to show the notice either: only the log says it.
    ASSERT_TRUE(waitUntil([&] {
        return logText().contains(
            QStringLiteral("[SCREENSHOT]: ❌📸 ERROR: No screen data captured."));
    }));
    EXPECT_FALSE(snackbarQueue().current().has_value());
    EXPECT_TRUE(screenshots().isEmpty());
}
