// The screen's texts do not depend on the fonts the machine has: every place that draws text
// is drawn once here and once more by this same program in a child process whose font
// configuration knows a single, very different font (as if the system's families were
// missing or replaced by another package), and the pictures must be the same pixel for
// pixel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "SaverTestSupport.h"
#include "TestSupport.h"
#include "savers/RainSaver.h"
#include "screen/DisplayFonts.h"
#include "screen/FitText.h"
#include "screen/SnackbarView.h"
#include "skins/FontRegistry.h"

namespace {

const char *probeFolderVariable = "JUKEBOX_FONT_PROBE_FOLDER";

QImage blackCanvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Every glyph of the rain, each in a cell of its own at full brightness.
QImage rainGlyphs()
{
    SaverRig<RainSaver> rig(QSizeF(800, 450)); // cells of 10 px, 45 rows
    RainSaver &rain = rig.saver;
    for (qsizetype i = 0; i < RainSaver::glyphs.size(); ++i) {
        const int column = int(i % RainSaver::columnCount);
        const int row = int(i / RainSaver::columnCount) * 2;
        rain.glyphColumns[column][row] = RainSaver::glyphs[i];
        rain.brightnessColumns[column][row] = 255;
    }
    return paintFrame(rain, QSize(800, 450));
}

QImage textIn(const QFont &font, const QString &text)
{
    QImage image = blackCanvas(QSize(900, 60));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 900, 60), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

QImage notificationAtRest()
{
    QWidget area;
    area.resize(900, 400);
    SnackbarRequest request;
    request.backgroundColor = QColor(0x30, 0x30, 0x30);
    request.icon = QChar(0xE405);
    request.title = QStringLiteral("Radio Mode: 📻 Activated");
    request.line2 = QStringLiteral("Jukebox ready. Ünïcödé ✓ ｱｲｳ");
    request.line3 = QStringLiteral("∀ ∂ ∃ ∅ ⲁ ⲃ");
    SnackbarView view(request, &area);
    view.start();
    view.setTime(request.slideInMs + request.holdMs / 2);
    return area.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Each picture under a name of its own. No skin is loaded, so the family names a skin or a
// setting would give ("Arial", a font no file holds) have none of the skins' fonts.
QList<std::pair<QString, QImage>> drawEveryTextPlace()
{
    const QString sample = QStringLiteral("The Quick Brown Fox 0123 ÄÖÜ ✓ ❯ ∑ ｱ");
    QFont defaultFont;
    defaultFont.setPixelSize(22);
    return {
        { QStringLiteral("rain"), rainGlyphs() },
        { QStringLiteral("default"), textIn(defaultFont, sample) },
        { QStringLiteral("card"), textIn(fitFont(drawableFontFamily("Arial"), 22), sample) },
        { QStringLiteral("display"), textIn(displayFont("NoFontOfThisName", 22), sample) },
        { QStringLiteral("notification"), notificationAtRest() },
    };
}

// A font configuration that knows one font only: every family the program asks for by a
// name it does not register itself comes out in this serif italic. The system's rules stay
// (they set how glyphs are smoothed and hinted); only its font folders are left out.
QString writeStrangerFontConfig(const QString &folder)
{
    QDir().mkpath(folder + "/fonts");
    QFile::copy("/usr/share/fonts/truetype/croscore/Tinos-BoldItalic.ttf",
        folder + "/fonts/Tinos-BoldItalic.ttf");
    const QString config = folder + "/fonts.conf";
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig><dir>%1/fonts</dir><cachedir>%1/cache</cachedir>"
                       "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>"
                       "</fontconfig>\n")
            .arg(folder)
            .toUtf8());
    return config;
}

} // namespace

TEST(MachineFonts, EveryTextIsDrawnTheSameWhateverFontsTheMachineHas)
{
    const QString probeFolder = qEnvironmentVariable(probeFolderVariable);
    if (!probeFolder.isEmpty()) {
        // The child: draw and leave the pictures for the parent.
        for (const auto &[name, image] : drawEveryTextPlace()) {
            ASSERT_TRUE(image.save(probeFolder + "/" + name + ".png"));
        }
        return;
    }
    ASSERT_TRUE(QFile::exists("/usr/share/fonts/truetype/croscore/Tinos-BoldItalic.ttf"))
        << "scripts/install-deps.sh installs fonts-croscore";
    QTemporaryDir temp;
    const QString childFolder = temp.path() + "/child";
    QDir().mkpath(childFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(probeFolderVariable, childFolder);
    environment.insert("FONTCONFIG_FILE", writeStrangerFontConfig(temp.path() + "/stranger"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=MachineFonts.EveryTextIsDrawnTheSameWhateverFontsTheMachineHas" });
    ASSERT_TRUE(child.waitForFinished(boundUnderLoad(60000)));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    for (const auto &[name, image] : drawEveryTextPlace()) {
        const QImage stranger(childFolder + "/" + name + ".png");
        ASSERT_FALSE(stranger.isNull()) << name.toStdString();
        const QImage here = image.convertToFormat(QImage::Format_ARGB32);
        const QImage there = stranger.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(here.size(), there.size()) << name.toStdString();
        int differing = 0;
        for (int y = 0; y < here.height(); ++y) {
            for (int x = 0; x < here.width(); ++x) {
                differing += here.pixel(x, y) != there.pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << name.toStdString()
                                << " is drawn differently with other fonts on the machine";
    }
}
