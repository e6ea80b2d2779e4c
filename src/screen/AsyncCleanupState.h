#pragma once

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
    virtual QCoro::Task<> asyncCleanup() = 0;
    virtual QString typeName() const = 0;

    void registerForCleanup();
    void unregisterFromCleanup();
    // The state's own dispose step: runs the clean-up (once) and logs a failure.
    QCoro::Task<> disposeState();
};

// The live states in registration order.
std::vector<AsyncCleanupState *> registeredCleanupStates();

// Runs the clean-up of the state when it has not run yet.
QCoro::Task<> disposeRegisteredPage(AsyncCleanupState *state);
