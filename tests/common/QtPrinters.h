#pragma once

// How test failures show the Qt values they compare: as text, not as raw bytes.
// Included into every test file by the build, so every file prints them alike.
#include <ostream>

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

inline void PrintTo(const QString &value, std::ostream *out)
{
    *out << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QColor &value, std::ostream *out)
{
    *out << (value.isValid() ? value.name(QColor::HexArgb).toStdString()
                             : std::string("invalid colour"));
}

inline void PrintTo(const QPoint &value, std::ostream *out)
{
    *out << '(' << value.x() << ", " << value.y() << ')';
}

inline void PrintTo(const QPointF &value, std::ostream *out)
{
    *out << '(' << value.x() << ", " << value.y() << ')';
}

inline void PrintTo(const QSize &value, std::ostream *out)
{
    *out << value.width() << 'x' << value.height();
}

inline void PrintTo(const QSizeF &value, std::ostream *out)
{
    *out << value.width() << 'x' << value.height();
}

inline void PrintTo(const QRect &value, std::ostream *out)
{
    *out << value.width() << 'x' << value.height() << " at (" << value.x() << ", " << value.y()
         << ')';
}

inline void PrintTo(const QRectF &value, std::ostream *out)
{
    *out << value.width() << 'x' << value.height() << " at (" << value.x() << ", " << value.y()
         << ')';
}
