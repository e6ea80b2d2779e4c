#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class SkinFile;

// The default skin's pictures, drawn from the layout its file gives.

struct IconLook
{
    QString label;
    QColor color;
    char32_t glyph = 0; // a Material Icons code point; buttons only
};
// The look of an icon by its action; false for an action without one.
bool iconLookFor(const QString &action, IconLook *look);

QImage drawBackground(const SkinFile &skin, const QSize &size);
QImage drawStrip(const QSize &size);
QImage drawLamp(const QSize &size, const IconLook &look, bool on);
QImage drawButton(const QSize &size, const IconLook &look);

// The whole screen as it will look with titles on it, for reviewing the skin.
QImage drawPreview(const SkinFile &skin, const QString &skinFolder);
