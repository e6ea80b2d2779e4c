/*
 * Puts the shared state that skin code reads into a known start state around each test, and writes
 * skin files and pictures for it. The base fixture is set up first and torn down last, so the
 * steps here run while the application folder is in place.
 */
#include "SkinFixture.h"

#include <QDir>

#include "colors/NamedColors.h"
#include "core/StartupSignals.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenSetup.h"
#include "models/DisplayLines.h"
#include "models/Snackbar.h"
#include "models/TitlePages.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"

void SkinFixture::SetUp()
{
    AppFolderTest::SetUp();
    ensureColorRegistry();
    resourcePaths = { QStringLiteral("skins") };
    userPrimaryRect.reset(QRectF(0, 0, 1920, 1080));
    // The window is up before any skin loads (the media display's set-up waits for it).
    viewportReady().complete();
    QDir().mkpath(path("skins"));
    snackbarQueue().clear();
    snackbarQueue().setPresenter(&presenter);
}

void SkinFixture::TearDown()
{
    userPrimaryRect.reset(QRectF());
    snackbarQueue().clear();
    // The presenter is a member of this fixture, so the queue must drop its pointer before the
    // fixture is destroyed.
    snackbarQueue().setPresenter(nullptr);
    AppFolderTest::TearDown();
}

void SkinFixture::writeText(const QString &relative, const QString &text)
{
    writeFileBytes(path(relative), text.toUtf8());
}

void SkinFixture::writePng(const QString &relative, int width, int height)
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    // The format is explicit, so even a name like bg.MP4 gets PNG data. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_TRUE(image.save(path(relative), "PNG"));
}

void SkinFixture::writeSkin(const QString &fileName, const QString &extra)
{
    // The extra text follows the [Selection] keys directly, so it must open with its own section
    // header or its keys land in [Selection].
    writeText(QStringLiteral("skins/") + fileName,
        QStringLiteral(
            "[Selection]\nSelectionMethod = alphanumeric\nHighLetter = C\nHighNumber = 8\n")
            + extra);
}

IniDocument SkinFixture::document(const QString &text)
{
    QString error;
    std::optional<IniDocument> parsed = IniDocument::parse(text, &error);
    // ASSERT needs a void function; here a parse failure is recorded and the test continues with
    // an empty document.
    EXPECT_TRUE(parsed.has_value()) << error.toStdString();
    return parsed.value_or(IniDocument());
}
