#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/AppFolders.h"
#include "core/Log.h"

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString readFileText(const QString &path)
{
    return QString::fromUtf8(readFileBytes(path));
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void AppFolderTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    resetLogForTesting();
    setAppFolderForTesting(m_dir.path());
}

void AppFolderTest::TearDown()
{
    resetLogForTesting();
}

void AppFolderTest::openLog(int level)
{
    debugLevel = level;
    ASSERT_TRUE(openLogFile(logFilePath));
}

QString AppFolderTest::logText() const
{
    flushLogFile();
    return readFileText(logFilePath);
}
