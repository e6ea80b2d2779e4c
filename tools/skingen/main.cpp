// Draws the default skin's pictures and synthesises its sounds from the layout its skin
// file gives. Run by the build; writes into the skins folder that is packed into the
// skins archive.
//
//   jukebox_skingen --skin Default.skn --out <skins folder> --font <file>... [--preview <png>]

#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QSet>

#include "Artwork.h"
#include "SkinFile.h"
#include "Sounds.h"

namespace {

// Always returns 1, so main can report a problem and leave with a failing exit status in one
// statement: return fail(...).
int fail(const QString &message)
{
    std::fprintf(stderr, "skingen: %s\n", qPrintable(message));
    return 1;
}

// QImage::save does not create folders, so the parent is made first. The result of mkpath is not
// checked, because a folder that could not be made shows up as a failed save. Naming the format
// keeps the output PNG whatever extension the skin file uses.
bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "PNG");
}

// Only meaningful once Material Icons is loaded, which main checks first: Qt substitutes another
// font for a missing family, and the answer would then be about that font. The pixel size has no
// bearing on it.
bool glyphAvailable(char32_t glyph)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(48);
    return QRawFont::fromFont(font).supportsCharacter(glyph);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QGuiApplication, which picks its platform plugin on construction. Offscreen
    // lets the tool run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QString skinPath;
    QString outFolder;
    QString previewPath;
    const QStringList args = app.arguments();
    // Arguments are read in pairs, option at i and value at i + 1, and the bound keeps the value
    // in range. With --skin a --out b there are five entries, so i takes 1 and 3.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--skin") {
            skinPath = args[i + 1];
        } else if (args[i] == "--out") {
            outFolder = args[i + 1];
        } else if (args[i] == "--preview") {
            previewPath = args[i + 1];
        } else if (args[i] == "--font") {
            // A negative id means failure. Fonts add up when --font is repeated, while for the
            // other options the last value wins.
            if (QFontDatabase::addApplicationFont(args[i + 1]) < 0) {
                return fail("cannot load the font " + args[i + 1]);
            }
        } else {
            return fail("unknown argument " + args[i]);
        }
    }
    if (skinPath.isEmpty() || outFolder.isEmpty()) {
        return fail("usage: --skin FILE --out FOLDER --font FILE... [--preview FILE]");
    }
    // Without this check Qt would quietly draw with a substitute font and the run would still
    // succeed.
    for (const QString &family : { QStringLiteral("Arimo"), QStringLiteral("Material Icons") }) {
        if (!QFontDatabase::families().contains(family)) {
            return fail("the font family " + family + " is not loaded");
        }
    }

    SkinFile skin;
    QString error;
    if (!skin.load(skinPath, &error)) {
        return fail("cannot read " + skinPath + ": " + error);
    }
    // For Default.skn and --out skins this gives skins/Default.
    const QString skinFolder = outFolder + "/" + QFileInfo(skinPath).completeBaseName();

    if (!save(drawBackground(skin, QSize(1920, 1080)),
            skinFolder + "/" + skin.value("skin", "background"))) {
        return fail("cannot write the background");
    }
    const QSize stripSize(
        skin.number("TitleStrips", "Width"), skin.number("TitleStrips", "Height"));
    if (!save(drawStrip(stripSize), skinFolder + "/" + skin.value("TitleStrips", "Background"))) {
        return fail("cannot write the title strip");
    }

    for (const QString &section : skin.sectionNames()) {
        if (!section.startsWith("icon")) {
            continue;
        }
        const QString action = skin.value(section, "Action");
        IconLook look;
        if (!iconLookFor(action, &look)) {
            return fail("no look for the icon action " + action);
        }
        const QSize size = skin.rect(section).size();
        const QString off = skin.value(section, "OffImage");
        const QString on = skin.value(section, "OnImage");
        bool written = true;
        // An OffImage marks a lamp, which needs a lit and an unlit picture; without one the icon
        // is a button with a single picture.
        if (!off.isEmpty()) {
            written = save(drawLamp(size, look, true), skinFolder + "/" + on)
                && save(drawLamp(size, look, false), skinFolder + "/" + off);
        } else {
            if (!glyphAvailable(look.glyph)) {
                return fail(QStringLiteral("the icon font has no glyph %1 for %2")
                                .arg(uint(look.glyph), 0, 16)
                                .arg(action));
            }
            written = save(drawButton(size, look), skinFolder + "/" + on);
        }
        if (!written) {
            return fail("cannot write the images of " + section);
        }
    }

    // Several entries may name the same file; the set makes each one once.
    QSet<QString> sounds;
    for (const auto &entry : skin.entries("Sounds")) {
        sounds.insert(entry.second);
    }
    for (const QString &sound : sounds) {
        const QString path = skinFolder + "/" + sound;
        QDir().mkpath(QFileInfo(path).path());
        // The recipe is chosen by bare name: fx/click.wav asks for click.
        if (!writeEffect(QFileInfo(sound).completeBaseName(), path)) {
            return fail("no recipe for the sound " + sound + " (or it cannot be written)");
        }
    }
    // The music goes beside the skin's own folder, not inside it.
    QDir().mkpath(outFolder + "/sounds");
    if (!writeIntroMusic(outFolder + "/sounds/intro_ambient.wav")) {
        return fail("cannot write the intro music");
    }

    if (!previewPath.isEmpty() && !save(drawPreview(skin, skinFolder), previewPath)) {
        return fail("cannot write the preview");
    }
    return 0;
}
