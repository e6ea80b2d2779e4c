#pragma once

#include <optional>
#include <typeindex>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

// Base of the screen-element states that need an asynchronous clean-up. A state
// registers itself (one live state a type, in the order the types first registered)
// and its clean-up runs at most once, whether the shutdown or its own disposal comes first.
class AsyncCleanupState
{
public:
    virtual ~AsyncCleanupState();

    bool cleanupDone = false;
    // The clean-up. It may outlive its state when the disposal started it: it touches
    // the state's members only before its first suspension.
    virtual QCoro::Task<> asyncCleanup() = 0;
    virtual QString typeName() const = 0;

    void registerForCleanup();
    // Leaves the registry when this state is the one registered for its type (a newer
    // state of the same type keeps its place).
    void unregisterFromCleanup();
    // The state's own dispose step: runs the clean-up (once) and logs a failure.
    QCoro::Task<> disposeState();

    // The disposal of a member: logs the first text, starts the once-only clean-up
    // without waiting (a failure is logged at level 1), logs the second text and leaves
    // the registry. Texts that are absent are not logged.
    void disposeWithCleanup(std::optional<QString> initiatedText = std::nullopt,
        std::optional<QString> cleanedText = std::nullopt, int textLevel = 5);
};

// The live states in registration order.
std::vector<AsyncCleanupState *> registeredCleanupStates();

// Runs the clean-up of the state when it has not run yet.
QCoro::Task<> disposeRegisteredPage(AsyncCleanupState *state);
