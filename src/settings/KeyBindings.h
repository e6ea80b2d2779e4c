#pragma once

#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

// The key-bindings file: section [Controls], one line a key, KEY_ name (or game-controller
// control name) = BTN_ action name; "0" leaves a key unbound.

struct KeyBinding
{
    QString keyName; // upper case
    QString action; // upper case
    bool operator==(const KeyBinding &) const = default;
};

// Every binding in file order; lookups take the first one whose key name matches.
extern std::vector<KeyBinding> keyBindings;

// Copies the default key-bindings file from the assets to path when no file is there;
// true when the file exists afterwards.
bool ensureControlsFile(const QString &path);
// Reads the file at path into keyBindings (restoring the default first when it is
// missing). Reports trouble in the log only; never fails towards its caller.
QCoro::Task<> loadControlsFile(QString path);

void resetKeyBindingsForTesting();
