// The icon sections: starting states, clickability, tooltips and undefined icons.

#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinIconSections.h"

namespace {

class SkinIcons : public SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        // These tests call readIconSections without loading a skin, so the folder where on.png and
        // off.png are found is set by hand.
        skinsFolder = path("skins");
        writePng("skins/on.png", 4, 4);
        writePng("skins/off.png", 4, 4);
    }
};

TEST_F(SkinIcons, StartingStateFollowsTheImagesAndTheFlags)
{
    struct Case
    {
        const char *keys;
        bool normallyOn;
        bool normallyOff;
        const char *current; // "on", "off" or "" (empty path)
    };
    // An icon starts on only when its on image is found, normallyOn is set and there is no off
    // image. The first row has both images, so it starts off despite normallyOn = true; the fourth
    // sets both flags but has no off image, so it starts on. NULL and a missing file both count as
    // no on image, which leaves the last row off with an empty path.
    const Case cases[] = {
        { "OnImage = on.png\nOffImage = off.png\nnormallyOn = true", false, true, "off" },
        { "OnImage = on.png\nnormallyOn = 1", true, false, "on" },
        { "OnImage = on.png", false, true, "" },
        { "OnImage = on.png\nnormallyOn = true\nnormallyOff = true", true, false, "on" },
        { "OnImage = NULL\nOffImage = off.png\nnormallyOn = true", false, true, "off" },
        { "OnImage = missing.png\nnormallyOn = true", false, true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        const QList<SkinIcon> icons = readIconSections(
            document(QStringLiteral("[Icon4]\nx = 1\ny = 2\nw = 30\nh = 40\n") + c.keys));
        ASSERT_EQ(icons.size(), 50);
        const SkinIcon &icon = icons[4];
        EXPECT_EQ(icon.normallyOn, c.normallyOn);
        EXPECT_EQ(icon.normallyOff, c.normallyOff);
        EXPECT_EQ(icon.isOn, c.normallyOn);
        const QString expected = QString(c.current) == "on" ? path("skins/on.png")
            : QString(c.current) == "off"                   ? path("skins/off.png")
                                                            : QString();
        // A defined icon with nothing to show holds an empty path, not an empty optional; the
        // optional has no value only for undefined icons.
        EXPECT_EQ(icon.currentImage, std::optional<QString>(expected));
        EXPECT_EQ(icon.iconPosition, QPointF(1, 2));
        EXPECT_EQ(icon.iconSize, QSizeF(30, 40));
    }
}

TEST_F(SkinIcons, ActionsAreReadWithoutRegardToCaseAndGiveTheirTooltip)
{
    struct Case
    {
        const char *keys;
        bool clickable;
        const char *action;
        const char *tooltip;
    };
    // Clickable takes effect only together with an action: the second row asks for it without one
    // and stays false. Leaving the key out also means false, as with BTN_COMINGUPSCROLL. The
    // action and its tooltip are kept even when the icon cannot be clicked, and some known actions
    // have no tooltip.
    const Case cases[] = {
        { "Action = btn_coin1\nClickable = true", true, "BTN_COIN1", "Insert a coin." },
        { "Clickable = true", false, "", "" },
        { "Action = BTN_SKIN_7\nClickable = true", true, "BTN_SKIN_7", "" },
        { "Action = BTN_SHUFFLE\nClickable = false", false, "BTN_SHUFFLE",
            "\"Toggle Shuffle\" mode" },
        { "Action = BTN_COMINGUPSCROLL", false, "BTN_COMINGUPSCROLL",
            "Scroll through the \"Up Next\" list." },
        { "Action = MSG_RADIO", false, "MSG_RADIO", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // The x key is what makes the section count as a defined icon.
        const SkinIcon icon
            = readIconSections(document(QStringLiteral("[Icon9]\nx = 0\n") + c.keys))[9];
        EXPECT_EQ(icon.clickable, c.clickable);
        EXPECT_EQ(icon.action, QString(c.action));
        EXPECT_EQ(icon.tooltip, QString(c.tooltip));
    }
    EXPECT_EQ(iconActionNames().size(), 62);
    // An unknown name becomes the action "none", while an empty name gives no action at all.
    EXPECT_EQ(iconActionFor("bogus"), std::optional<QString>("none"));
    EXPECT_FALSE(iconActionFor("").has_value());
}

TEST_F(SkinIcons, UndefinedIconsKeepTheirPlaces)
{
    // Icon5 has an image that exists but no x, so it is as undefined as the 49 icons without a
    // section. The list still has all 50 entries, which keeps index and icon number equal.
    const QList<SkinIcon> icons = readIconSections(document("[Icon5]\ny = 3\nOnImage = on.png\n"));
    ASSERT_EQ(icons.size(), 50);
    for (int n = 0; n < 50; ++n) {
        EXPECT_EQ(icons[n].iconNum, n);
        EXPECT_EQ(icons[n].iconName, QStringLiteral("Icon%1").arg(n));
        EXPECT_FALSE(icons[n].currentImage.has_value());
        EXPECT_FALSE(icons[n].normallyOn);
        // Among undefined icons, only number 0 reports normallyOff.
        EXPECT_EQ(icons[n].normallyOff, n == 0);
    }
}

TEST_F(SkinIcons, ShownIconsTakeTheNewSkinsStartImage)
{
    // A filled slot stands for an icon already on display, whose image is replaced through the
    // observable it holds.
    iconImages[2] = std::make_unique<Observable<QString>>(QString("old skin.png"));
    iconImages[3] = std::make_unique<Observable<QString>>(QString("old skin.png"));
    readIconSections(document("[Icon2]\nx = 0\nOnImage = on.png\nnormallyOn = true\n"));
    EXPECT_EQ(iconImages[2]->value(), path("skins/on.png"));
    // Icon3 has no section in the new skin, so its old picture is cleared instead of staying on
    // display.
    EXPECT_EQ(iconImages[3]->value(), QString());
}

} // namespace
