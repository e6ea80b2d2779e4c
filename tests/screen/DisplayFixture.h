#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "TestSupport.h"
#include "skins/SkinModels.h"

// A fresh application folder with the displays, their looks, the media display and the
// skin scale at their start values, the colour registry built, the two display fonts
// registered under the names the skins use, and a manual clock for the moving lines.
class DisplayFixture : public AppFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A [DisplayN] record as the skin reader gives it.
    static DisplayDefinition definition(int number, int x, int y, int w, int h, int lines,
        std::optional<QString> fontColor = std::nullopt,
        QString background = QStringLiteral("Transparent"), bool enabled = true);
    // What a widget shows, as pixels.
    static QImage shot(QWidget &widget);
    // The share of pixels in the rectangle within a small distance of the colour.
    static double shareOf(
        const QImage &image, const QRect &rect, const QColor &color, int tolerance = 12);

    qint64 clockMs = 100'000;
};

// A plain widget filled with one colour, standing for the wallpaper under the displays.
class WallpaperStandIn : public QWidget
{
public:
    explicit WallpaperStandIn(QSize size, QColor color = QColor(0x12, 0x34, 0x56));
};
