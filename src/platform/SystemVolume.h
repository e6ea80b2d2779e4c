#pragma once

#include <QString>

// The operating system's output volume. setVolume may block for a moment (it talks to the
// sound server), so callers run it off the event loop; it never touches the logger.
class SystemVolume
{
public:
    virtual ~SystemVolume() = default;

    // Sets the default output's volume, 0.0 (silent) to 1.0 (full); the level is clamped.
    // Returns an empty text on success, otherwise what went wrong.
    virtual QString setVolume(double level) = 0;
};
