#pragma once

#include <functional>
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
// missing). A file that cannot be used (unreadable, not a regular file, too large, not
// INI text) is logged with its reason, the shipped bindings are used instead, and
// controlsFileRefused is told. Never fails towards its caller.
QCoro::Task<> loadControlsFile(QString path);

// Told, with the reason, when the key-bindings file is refused; the application shows it
// to the person at the jukebox. Unset, nothing is told.
extern std::function<void(const QString &reason)> controlsFileRefused;

void resetKeyBindingsForTesting();
