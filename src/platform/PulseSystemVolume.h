#pragma once

#include <QMutex>

#include "platform/SystemVolume.h"

// The output volume through the PulseAudio client API (PipeWire's pulse server answers it
// too): the volume of the default sink, all channels alike. Each call connects, sets and
// disconnects, within a time limit, so a missing or stuck sound server costs at most that.
class PulseSystemVolume : public SystemVolume
{
public:
    explicit PulseSystemVolume(QString clientName, int timeoutMs = 2000);

    QString setVolume(double level) override;

private:
    QString m_clientName;
    int m_timeoutMs;
    QMutex m_mutex; // one conversation with the server at a time
};
