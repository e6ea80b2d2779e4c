#pragma once

#include <QFont>
#include <QString>

// A Material Icons glyph for a label or a button. The installed icon font may be older
// than the code point wanted: then the older code point of the same icon is used, and
// without the font the plain-text stand-in.
struct MaterialIcon
{
    QFont font;
    QString text;
};

MaterialIcon materialIcon(char16_t wanted, char16_t older, const QString &standIn, int pixelSize,
    const QFont &textFont = QFont());
