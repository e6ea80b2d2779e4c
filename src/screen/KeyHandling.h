#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

// From a key press to its button action: the key's KEY_ name, the binding of that name in
// the key-bindings file, then ButtonAction. The names cover letters, digits, keypad digits,
// the function keys and the common editing and arrow keys.

std::optional<QString> keyNameForKey(int qtKey, bool keypad);
bool hasKeyBinding(const QString &name);
// The action of the first binding whose key name equals the name exactly.
std::optional<QString> actionForKeyName(const QString &name);
// Runs the action bound to the key name; the action, or nothing when the key has no name
// or no binding. Completes after ButtonAction has completed.
QCoro::Task<std::optional<QString>> handleKeyEvent(std::optional<QString> keyName,
                                                   QString description);
