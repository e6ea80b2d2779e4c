#include "screen/ButtonAction.h"

#include <exception>
#include <vector>

#include "core/Async.h"
#include <QPointer>

#include "core/Log.h"
#include "models/ShutdownRequests.h"
#include "playback/Messages.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/MediaDisplay.h"
#include "screen/Screenshot.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

struct ButtonRow {
    QString name;
    ButtonHandler handler;
    bool waits = false;
};

QCoro::Task<> runExit()
{
    requestAppShutdown(ShutdownRequest::exitButton);
    co_return;
}

QCoro::Task<> runShutdown()
{
    requestAppShutdown(ShutdownRequest::shutdownButton);
    co_return;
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

// Runs a copy of the handler: the copy (with its captures) lives in this frame until the
// handler is done, whatever happens to the table meanwhile.
QCoro::Task<> runHandler(ButtonHandler handler)
{
    auto handled = handler();
    co_await handled;
}

std::vector<ButtonRow> &buttonRows()
{
    static std::vector<ButtonRow> rows = [] {
        std::vector<ButtonRow> table = {
            { QStringLiteral("BTN_EXIT"), runExit, false },
            { QStringLiteral("BTN_SHUTDOWN"), runShutdown, false },
            { QStringLiteral("BTN_SCREENSHOT"), runScreenshot, false },
        };
        for (int n = 1; n <= 20; ++n) {
            table.push_back({ QStringLiteral("BTN_SKIN_%1").arg(n), [n] { return selectSkin(n); }, true });
        }
        table.push_back({ QStringLiteral("BTN_SKIN_NEXT"), nextSkin, true });
        table.push_back({ QStringLiteral("BTN_SKIN_PREV"), previousSkin, true });
        table.push_back({ QStringLiteral("BTN_ZOOM"), toggleMediaZoom, true });
        return table;
    }();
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
        if (!row.waits) {
            startDetached(runHandler(row.handler), actionName);
            co_return;
        }
        // Awaited: the action is over when its handler is, and an error of the handler is
        // logged under the action instead of reaching whoever pressed the button.
        try {
            auto handled = runHandler(row.handler);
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
