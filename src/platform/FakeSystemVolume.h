#pragma once

#include <QList>
#include <QMutex>

#include "platform/SystemVolume.h"

// A system volume for tests: records every level it is given; fails with `error` when set.
class FakeSystemVolume : public SystemVolume
{
public:
    QString error;

    QString setVolume(double level) override
    {
        const QMutexLocker lock(&m_mutex);
        if (!error.isEmpty()) {
            return error;
        }
        m_levels.append(level);
        return QString();
    }
    QList<double> levels() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_levels;
    }

private:
    mutable QMutex m_mutex;
    QList<double> m_levels;
};
