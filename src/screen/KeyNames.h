#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <Qt>

class QKeyEvent;

// The names of the keys as the key-bindings file writes them (KEY_A, KEY_ENTER, ...).
// A key is named by where it sits on the keyboard, not by what it types: the physical key
// is a USB HID usage (usage page x 65536 + usage id; page 7 is the keyboard, page 1 the
// generic desktop), so KEY_Q is the same key on every layout.

// The key a row of the table stands for: a physical key (a HID usage) or a logical one
// (a character code). Only physical keys are ever compared with an event.
struct KeyId
{
    bool physical = true;
    quint32 code = 0;
    bool operator==(const KeyId &) const = default;
};

struct KeyNameEntry
{
    QString keyName;
    QString label; // a readable name of the key; a recent-key record keeps the action here
    KeyId key;
};

// The 117 rows, in their fixed order; built on first use.
const std::vector<KeyNameEntry> &keyNameTable();

// A key press as the key path sees it, taken from a QKeyEvent (or made by a test).
struct KeyPress
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    // The window system's key code: on X11 and Wayland an XKB key code, the kernel's
    // evdev code plus 8. 0 where there is none (offscreen, synthesised events).
    quint32 nativeScanCode = 0;
    QString text;
    bool autoRepeat = false;
};
KeyPress keyPressOf(const QKeyEvent &event);

// The HID usage of the key under an XKB key code; nothing for a code without one.
std::optional<quint32> usageForScanCode(quint32 nativeScanCode);
// The HID usage a Qt key most likely comes from (with the keypad flag for the keypad's
// keys); nothing for a key that stands for no key of a keyboard.
std::optional<quint32> usageForQtKey(int qtKey, bool keypad);
// The physical key of a press: from the native key code when it names one, else from the
// Qt key and the keypad modifier.
std::optional<quint32> physicalKeyOf(const KeyPress &press);

// The name of the first row whose physical key is the press's; nothing (and a log line)
// when there is none.
std::optional<QString> keyNameForEvent(const KeyPress &press);
// The label of the row named so, empty for none.
QString keyLabel(const QString &keyName);

// A readable description of a press for the log: kind, physical and logical key.
QString describeKeyPress(const KeyPress &press);
