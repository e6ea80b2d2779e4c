/*
 * Puts the shared screen state at known values before a display test and takes the test hooks out
 * afterwards, and offers helpers to build skin records and measure rendered pixels. SetUp runs the
 * base set-up first, then resets the start-up signals, builds the colour registry, registers the
 * fonts and ties the text display's clock to the fixture's counter. TearDown removes that clock
 * before it hands over to the base. An image from shot can go to shareOf, which counts the pixels
 * near a colour.
 */
#include "DisplayFixture.h"

#include <QFile>
#include <QPalette>
#include <QTemporaryDir>

#include "colors/NamedColors.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "models/MediaDisplayState.h"
#include "playback/SelectorState.h"
#include "screen/SkinTextDisplay.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"

namespace {

// The Debian font files under the names the skins give them, registered once a process.
void registerDisplayFonts()
{
    static QTemporaryDir folder;
    static bool copied = false;
    if (!copied) {
        copied = true;
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf"),
            folder.path() + QStringLiteral("/scoreboard.ttf"));
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf"),
            folder.path() + QStringLiteral("/PixelLcd7.ttf"));
    }
    // Asks the registry itself, so the fonts are added again if it no longer knows the family; the
    // static folder keeps the copies until the process ends.
    if (!fontRegistry().familyOf(QStringLiteral("scoreboard"))) {
        fontRegistry().addFolder(folder.path());
        fontRegistry().loadAll();
    }
}

} // namespace

void DisplayFixture::SetUp()
{
    AppFolderTest::SetUp();
    screenSaverReady.reset(false);
    screenSaverActive.reset(false);
    homeDisposing = false;
    ensureColorRegistry();
    registerDisplayFonts();
    // The lambda reads clockMs through this, so a test moves time by changing the member, and the
    // hook must not outlive the fixture.
    SkinTextDisplay::setClockForTesting([this] { return clockMs; });
}

void DisplayFixture::TearDown()
{
    SkinTextDisplay::setClockForTesting(nullptr);
    // The period is set through a static call, so a value chosen by one test would otherwise carry
    // over to the next.
    CreditDisplay::setBlinkPeriodForTesting(1000);
    screenSaverReady.reset(false);
    screenSaverActive.reset(false);
    AppFolderTest::TearDown();
}

DisplayDefinition DisplayFixture::definition(int number, int x, int y, int w, int h, int lines,
    std::optional<QString> fontColor, QString background, bool enabled)
{
    DisplayDefinition record;
    record.number = number;
    record.x = x;
    record.y = y;
    record.w = w;
    record.h = h;
    record.lines = lines;
    record.enabled = enabled;
    record.fontColorName = std::move(fontColor);
    record.backgroundColorName = std::move(background);
    return record;
}

QImage DisplayFixture::shot(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

double DisplayFixture::shareOf(
    const QImage &image, const QRect &rect, const QColor &color, int tolerance)
{
    // The share is taken of the clipped area: a 10 x 10 rectangle half outside the image is
    // measured over 50 pixels.
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty()) {
        return 0.0;
    }
    int near = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel is checked alone and alpha is ignored: with a tolerance of 12, a red of
            // 100 accepts 88 to 112.
            if (qAbs(pixel.red() - color.red()) <= tolerance
                && qAbs(pixel.green() - color.green()) <= tolerance
                && qAbs(pixel.blue() - color.blue()) <= tolerance) {
                ++near;
            }
        }
    }
    return double(near) / (area.width() * area.height());
}

WallpaperStandIn::WallpaperStandIn(QSize size, QColor color)
{
    QPalette palette;
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    // Without this, a child widget would not paint its palette's Window colour.
    setAutoFillBackground(true);
    resize(size);
}
