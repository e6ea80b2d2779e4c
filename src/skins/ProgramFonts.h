#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The fonts the program ships in its asset bundle for its own texts, for the rain saver's
// glyphs and for a skin that names a font the machine lacks. Each carries a family name of
// the program's own, so whatever fonts other packages bring to the machine, the screen is
// drawn the same; a family name left to the system's font matching would change with them.

// Loads the fonts from the asset bundle (once) and makes the sans family, with the symbol
// and halfwidth fallbacks, the application's default font. Call it right after the
// application object exists, before anything is drawn.
void registerProgramFonts();

// The family of the program's own texts (notifications, menus, questions, labels).
QString programSansFamily();
// The monospaced family of the rain saver's glyphs.
QString programMonoFamily();
// The icon font's family (the skins' icon font under a name of the program's own).
QString programIconsFamily();
// The families that stand in, in this order, for characters a family lacks: symbols
// (Coptic, mathematical operators, arrows, emoji) and the halfwidth forms.
QStringList programFallbackFamilies();

// A font of the given family followed by the program's fallbacks.
QFont programFont(const QString &family);
