#include "XTools.h"

#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void xdotool(const QStringList &arguments) { runTool(QStringLiteral("xdotool"), arguments); }

bool typeKeysInto(const QString &findBy, const QString &text, const QStringList &keys, int delayMs)
{
    const QString window = runTool(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), findBy, text })
                               .split(u'\n', Qt::SkipEmptyParts)
                               .value(0);
    if (window.isEmpty()) {
        return false;
    }
    xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window });
    xdotool(
        QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs) }
        + keys);
    return true;
}

QImage grabMonitor(QScreen *screen, const QString &name)
{
    const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    // Runs of one program side by side (whole and shuffled) keep their pictures apart.
    const QString folder = qEnvironmentVariableIsSet("JUKEBOX_SCREENSHOT_DIR")
        ? qEnvironmentVariable("JUKEBOX_SCREENSHOT_DIR")
        : qEnvironmentVariable("JUKEBOX_TEST_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // A light compression: a wait that grabs the screen again and again spends its time
    // looking, not packing pictures (the default level takes ten times as long, over a
    // second a picture on a loaded machine, for files only a fifth smaller).
    image.save(folder + u'/' + name + QStringLiteral(".png"), "PNG", 80);
    return image;
}
