#pragma once

#include <chrono>
#include <variant>

#include <QString>
#include <QStringList>

#include "playback/PlayState.h"

// What the playback engine asks of a media player. The track player and the sound-effect
// player are MediaPlayers over libmpv; the tests hand the engine fakes of this interface.

enum class PlaylistMode { none, single, loop };

using PlayerTimeSpan = std::chrono::microseconds;

// One event of a player. The value's kind follows the type: playing and completed carry a
// flag; position, duration and buffer a time span; volume, rate and pitch a number;
// playlist and subtitle a list of texts; error a text.
struct PlayerEvent
{
    using Value = std::variant<bool, PlayerTimeSpan, double, QStringList, QString>;

    PlayerEventType type = PlayerEventType::idle;
    Value value = false;

    bool flag() const { return std::holds_alternative<bool>(value) && std::get<bool>(value); }
    PlayerTimeSpan span() const
    {
        return std::holds_alternative<PlayerTimeSpan>(value) ? std::get<PlayerTimeSpan>(value)
                                                             : PlayerTimeSpan(0);
    }
    double number() const
    {
        return std::holds_alternative<double>(value) ? std::get<double>(value) : 0.0;
    }
    QString text() const; // the value as the log lines show it

    bool operator==(const PlayerEvent &) const = default;
};

class PlayerControl
{
public:
    virtual ~PlayerControl() = default;

    // Opens a one-file playlist starting at its first item; it plays at once and replaces
    // whatever played before.
    virtual void open(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setVolume(double percent) = 0; // 0 to 100
    virtual void setRate(double rate) = 0;
    virtual void setPlaylistMode(PlaylistMode mode) = 0;
    virtual bool isPlaying() const = 0;
    // A file is opened or playing (from the open until it ends, fails or is stopped).
    virtual bool hasMedia() const = 0;
    // The file that plays now plays into no output, because none of the system's outputs
    // works: nothing of it can be heard. Known once the player reports that it plays.
    virtual bool soundOutputMissing() const { return false; }
    // The output that played in this run is gone (the sound server went away): the file
    // waits, and plays on once it is back.
    virtual bool soundOutputLost() const { return false; }
};
