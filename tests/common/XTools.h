#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QScreen;

// The real program's window on a real X server (scripts/with-two-monitors.sh): the X
// tools that find it and type into it, and what the server shows.

// Runs a tool and gives back what it wrote to its standard output (empty when it did not
// end within ten seconds).
QString runTool(const QString &program, const QStringList &arguments);
// Real input through the X server: xdotool types by key code, as a keyboard does, and
// moves and clicks the pointer.
void xdotool(const QStringList &arguments);
// Focuses the first visible window found by class or by name ("--class" or "--name") and
// types the keys into it, 150 ms apart or as many as given. False when there is no such
// window.
bool typeKeysInto(
    const QString &findBy, const QString &text, const QStringList &keys, int delayMs = 150);
// What the X server shows on a monitor, saved as build/screenshots/<name>.png for a look.
QImage grabMonitor(QScreen *screen, const QString &name);
