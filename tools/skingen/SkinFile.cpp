/*
 * Parses the skin file line by line into ordered sections of key and value pairs, then answers
 * lookups from them. Names are lower-cased both when stored and when asked for; values keep their
 * case.
 */
#include "SkinFile.h"

#include <QFile>
#include <QTextStream>

bool SkinFile::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QString section;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine();
        const qsizetype comment = line.indexOf(u';');
        // Comments are cut before the line is parsed, so a value cannot contain a semicolon.
        if (comment >= 0) {
            line.truncate(comment);
        }
        line = line.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            // A section that appears twice keeps its first place in the order, and its entries add
            // up.
            if (!m_order.contains(section)) {
                m_order.append(section);
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        m_sections[section].append(
            { line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed() });
    }
    return true;
}

QString SkinFile::value(const QString &section, const QString &key) const
{
    // The first of several equal keys wins. A missing section or key gives an empty string, which
    // number() turns into 0.
    for (const auto &entry : m_sections.value(section.toLower())) {
        if (entry.first == key.toLower()) {
            return entry.second;
        }
    }
    return QString();
}

int SkinFile::number(const QString &section, const QString &key) const
{
    return value(section, key).toInt();
}

QRect SkinFile::rect(const QString &section) const
{
    return QRect(
        number(section, "x"), number(section, "y"), number(section, "w"), number(section, "h"));
}

QList<QPair<QString, QString>> SkinFile::entries(const QString &section) const
{
    return m_sections.value(section.toLower());
}
