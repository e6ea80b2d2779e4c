#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QString>

// The default skin's file as the generator reads it: sections of key = value lines, names
// folded to lower case, ";" starting a comment. The generator draws what the file names,
// at the places the file gives, so the file is the one source of the layout.
class SkinFile
{
public:
    bool load(const QString &path, QString *error);

    QString value(const QString &section, const QString &key) const;
    int number(const QString &section, const QString &key) const;
    QRect rect(const QString &section) const; // x, y, w, h
    QList<QPair<QString, QString>> entries(const QString &section) const;
    QStringList sectionNames() const { return m_order; }

private:
    QMap<QString, QList<QPair<QString, QString>>> m_sections;
    QStringList m_order;
};
