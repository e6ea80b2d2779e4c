#include "screen/ButtonAction.h"

#include <vector>

#include "core/Async.h"
#include "core/Log.h"
#include "core/Shutdown.h"
#include "playback/Messages.h"

namespace {

struct ButtonRow {
    QString name;
    ButtonHandler handler;
    bool waits = false;
};

QCoro::Task<> runExit()
{
    exitProgram();
    co_return;
}

QCoro::Task<> runShutdown()
{
    co_await shutdownAction();
}

std::vector<ButtonRow> &buttonRows()
{
    static std::vector<ButtonRow> rows = {
        { QStringLiteral("BTN_EXIT"), runExit, false },
        { QStringLiteral("BTN_SHUTDOWN"), runShutdown, false },
    };
    return rows;
}

}  // namespace

void setButtonHandler(const QString &actionName, ButtonHandler handler, bool waits)
{
    for (ButtonRow &row : buttonRows()) {
        if (row.name == actionName) {
            row.handler = std::move(handler);
            row.waits = waits;
            return;
        }
    }
    buttonRows().push_back({ actionName, std::move(handler), waits });
}

bool hasButtonHandler(const QString &actionName)
{
    for (const ButtonRow &row : buttonRows()) {
        if (row.name == actionName) {
            return true;
        }
    }
    return false;
}

QCoro::Task<> ButtonAction(QString actionName)
{
    currentMessageName = actionName;
    logAtLevel(QStringLiteral("BUTTON_ACTION: ") + actionName, 4);
    for (const ButtonRow &row : buttonRows()) {
        if (row.name != actionName) {
            continue;
        }
        if (row.waits) {
            co_await row.handler();
        } else {
            startDetached(row.handler(), actionName);
        }
        co_return;
    }
    if (debugLevel > 3) {
        logMessage(QStringLiteral("ButtonAction: UNDEFINED: \"") + actionName + u'"');
    }
}
