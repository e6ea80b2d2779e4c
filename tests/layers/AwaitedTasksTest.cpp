// g++ 12 destroys the temporaries of a co_await expression twice when the awaited call
// suspends, so every task, future and signal awaitable is kept in a local before it is
// awaited: `auto task = f(x); co_await task;`. This check holds all of src/ to that.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "BuildPaths.h"

TEST(SourceRules, EveryAwaitInSrcAwaitsANamedTask)
{
    const QString root = sourceDirPath() + QStringLiteral("/src");
    // co_await followed by anything but a plain name that ends the statement or the
    // condition it stands in (an awaitable's own operator co_await is no await).
    static const QRegularExpression temporary(
        QStringLiteral(R"((?<!operator )\bco_await\b(?!\s+[A-Za-z_][A-Za-z_0-9]*\s*[;)]))"));
    static const QRegularExpression comment(QStringLiteral(R"(//.*$)"));
    QStringList found;
    int awaits = 0;
    QDirIterator it(root, { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString code = QString(lines[i]).remove(comment);
            awaits += int(code.count(QStringLiteral("co_await")));
            if (temporary.match(code).hasMatch()) {
                found.append(QDir(root).relativeFilePath(path) + u':' + QString::number(i + 1)
                    + QStringLiteral(": ") + code.trimmed());
            }
        }
    }
    EXPECT_GT(awaits, 50); // the check really read the sources
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
