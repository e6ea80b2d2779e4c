#include "screen/KeyHandling.h"

#include "core/Log.h"
#include "screen/ButtonAction.h"
#include "screen/RecentKeys.h"
#include "settings/KeyBindings.h"

namespace {

const QString keyTag = QStringLiteral("[KEYHANDLER]: ⌨️");

QString quoted(const QString &text) { return u'"' + text + u'"'; }

QCoro::Task<std::optional<QString>> runBoundKey(std::optional<QString> keyName, std::optional<quint32> physical,
                                                QString description)
{
    if (!keyName) {
        logAtLevel(keyTag + QStringLiteral("🚫 Key not defined:\t") + quoted(description), 2);
        co_return std::nullopt;
    }
    logAtLevel(keyTag + QStringLiteral(" Key ") + quoted(*keyName) + QStringLiteral(" (")
                   + quoted(keyLabel(*keyName)) + u')',
               3);
    const std::optional<QString> action = actionForKeyName(*keyName);
    if (!action) {
        co_return std::nullopt;
    }
    recordRecentKey(recentKeyLog(), KeyNameEntry { *keyName, *action, KeyId { true, physical.value_or(0) } });
    purgeRecentKeys(recentKeyLog());
    auto run = ButtonAction(*action);
    co_await run;
    co_return action;
}

}  // namespace

std::optional<QString> actionForKeyName(const QString &name)
{
    for (const KeyBinding &binding : keyBindings) {
        if (binding.keyName == name) {
            return binding.action;
        }
    }
    logAtLevel(keyTag + QStringLiteral("❗ Key action lookup for key name:\t") + quoted(name)
                   + QStringLiteral("\t *NOT FOUND* (null)"),
               2);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> handleKeyEvent(KeyPress press)
{
    const std::optional<QString> name = keyNameForEvent(press);
    auto run = runBoundKey(name, physicalKeyOf(press), describeKeyPress(press));
    co_return co_await run;
}

QCoro::Task<std::optional<QString>> handleKeyEvent(std::optional<QString> keyName, QString description)
{
    std::optional<quint32> physical;
    if (keyName) {
        for (const KeyNameEntry &row : keyNameTable()) {
            if (row.keyName == *keyName && row.key.physical) {
                physical = row.key.code;
            }
        }
    }
    auto run = runBoundKey(std::move(keyName), physical, std::move(description));
    co_return co_await run;
}
