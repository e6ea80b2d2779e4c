#include "screen/ButtonAction.h"

#include <exception>
#include <vector>

#include "core/Async.h"
#include <QPointer>

#include "core/Log.h"
#include "core/Screenshot.h"
#include "core/Settings.h"
#include "core/Shutdown.h"
#include "playback/Messages.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "skins/SkinGlobals.h"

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
    auto shutdown = shutdownAction();
    co_await shutdown;
}

QCoro::Task<> runScreenshot()
{
    QPointer<QWidget> page;
    if (JukeboxApp *window = jukeboxApp()) {
        page = window->homePage();
    }
    auto save = saveScreenshot(page, skinNames, currentSkinNumber);
    co_await save;
}

std::vector<ButtonRow> &buttonRows()
{
    static std::vector<ButtonRow> rows = {
        { QStringLiteral("BTN_EXIT"), runExit, false },
        { QStringLiteral("BTN_SHUTDOWN"), runShutdown, false },
        { QStringLiteral("BTN_SCREENSHOT"), runScreenshot, false },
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
        // The handler and its captures stay alive in this frame while it runs, whatever
        // happens to the table meanwhile.
        const ButtonHandler handler = row.handler;
        if (!row.waits) {
            startDetached(handler(), actionName);
            co_return;
        }
        // Awaited: the action is over when its handler is, and an error of the handler is
        // logged under the action instead of reaching whoever pressed the button.
        try {
            auto handled = handler();
            co_await handled;
        } catch (const std::exception &error) {
            logAtLevel(QStringLiteral("ERROR:\t") + actionName + QStringLiteral(" failed: ")
                           + QString::fromUtf8(error.what()),
                1);
        }
        co_return;
    }
    if (debugLevel > 3) {
        logMessage(QStringLiteral("ButtonAction: UNDEFINED: \"") + actionName + u'"');
    }
}
