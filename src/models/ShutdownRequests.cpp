/*
 * Passes shutdown requests to an installed handler and keeps a separate flag that running work can
 * poll; a request does not set the flag itself.
 */
#include "models/ShutdownRequests.h"

#include <atomic>

#include "core/Log.h"
#include "core/StartValues.h"

namespace {
std::atomic<bool> started = false;

ShutdownRequestHandler &installedHandler()
{
    // Constructed on first use, so it exists even for a call during static initialisation.
    static ShutdownRequestHandler handler;
    return handler;
}
} // namespace

void setShutdownRequestHandler(ShutdownRequestHandler handler)
{
    installedHandler() = std::move(handler);
}

void requestAppShutdown(ShutdownRequest request)
{
    const ShutdownRequestHandler &handler = installedHandler();
    if (!handler) {
        logAtLevel(
            QStringLiteral("[ShutdownApp]:\tNo shutdown handler installed; request ignored."), 1);
        return;
    }
    handler(request);
}

// Relaxed is enough for a lone flag; it orders no other data.
bool shutdownStarted() { return started.load(std::memory_order_relaxed); }

void markShutdownStarted() { started = true; }

namespace {

const StartValues startValues { started };

} // namespace

void resetShutdownStartedForTesting() { startValues.restore(); }
