// Feeds arbitrary bytes, as the current skin's file, to the skin load and the layout the
// skin floor makes of it (the strip grid's page and the displays' line counts). The skins
// folder beside it holds backgrounds a skin may name: a sane one, one of a single pixel,
// one whose data stops after its header and a video that is no video. Whatever the file
// says, what it sizes must stay within its bounds: a design canvas the background may
// give or the primary display's, a bounded skin scale, a page of at most maxCardsPerPage
// strips, at most maxDisplayLines a display and font sizes of at most maxFontPixels. A
// bound that does not hold aborts; so does a crash, a hang or an unbounded allocation.
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "display/ScreenSetup.h"
#include "models/DisplayLines.h"
#include "models/TitlePages.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinLayoutSections.h"
#include "skins/SkinLoader.h"
#include "skins/SkinModels.h"
#include "skins/StripGridLayout.h"

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void write(const QString &relative, const QByteArray &bytes)
{
    QFile file(folder().path() + u'/' + relative);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

bool prepare()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "skin_fuzzer";
    static char *argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    if (!folder().isValid() || !QDir().mkpath(folder().path() + QStringLiteral("/skins"))) {
        return false;
    }
    write(QStringLiteral("skins/bg.png"), png(640, 480));
    write(QStringLiteral("skins/dot.png"), png(1, 1));
    write(QStringLiteral("skins/cut.png"), png(800, 600).left(60));
    write(QStringLiteral("skins/loop.mp4"), QByteArray("no video at all"));
    setAppFolderForTesting(folder().path());
    ensureColorRegistry();
    return true;
}

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = prepare();
    if (!ready) {
        return 0;
    }
    write(QStringLiteral("skins/Fuzz.skn"),
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    resetSkinGlobalsForTesting();
    resetTitlePagesForTesting();
    resetDisplayLinesForTesting();
    resourcePaths = { QStringLiteral("skins") };
    userPrimaryRect.reset(QRectF(0, 0, 1920, 1080));
    skinNames = { QStringLiteral("Fuzz") };
    currentSkinNumber = 1;

    const bool loaded = QCoro::waitFor(processSkinIni());

    const QSizeF design = skinDesignSize.value();
    const bool primaryCanvas
        = design == QSizeF(1920, 1080) || design == QSizeF(defaultDesignWidth, defaultDesignHeight);
    check(primaryCanvas || !designCanvasProblem(design.toSize()) || design == QSizeF(1080, 1920));
    const SkinScale scale = skinScale.value();
    check(scale.across >= minSkinScale && scale.across <= maxSkinScale);
    check(scale.down >= minSkinScale && scale.down <= maxSkinScale);
    if (!loaded) {
        return 0;
    }
    check(fontSettings.titleFontSize <= maxFontPixels
        && fontSettings.artistFontSize <= maxFontPixels);
    check(cardsPerPage >= 0 && cardsPerPage <= maxCardsPerPage);
    check(stripGridSettings.rows <= maxStripGridSide && stripGridSettings.cols <= maxStripGridSide);
    layoutStripGrid();
    check(titleSlotTexts.size() <= size_t(2 * maxCardsPerPage));
    for (const DisplayDefinition &display : displayDefinitions) {
        check(display.lines >= 1 && display.lines <= maxDisplayLines);
        appendDisplayLineCount(display.lines);
    }
    copyDisplayLineCounts();
    QList<std::optional<QString>> lines(queueDisplayLineCount, QStringLiteral("a queued title"));
    updateDisplayLines(2, 1, lines);
    check(displayLines(2).value().size() <= maxDisplayLines);
    return 0;
}
