#pragma once

#include <QList>

#include "platform/DisplayInfo.h"

// The display enumeration service: every monitor and the system's primary one.
class DisplayService
{
public:
    virtual ~DisplayService() = default;

    virtual PlatformResult<QList<DisplayInfo>> allDisplays() = 0;
    // A value of std::nullopt inside a success means "no primary display".
    virtual PlatformResult<std::optional<DisplayInfo>> primaryDisplay() = 0;
};
