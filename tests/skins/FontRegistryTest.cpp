// Font folders: fonts are named after their files and resolve to the family the toolkit
// registered; a later folder replaces a font of the same name.

#include <QFile>

#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "core/AppFolders.h"
#include "core/Log.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"

namespace {

// The two files belong to different families, DSEG7 Classic and Arimo, so the resolved family
// tells which file was used.
const QString lcdFont = "/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf";
const QString textFont = "/usr/share/fonts/truetype/croscore/Arimo-Regular.ttf";

class FontFolders : public SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        // Skipping here keeps the test body from running, so no test fails merely because the
        // system fonts are absent.
        if (!QFile::exists(lcdFont) || !QFile::exists(textFont)) {
            GTEST_SKIP() << "the font packages of scripts/install-deps.sh are not installed";
        }
    }
    void copyFont(const QString &from, const QString &relative)
    {
        // QFile::copy neither creates folders nor overwrites an existing file, so the target
        // folder is made first and each target must be new.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_TRUE(QFile::copy(from, path(relative)));
    }
};

TEST_F(FontFolders, FontsAreNamedAfterTheirFilesAndResolveToTheirFamily)
{
    copyFont(lcdFont, "skins/Scoreboard.ttf");
    copyFont(lcdFont, "skins/SHOUTING.TTF");
    copyFont(textFont, "skins/nested/Deep.ttf");
    const QStringList loaded = runTask(registerFontFolders(appFolder));
    EXPECT_TRUE(loaded.contains("Scoreboard"));
    // Differs from the accepted file in its upper-case suffix: .TTF is not picked up.
    EXPECT_FALSE(loaded.contains("SHOUTING"));
    EXPECT_FALSE(loaded.contains("Deep")); // sub-folders are not searched
    EXPECT_EQ(resolveFontFamily("Scoreboard"), std::optional<QString>("DSEG7 Classic"));
    // Names match regardless of case, and the family name itself resolves too, as the next check
    // shows.
    EXPECT_EQ(resolveFontFamily("scoreboard"), std::optional<QString>("DSEG7 Classic"));
    EXPECT_EQ(resolveFontFamily("DSEG7 Classic"), std::optional<QString>("DSEG7 Classic"));
}

TEST_F(FontFolders, AResourceFolderFontReplacesOneOfTheSameNameInTheApplicationFolder)
{
    copyFont(lcdFont, "Display.ttf");
    copyFont(textFont, "skins/Display.ttf");
    runTask(registerFontFolders(appFolder));
    // Replacing leaves a single entry, not two with the same name. Arimo below proves that the
    // copy in skins won over the one beside it in the application folder.
    EXPECT_EQ(fontRegistry().names().count("Display"), 1);
    EXPECT_EQ(resolveFontFamily("Display"), std::optional<QString>("Arimo"));
}

TEST_F(FontFolders, TheListIsNumberedAtLevelFiveAndCountedAtLevelFour)
{
    copyFont(lcdFont, "skins/Alpha.ttf");
    // The file is named .otf though its source is a .ttf, which brings both suffixes into the
    // search.
    copyFont(textFont, "skins/Beta.otf");
    openLog(4);
    runTask(registerFontFolders(appFolder));
    EXPECT_EQ(logAvailableFonts(), QStringList({ "Alpha", "Beta" }));
    EXPECT_TRUE(
        logText().contains("FONT: 🔤 Adding any fonts found in path:\t\"" + path("skins") + "\""));
    EXPECT_TRUE(logText().contains("FONT: 🔤 2 fonts available."));
    // Must be checked before the level is raised, because logText is read again later and by then
    // holds the numbered lines.
    EXPECT_FALSE(logText().contains("FONT: 🔤 001"));
    debugLevel = 5;
    logAvailableFonts();
    EXPECT_TRUE(logText().contains("FONT: 🔤 001\t\"Alpha\""));
    EXPECT_TRUE(logText().contains("FONT: 🔤 002\t\"Beta\""));
}

TEST_F(FontFolders, AFontThatCannotBeFoundIsLoggedOnce)
{
    openLog(1);
    EXPECT_FALSE(resolveFontFamily("No Such Face 3000").has_value());
    // The repeated call must still return nothing, yet add no second line to the log.
    EXPECT_FALSE(resolveFontFamily("No Such Face 3000").has_value());
    EXPECT_EQ(logText().count("Font not found:\t\"No Such Face 3000\""), 1);
}

} // namespace
