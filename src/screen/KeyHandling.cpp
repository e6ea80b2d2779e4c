#include "screen/KeyHandling.h"

#include <map>

#include "core/Log.h"
#include "screen/ButtonAction.h"
#include "settings/KeyBindings.h"

namespace {

const QString keyTag = QStringLiteral("[KEYHANDLER]: ⌨️");

const std::map<int, QString> &namedKeys()
{
    static const std::map<int, QString> keys = {
        { Qt::Key_Escape, QStringLiteral("KEY_ESC") },
        { Qt::Key_Backspace, QStringLiteral("KEY_BACKSPACE") },
        { Qt::Key_Tab, QStringLiteral("KEY_TAB") },
        { Qt::Key_Return, QStringLiteral("KEY_ENTER") },
        { Qt::Key_Space, QStringLiteral("KEY_SPACE") },
        { Qt::Key_Insert, QStringLiteral("KEY_INSERT") },
        { Qt::Key_Delete, QStringLiteral("KEY_DEL") },
        { Qt::Key_Home, QStringLiteral("KEY_HOME") },
        { Qt::Key_End, QStringLiteral("KEY_END") },
        { Qt::Key_PageUp, QStringLiteral("KEY_PGUP") },
        { Qt::Key_PageDown, QStringLiteral("KEY_PGDN") },
        { Qt::Key_Left, QStringLiteral("KEY_LEFT") },
        { Qt::Key_Right, QStringLiteral("KEY_RIGHT") },
        { Qt::Key_Up, QStringLiteral("KEY_UP") },
        { Qt::Key_Down, QStringLiteral("KEY_DOWN") },
        { Qt::Key_Pause, QStringLiteral("KEY_PAUSE") },
        { Qt::Key_Print, QStringLiteral("KEY_PRTSCR") },
        { Qt::Key_Comma, QStringLiteral("KEY_COMMA") },
        { Qt::Key_Period, QStringLiteral("KEY_PERIOD") },
        { Qt::Key_Slash, QStringLiteral("KEY_SLASH") },
        { Qt::Key_Minus, QStringLiteral("KEY_MINUS") },
        { Qt::Key_Equal, QStringLiteral("KEY_EQUALS") },
    };
    return keys;
}

const std::map<int, QString> &keypadKeys()
{
    static const std::map<int, QString> keys = {
        { Qt::Key_Enter, QStringLiteral("KEY_ENTER_PAD") },
        { Qt::Key_Plus, QStringLiteral("KEY_PLUS_PAD") },
        { Qt::Key_Minus, QStringLiteral("KEY_MINUS_PAD") },
        { Qt::Key_Asterisk, QStringLiteral("KEY_ASTERISK") },
        { Qt::Key_Slash, QStringLiteral("KEY_SLASH_PAD") },
    };
    return keys;
}

} // namespace

std::optional<QString> keyNameForKey(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return QStringLiteral("KEY_") + QChar(qtKey) + (keypad ? QStringLiteral("_PAD") : QString());
    }
    if (keypad) {
        if (const auto it = keypadKeys().find(qtKey); it != keypadKeys().end()) {
            return it->second;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return QStringLiteral("KEY_") + QChar(qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F23) {
        return QStringLiteral("KEY_F") + QString::number(qtKey - Qt::Key_F1 + 1);
    }
    if (qtKey == Qt::Key_Enter) {
        return QStringLiteral("KEY_ENTER_PAD");
    }
    if (const auto it = namedKeys().find(qtKey); it != namedKeys().end()) {
        return it->second;
    }
    return std::nullopt;
}

bool hasKeyBinding(const QString &name)
{
    for (const KeyBinding &binding : keyBindings) {
        if (binding.keyName == name) {
            return true;
        }
    }
    return false;
}

std::optional<QString> actionForKeyName(const QString &name)
{
    for (const KeyBinding &binding : keyBindings) {
        if (binding.keyName == name) {
            return binding.action;
        }
    }
    logAtLevel(keyTag + QStringLiteral("❗ Key action lookup for key name:\t\"") + name
                   + QStringLiteral("\"\t *NOT FOUND* (null)"),
               2);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> handleKeyEvent(std::optional<QString> keyName,
                                                   QString description)
{
    if (!keyName) {
        logAtLevel(keyTag + QStringLiteral("🚫 Key not defined:\t\"") + description + u'"', 2);
        co_return std::nullopt;
    }
    logAtLevel(keyTag + QStringLiteral(" Key \"") + *keyName + QStringLiteral("\" (\"null\")"), 3);
    const std::optional<QString> action = actionForKeyName(*keyName);
    if (!action) {
        co_return std::nullopt;
    }
    auto run = ButtonAction(*action);
    co_await run;
    co_return action;
}
