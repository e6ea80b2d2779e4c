#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "screen/KeyNames.h"

// From a key press to its button action: the key's KEY_ name (screen/KeyNames.h), the
// binding of that name in the key-bindings file, then ButtonAction. Presses and the
// window system's repeats of a held key each run the action; releases never come here.
// Nothing is serialised: a key pressed while an earlier key's action is still running
// starts its own at once.

// The action of the first binding whose key name equals the name exactly; nothing (and a
// log line) when no binding has it.
std::optional<QString> actionForKeyName(const QString &name);

// Runs the action bound to the key of the press: the action's name, or nothing when the
// key has no name or no binding. A key with a binding is recorded for the key overlay.
// Completes after ButtonAction has completed.
QCoro::Task<std::optional<QString>> handleKeyEvent(KeyPress press);
