#pragma once

#include <utility>
#include <vector>

#include <QColor>
#include <QString>

// The built-in named-colour lists the registry is made from. The rows live as data in the
// resource bundle (assets/data/colors/), one "RRGGBB<tab>name" row a line, in list order;
// lines starting with '#' are remarks.

struct ColorList
{
    QString label; // the text the registry logs and appends to renamed duplicates
    std::vector<std::pair<QString, qint64>> rows; // name -> 0xRRGGBB, in list order
};

// The toolkit colours of the list "System" (the one list whose colours may carry alpha).
std::vector<std::pair<QString, QColor>> systemColorList();

// The lists merged after "System", in merge order: "HTML", "W3C", "Wiki", "Custom",
// "Miscellaneous", "Crayola", "Crayola Pencil", "Prisma", "Pantone", "Old Pantone", "PMS".
std::vector<ColorList> builtInColorLists();

// Parses list data; rows that do not read are skipped with a level-1 log line naming
// the list and the line. Values of 8 digits are 0xAARRGGBB.
std::vector<std::pair<QString, quint32>> parseColorListData(
    const QByteArray &data, const QString &label);
