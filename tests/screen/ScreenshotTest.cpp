/*
 * Checks how a widget becomes a screenshot file: how the name is built, how large the picture is,
 * and what is announced and logged. The name functions are tested on their own with fixed input.
 * The other tests run the whole save on a small label, collect its notices in the fixture and
 * compare them with the returned path, the folder and the log. A save that fails returns no path
 * but still sends a notice.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>

#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/ProductInfo.h"
#include "display/ScreenAreas.h"
#include "screen/Screenshot.h"

using namespace std::chrono;

namespace {

class ScreenshotTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setProductGlobals();
        // Notices go into a vector, so a test can check both their number and their content.
        screenshotNotifier = [this](const ScreenshotNotice &n) { notices.push_back(n); };
        widget.setText("Jukebox");
        widget.resize(40, 30);
        openLog(4);
    }
    std::vector<ScreenshotNotice> notices;
    QLabel widget;
};

} // namespace

// Skins are counted from 1, so 0 and 3 fall outside a list of two and give the fallback name.
TEST(ScreenshotName, SkinPartAndTimeFollowTheirPatterns)
{
    const QStringList skins = { "Retro Blue 2.0", "Plain-Skin_1" };
    // Spaces and dots become underscores, while hyphens and underscores stay as they are.
    EXPECT_EQ(screenshotSkinPart(skins, 1), QString("Retro_Blue_2_0"));
    EXPECT_EQ(screenshotSkinPart(skins, 2), QString("Plain-Skin_1"));
    EXPECT_EQ(screenshotSkinPart(skins, 0), QString("unknownSkin"));
    EXPECT_EQ(screenshotSkinPart(skins, 3), QString("unknownSkin"));
    // The hour after midnight is written as 24, not 00, and the date stays that of the new day:
    // 00:30:05 on 7 March gives 20250307-243005.
    EXPECT_EQ(screenshotTimeText(localTimePoint(2025, 3, 7, 0, 30, 5)), QString("20250307-243005"));
    EXPECT_EQ(
        screenshotTimeText(localTimePoint(2025, 12, 31, 13, 4, 59)), QString("20251231-130459"));
}

TEST_F(ScreenshotTest, SavesAPngThreeTimesTheLogicalSizeAndAnnouncesIt)
{
    // The notice takes its bounds from this global area, which is emptied again at the end of the
    // test.
    primaryArea.reset(QRectF(0, 0, 1920, 1080));
    const auto path = runTask(saveScreenshot(&widget, { "My Skin" }, 1));
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->startsWith(
        screenshotFolder + "/" + productShortName + "-" + appVersion + versionSuffix + "-"));
    EXPECT_TRUE(path->endsWith("-My_Skin.png"));
    EXPECT_FALSE(path->endsWith(".png.png"));
    const QImage image(*path);
    // The label is 40 x 30, so three times each side is 120 x 90.
    EXPECT_EQ(image.size(), QSize(120, 90));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].saved);
    EXPECT_EQ(notices[0].title, QString("Screen shot saved."));
    EXPECT_EQ(notices[0].bounds, QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(logText().contains("[SCREENSHOT]: 📸 Saving to \"" + *path + "\""));
    primaryArea.reset(QRectF());
}

TEST_F(ScreenshotTest, TwoShotsInOneSecondKeepBothFiles)
{
    // The clock stands still, so all three shots get the same time in their names and only the
    // added number can keep them apart.
    Clock::setSource([] { return localTimePoint(2025, 3, 7, 10, 0, 0); });
    // Both saves are created before either is waited for, so the second cannot count on the first
    // being finished.
    auto first = saveScreenshot(&widget, {}, 0);
    auto second = saveScreenshot(&widget, {}, 0);
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    const auto c = runTask(saveScreenshot(&widget, {}, 0));
    // The clock is released before the assertions, because a failed ASSERT leaves the test at once
    // and would keep the time frozen for later tests.
    Clock::setSource({});
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->endsWith("-unknownSkin.png"));
    EXPECT_TRUE(b->endsWith("-unknownSkin-2.png"));
    EXPECT_TRUE(c->endsWith("-unknownSkin-3.png"));
    EXPECT_EQ(QDir(screenshotFolder).entryList(QDir::Files).size(), 3);
}

TEST_F(ScreenshotTest, FailuresAreLoggedAndShownAsErrors)
{
    // Nothing to capture.
    EXPECT_FALSE(runTask(saveScreenshot(nullptr, {}, 0)).has_value());
    // The folder cannot be made: a file stands where it should be.
    writeFileBytes(path("blocker"), "not a folder");
    // The parent of this path is an ordinary file, so no folder can be created below it.
    screenshotFolder = path("blocker/Screenshots");
    EXPECT_FALSE(runTask(saveScreenshot(&widget, {}, 0)).has_value());

    // One notice for each failure; the log texts below tell the two causes apart.
    ASSERT_EQ(notices.size(), 2u);
    for (const ScreenshotNotice &n : notices) {
        EXPECT_FALSE(n.saved);
        EXPECT_EQ(n.title, QString("ERROR: Screenshot not saved!"));
        EXPECT_EQ(n.holdMs, 6000);
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("[SCREENSHOT]: ❌📸 ERROR: No screen data captured."));
    EXPECT_TRUE(log.contains("[SCREENSHOT]: ❌📸 ERROR: Could not write"));
}
