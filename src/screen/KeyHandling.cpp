/*
 * Chains three lookups for a key press: its name, the first binding of that name, then the run of
 * the bound action. A miss at either of the first two ends the chain with nothing, so an unbound
 * key neither enters the recent-key log nor reaches ButtonAction.
 */
#include "screen/KeyHandling.h"

#include "core/Log.h"
#include "screen/ButtonAction.h"
#include "screen/RecentKeys.h"
#include "settings/KeyBindings.h"

namespace {

const QString keyTag = QStringLiteral("[KEYHANDLER]: ⌨️");

QString quoted(const QString &text) { return u'"' + text + u'"'; }

} // namespace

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
    if (!name) {
        logAtLevel(
            keyTag + QStringLiteral("🚫 Key not defined:\t") + quoted(describeKeyPress(press)), 2);
        co_return std::nullopt;
    }
    logAtLevel(keyTag + QStringLiteral(" Key ") + quoted(*name) + QStringLiteral(" (")
            + quoted(keyLabel(*name)) + u')',
        3);
    const std::optional<QString> action = actionForKeyName(*name);
    if (!action) {
        co_return std::nullopt;
    }
    // Recorded before the action is awaited, so the log already holds the key while a slow action
    // is still running. The label slot carries the action here.
    recordRecentKey(recentKeyLog(),
        KeyNameEntry { *name, *action, KeyId { true, physicalKeyOf(press).value_or(0) } });
    purgeRecentKeys(recentKeyLog());
    auto run = ButtonAction(*action);
    co_await run;
    co_return action;
}
