/*
 * Turns an image path into a widget: a picture box when the file exists, otherwise an icon glyph
 * of fixed size. The picture is decoded once, in the constructor, and each paint only scales and
 * centres it, so a later change to the file does not show. The glyph is drawn as text, and its
 * font family is looked up again at each paint.
 */
#include "screen/BuildImage.h"

#include <QImageReader>
#include <QPainter>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "models/IconGlyphs.h"
#include "skins/FontRegistry.h"
#include "skins/ProgramFonts.h"

namespace {

constexpr char16_t missingImageIcon = Glyphs::missingImage;
constexpr int missingImageIconSize = 48;

QString real(double v)
{
    // Whole numbers get a decimal part for the log: 200 gives "200" and then "200.0", while 12.5
    // stays as it is.
    QString text = QString::number(v, 'g', 15);
    return text.contains(u'.') ? text : text + QStringLiteral(".0");
}

} // namespace

QString materialIconsFamily()
{
    return resolveFontFamily(QStringLiteral("MaterialIcons-Regular"))
        .value_or(programIconsFamily());
}

ImageBox::ImageBox(const QString &path, QSize box, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(box);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // This is the size before any rotation stored in the file, so a turned picture can come out in
    // another shape than the box; paintEvent fits it again.
    const QSize original = reader.size();
    if (original.isValid() && !box.isEmpty()) {
        // Decoded at the size it is shown, never at the file's full size.
        reader.setScaledSize(original.scaled(box, Qt::KeepAspectRatio));
    }
    // A failed read leaves a null image, for which paintEvent draws nothing.
    m_image = reader.read();
}

void ImageBox::paintEvent(QPaintEvent *)
{
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
    painter.drawImage(target, m_image);
}

IconGlyph::IconGlyph(char16_t codePoint, int size, QWidget *parent)
    : QWidget(parent)
    , m_codePoint(codePoint)
{
    setFixedSize(size, size);
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont font(materialIconsFamily());
    font.setPixelSize(height());
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_codePoint)));
}

QWidget *BuildImage(const QString &path, double height, double width, QWidget *parent)
{
    if (!path.isEmpty() && fileExists(path)) {
        logAtLevel(QStringLiteral("BuildImage:\tImage Widget:\t\"") + path + QStringLiteral("\" (")
                + real(width) + QStringLiteral(" x ") + real(height) + u')',
            5);
        // QSize takes the width first, the reverse of this function's parameters.
        return new ImageBox(path, QSize(int(std::lround(width)), int(std::lround(height))), parent);
    }
    if (!path.isEmpty() && fileExists(path)) {
        return new QWidget(parent); // the file appeared between the two looks
    }
    logAtLevel(QStringLiteral("BuildImage:\tImage file not found: ") + path, 5);
    // An empty path ends here too. The icon keeps its own size whatever height and width were
    // asked for.
    return new IconGlyph(missingImageIcon, missingImageIconSize, parent);
}
