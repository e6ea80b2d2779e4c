#include "models/ShutdownRequests.h"

#include "core/Log.h"

namespace {
ShutdownRequestHandler &installedHandler()
{
    static ShutdownRequestHandler handler;
    return handler;
}
}  // namespace

void setShutdownRequestHandler(ShutdownRequestHandler handler)
{
    installedHandler() = std::move(handler);
}

void requestAppShutdown(ShutdownRequest request)
{
    const ShutdownRequestHandler &handler = installedHandler();
    if (!handler) {
        logAtLevel(QStringLiteral("[ShutdownApp]:\tNo shutdown handler installed; request ignored."), 1);
        return;
    }
    handler(request);
}
