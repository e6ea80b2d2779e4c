/*
 * Keeps a list of the live states that need a clean-up and makes sure each clean-up starts at most
 * once. A state enters the list through registerForCleanup; registeredCleanupStates hands out the
 * list and disposeRegisteredPage awaits one state's clean-up. A state can also go by itself,
 * awaited through disposeState or without waiting through disposeWithCleanup. All these ways test
 * and set the same cleanupDone flag before asyncCleanup is called, so whichever comes second skips
 * it.
 */
#include "screen/AsyncCleanupState.h"

#include <algorithm>
#include <exception>

#include "core/Async.h"
#include "core/Log.h"

namespace {

struct RegistryEntry
{
    std::type_index type;
    AsyncCleanupState *state;
};

std::vector<RegistryEntry> &cleanupRegistry()
{
    static std::vector<RegistryEntry> registry;
    return registry;
}

} // namespace

// By now the derived part is gone and typeid would name this base, so the entry is found by its
// pointer and not by its type.
AsyncCleanupState::~AsyncCleanupState() { unregisterFromCleanup(); }

void AsyncCleanupState::registerForCleanup()
{
    auto &registry = cleanupRegistry();
    // typeid gives the dynamic type, which inside a constructor is the class being constructed.
    // Register from the most derived constructor or later.
    const std::type_index type(typeid(*this));
    for (RegistryEntry &entry : registry) {
        if (entry.type == type) {
            entry.state = this; // the type keeps its first place
            return;
        }
    }
    registry.push_back({ type, this });
}

void AsyncCleanupState::unregisterFromCleanup()
{
    auto &registry = cleanupRegistry();
    std::erase_if(registry, [this](const RegistryEntry &entry) { return entry.state == this; });
}

// Uses the state again after the await, so the state must live until this task has finished.
QCoro::Task<> AsyncCleanupState::disposeState()
{
    const QString type = typeName();
    try {
        auto dispose = disposeRegisteredPage(this);
        co_await dispose;
    } catch (const std::exception &error) {
        logAtLevel(QStringLiteral("Error during async cleanup in ") + type + QStringLiteral(": ")
                + QString::fromUtf8(error.what()) + QStringLiteral("\n"),
            1);
    }
    unregisterFromCleanup();
}

namespace {

// Runs a clean-up that nobody waits for. It never touches the state after the clean-up
// has begun, so the state may be destroyed meanwhile.
QCoro::Task<> runDetachedCleanup(QCoro::Task<> cleanup, QString type)
{
    try {
        co_await cleanup;
    } catch (const std::exception &error) {
        logAtLevel(QStringLiteral("Error during async cleanup in ") + type + QStringLiteral(": ")
                + QString::fromUtf8(error.what()) + QStringLiteral("\n"),
            1);
    } catch (...) {
        logAtLevel(QStringLiteral("Error during async cleanup in ") + type
                + QStringLiteral(": unknown error\n"),
            1);
    }
}

} // namespace

void AsyncCleanupState::disposeWithCleanup(
    std::optional<QString> initiatedText, std::optional<QString> cleanedText, int textLevel)
{
    if (initiatedText) {
        logAtLevel(*initiatedText, textLevel);
    }
    if (!cleanupDone) {
        cleanupDone = true;
        const QString type = typeName();
        try {
            startDetached(
                runDetachedCleanup(asyncCleanup(), type), type + QStringLiteral(" clean-up"));
        } catch (const std::exception &error) {
            // A clean-up that fails before its first suspension throws here.
            logAtLevel(QStringLiteral("Error during async cleanup in ") + type
                    + QStringLiteral(": ") + QString::fromUtf8(error.what()) + QStringLiteral("\n"),
                1);
        }
    }
    if (cleanedText) {
        logAtLevel(*cleanedText, textLevel);
    }
    unregisterFromCleanup();
}

std::vector<AsyncCleanupState *> registeredCleanupStates()
{
    // A copy, so a caller can go through it while disposals change the registry. The pointers are
    // not owned.
    std::vector<AsyncCleanupState *> states;
    for (const RegistryEntry &entry : cleanupRegistry()) {
        states.push_back(entry.state);
    }
    return states;
}

QCoro::Task<> disposeRegisteredPage(AsyncCleanupState *state)
{
    if (!state || state->cleanupDone) {
        co_return;
    }
    // Set before the call, so a second request during the clean-up returns at once; a failed
    // clean-up is not tried again.
    state->cleanupDone = true;
    auto cleanup = state->asyncCleanup();
    co_await cleanup;
}
