#pragma once

#include <QFont>
#include <QString>

// The two fonts of the text displays, by the names the skins' font files carry: a
// dot-matrix face for Now Playing and the queue, a seven-segment face for the selector
// and the credits.
inline const QString scoreboardFontName = QStringLiteral("scoreboard");
inline const QString lcdFontName = QStringLiteral("PixelLcd7");

// The font of that name at normal weight and the pixel size; the toolkit's default
// family when no font of the name is registered (which the font registry logs once).
QFont displayFont(const QString &name, int pixelSize);
