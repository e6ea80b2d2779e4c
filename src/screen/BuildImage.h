#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A picture of an image file, fitted inside its box with the aspect ratio kept and
// centred.
class ImageBox : public QWidget
{
    Q_OBJECT
public:
    ImageBox(const QString &path, QSize box, QWidget *parent = nullptr);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// One glyph of the Material Icons font in a square box.
class IconGlyph : public QWidget
{
    Q_OBJECT
public:
    IconGlyph(char16_t codePoint, int size, QWidget *parent = nullptr);
    char16_t codePoint() const { return m_codePoint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_codePoint;
};

// The family to draw Material Icons glyphs with.
QString materialIconsFamily();

// The picture element of an image file, width x height (height first, as everywhere it is
// called); the image icon (48 pixels) when no file exists at the path.
QWidget *BuildImage(const QString &path, double height, double width, QWidget *parent = nullptr);
