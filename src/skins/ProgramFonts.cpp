/*
 * Loads the bundled fonts into Qt, names their families and builds fonts that fall back from one
 * family to the next. registerProgramFonts uses programFont itself to set the application's
 * default font.
 */
#include "skins/ProgramFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include "core/Log.h"

namespace {

const QString fontFolder = QStringLiteral(":/assets/fonts/");

} // namespace

QString programSansFamily() { return QStringLiteral("Tessaly Sans"); }

QString programMonoFamily() { return QStringLiteral("Tessaly Mono"); }

QString programIconsFamily() { return QStringLiteral("Tessaly Icons"); }

QStringList programFallbackFamilies()
{
    return { QStringLiteral("Tessaly Symbols"), QStringLiteral("Tessaly Halfwidth") };
}

QFont programFont(const QString &family)
{
    QFont font;
    // Order matters: Qt tries the requested family first and the fallbacks only for characters it
    // lacks.
    font.setFamilies(QStringList { family } + programFallbackFamilies());
    return font;
}

void registerProgramFonts()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    // Set before loading, so later calls return at once even if a file failed.
    registered = true;
    for (const QString &file :
        { QStringLiteral("TessalySans-Regular.ttf"), QStringLiteral("TessalySans-Bold.ttf"),
            QStringLiteral("TessalyMono-Regular.ttf"), QStringLiteral("TessalySymbols-Regular.ttf"),
            QStringLiteral("TessalyHalfwidth-Regular.otf"),
            QStringLiteral("TessalyIcons-Regular.ttf") }) {
        if (QFontDatabase::addApplicationFont(fontFolder + file) < 0) {
            // Before the log is open this line is kept and written once it is.
            logMessage(QStringLiteral("FONT: 🔤 ERROR\tUnable to load the program's font ") + file
                + QStringLiteral(" from the asset bundle."));
        }
    }
    QFont font = programFont(programSansFamily());
    // Takes over the size of the default font in force, so that the new default changes the family
    // but not the size.
    font.setPointSizeF(QGuiApplication::font().pointSizeF());
    QGuiApplication::setFont(font);
}
