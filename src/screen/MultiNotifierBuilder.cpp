/*
 * Folds many requests into one queued build: the first posts a call to the event loop, and later
 * ones find m_pending set and add nothing.
 */
#include "screen/MultiNotifierBuilder.h"

MultiNotifierBuilder::MultiNotifierBuilder(std::function<void()> build, QObject *parent)
    : QObject(parent)
    , m_build(std::move(build))
{
}

MultiNotifierBuilder::~MultiNotifierBuilder() = default;

void MultiNotifierBuilder::buildNow()
{
    // Cleared before the build, so a change made during it queues another.
    m_pending = false;
    if (m_build) {
        m_build();
    }
}

void MultiNotifierBuilder::requestBuild()
{
    if (m_pending) {
        return;
    }
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_pending) {
                buildNow();
            }
        },
        Qt::QueuedConnection);
}
