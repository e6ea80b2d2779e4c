#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorotask.h>

// The single dispatcher of the named button actions: keys, game-controller controls and
// skin icons all end here. Names compare exactly (case and blanks matter).
QCoro::Task<> ButtonAction(QString actionName);

// Handlers that live in subsystems built later plug in here (by exact action name).
// waits: whether ButtonAction completes only after the handler has completed.
using ButtonHandler = std::function<QCoro::Task<>()>;
void setButtonHandler(const QString &actionName, ButtonHandler handler, bool waits);
bool hasButtonHandler(const QString &actionName);
