// A merge that leaves its conflict markers in a file that no compiler reads (a document,
// a script, a data file) goes unnoticed by the build; this check reads them all.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "BuildPaths.h"

TEST(SourceRules, NoFileHoldsMergeConflictMarkers)
{
    const QString root = sourceDirPath();
    static const QRegularExpression marker(
        QStringLiteral("^(<{7}|>{7}) "), QRegularExpression::MultilineOption);
    QStringList found;
    int read = 0;
    for (const char *folder :
        { "src", "tests", "docs", "scripts", "assets", "cmake", "fuzz", "bench", "tools", ".ci" }) {
        QDirIterator it(root + u'/' + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/corpus/"))
                || path.contains(QStringLiteral("/crashes/"))) {
                continue; // fuzzing inputs are bytes, not text
            }
            QFile file(path);
            if (file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            ++read;
            if (marker.match(QString::fromUtf8(file.readAll())).hasMatch()) {
                found.append(QDir(root).relativeFilePath(path));
            }
        }
    }
    for (const char *top : { "README.md", "CMakeLists.txt" }) {
        QFile file(root + u'/' + top);
        if (file.open(QIODevice::ReadOnly)
            && marker.match(QString::fromUtf8(file.readAll())).hasMatch()) {
            found.append(top);
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
