// The default skin as the program unpacks it: it loads without a warning, every file it
// names exists, and every font it needs resolves to a family the toolkit registered.

#include <QDir>
#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/Log.h"
#include "models/TitlePages.h"
#include "screen/FocusBorderPainters.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinLoader.h"
#include "skins/SkinModels.h"
#include "skins/SkinResources.h"

namespace {

class DefaultSkin : public SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        QDir(path("skins")).removeRecursively();
        ensureSkinsFolder(); // before the log: a missing skins folder is reported as a warning
        openLog(5);
        skinNames = { "Default" };
        currentSkinNumber = 1;
        runTask(registerFontFolders(appFolder));
        logAvailableFonts();
    }
};

TEST_F(DefaultSkin, LoadsWithoutAWarningAtTheHighestLogLevel)
{
    EXPECT_EQ(runTask(changeSkin(1)), 1);
    ASSERT_TRUE(skinIni.has_value());
    // A skin need not bind a sound to every message: that lookup's note is no warning.
    QStringList lines = logText().split(u'\n');
    lines.removeIf(
        [](const QString &line) { return line.contains("sound not specified in skin."); });
    const QString log = lines.join(u'\n');
    for (const char *warning : { "⚠️", "❌", "❗", "ERROR", "WARNING", "not found", "Not found",
             "Refused", "UNDEFINED" }) {
        EXPECT_FALSE(log.contains(QString::fromUtf8(warning))) << "the log holds " << warning;
    }
    EXPECT_TRUE(log.contains("[SKIN]: ✅ Loaded Skin:\t\"Default\""));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1920, 1080));
}

// A lamp lights when its message is raised on. A duplicate, missing credits and a full
// queue only sound and show a text, and switch no icon: a lamp for them never lights.
TEST_F(DefaultSkin, EveryLampAnswersAMessageThatLightsIt)
{
    ASSERT_TRUE(runTask(processSkinIni()));
    const QStringList dark = { "MSG_DUPSONG", "MSG_NOCREDITS", "MSG_QUEUEFULL" };
    int lamps = 0;
    for (const SkinIcon &icon : skinIcons) {
        if (icon.action.startsWith("MSG_")) {
            ++lamps;
            EXPECT_FALSE(dark.contains(icon.action))
                << icon.iconName.toStdString() << " " << icon.action.toStdString();
        }
    }
    EXPECT_GE(lamps, 12);
}

TEST_F(DefaultSkin, EveryFileItNamesExists)
{
    ASSERT_TRUE(runTask(processSkinIni()));
    QStringList names = { skinIni->iniSection("skin").iniLookup("background").value_or(""),
        skinIni->iniSection("TitleStrips").iniLookup("Background").value_or("") };
    for (const auto &[key, value] : skinIni->iniSection("Sounds").entries()) {
        names << value;
    }
    int lamps = 0;
    for (int n = 1; n <= 49; ++n) {
        const IniSection icon = skinIni->iniSection(QStringLiteral("Icon%1").arg(n));
        if (icon.isEmptyView()) {
            continue;
        }
        names << icon.iniLookup("OnImage").value_or("");
        if (icon.iniLookup("Action").value_or("").startsWith("MSG_")) {
            ++lamps;
            names << icon.iniLookup("OffImage").value_or(""); // state icons have both images
        }
    }
    EXPECT_GE(lamps, 12);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.isEmpty());
        const std::optional<QString> found = findSkinResource(name);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(found->startsWith(path("skins/Default/")));
    }
    for (const SkinIcon &icon : skinIcons) {
        EXPECT_EQ(icon.clickable, icon.action.startsWith("BTN_")) << icon.iconName.toStdString();
    }

    // The intro music that the default jukebox.ini names.
    QString error;
    const auto ini = IniDocument::parse(
        QString::fromUtf8(*loadAssetBytes("assets/settings/jukebox.ini")), &error);
    ASSERT_TRUE(ini.has_value());
    const QString intro = ini->iniSection("Settings").iniLookup("IntroMusic").value_or("");
    EXPECT_TRUE(QFileInfo(path(intro)).isFile()) << intro.toStdString();

    // Every bundled font keeps its licence beside it.
    const QStringList fonts = QDir(path("skins")).entryList({ "*.ttf" });
    EXPECT_GE(fonts.size(), 4);
    for (const QString &font : fonts) {
        EXPECT_TRUE(QFileInfo(path("skins/" + QFileInfo(font).completeBaseName() + ".LICENSE.txt"))
                        .isFile())
            << font.toStdString();
    }
}

TEST_F(DefaultSkin, EveryFontItNeedsResolvesToARegisteredFamily)
{
    ASSERT_TRUE(runTask(processSkinIni()));
    const QStringList registered = QFontDatabase::families();
    for (const QString &name :
        { fontSettings.titleFont, fontSettings.artistFont, QString("scoreboard"),
            QString("PixelLcd7"), QString("Material Icons"), QString("Arial") }) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QString> family = resolveFontFamily(name);
        ASSERT_TRUE(family.has_value());
        EXPECT_TRUE(registered.contains(*family));
    }
    EXPECT_EQ(resolveFontFamily("PixelLcd7"), std::optional<QString>("DSEG7 Classic"));
    EXPECT_EQ(resolveFontFamily("Arial"), std::optional<QString>("Arimo"));
}

TEST_F(DefaultSkin, ItsSelectionCodesCoverEverySlotOfAPage)
{
    ASSERT_EQ(runTask(changeSkin(1)), 1);
    EXPECT_EQ(titlesPerPage, 9);
    EXPECT_GE(selectorFirstKeys.size() * selectorSecondKeys.size(), titlesPerPage);
    ASSERT_EQ(displayDefinitions.size(), 5);
    for (const DisplayDefinition &display : displayDefinitions) {
        SCOPED_TRACE(display.number);
        EXPECT_TRUE(display.fontColorHex.has_value());
        EXPECT_TRUE(display.backgroundColorHex.has_value());
        EXPECT_GT(display.w, 0);
        EXPECT_LE(display.x + display.w, 1920);
        EXPECT_LE(display.y + display.h, 1080);
    }
    EXPECT_LE(stripGridWidth, 1920);
}

// The buttons are the players': nothing that ends the jukebox, changes free play or the
// skin, and every one large enough for a finger.
TEST_F(DefaultSkin, ItsButtonsAreThePlayersAndFingerSized)
{
    ASSERT_EQ(runTask(changeSkin(1)), 1);
    QStringList actions;
    for (const SkinIcon &icon : skinIcons) {
        if (!icon.clickable) {
            continue;
        }
        actions << icon.action;
        EXPECT_GE(icon.iconSize.width(), 80) << icon.iconName.toStdString();
        EXPECT_GE(icon.iconSize.height(), 80) << icon.iconName.toStdString();
    }
    EXPECT_TRUE(actions.contains("BTN_COIN1"));
    EXPECT_TRUE(actions.contains("BTN_SELECT"));
    for (const QString &action : actions) {
        EXPECT_FALSE(action.startsWith("BTN_EXIT") || action == "BTN_SHUTDOWN"
            || action.startsWith("BTN_FREEPLAY") || action.startsWith("BTN_SKIN"))
            << action.toStdString();
    }
}

// The focus frame of the default skin shows at every moment of its animation: it turns,
// it never fades out.
TEST_F(DefaultSkin, ItsFocusFrameIsVisibleAtEveryPhase)
{
    ASSERT_EQ(runTask(changeSkin(1)), 1);
    const QColor colour = focusColor ? namedColorToColor(*focusColor) : QColor(Qt::blue);
    const QSize card(titleStripWidth, titleStripHeight);
    for (int step = 0; step <= 40; ++step) {
        const double value = step / 40.0;
        QImage ring(card + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        {
            QPainter painter(&ring);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(10, 10);
            borderPainterForStyle(focusStyle, value, colour, 6.0)->paint(painter, QSizeF(card));
        }
        int visible = 0;
        for (int x = 10; x < 10 + card.width(); ++x) {
            visible += qAlpha(ring.pixel(x, 10)) > 200 ? 1 : 0; // along the top edge
        }
        EXPECT_GT(visible, card.width() * 9 / 10) << "at " << value;
    }
}

} // namespace
