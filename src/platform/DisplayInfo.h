#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// One monitor as the display service reports it. Coordinates are logical pixels of the
// virtual desktop.
// (Named DisplayInfo: Xlib, which Qt's application header pulls in, owns the name Display.)
struct DisplayInfo
{
    QString id; // two displays are the same when their ids are equal
    std::optional<QString> name; // "DISPLAY1", "DISPLAY2", ... by position
    QSizeF size; // the full size of the display
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;
    std::optional<qreal> scaleFactor; // reported, not used for layout
    QString connector; // the output's own name, for log lines only

    bool operator==(const DisplayInfo &) const = default;
};

// The outcome of one platform call: a value, or the reason it failed.
template <typename T> struct PlatformResult
{
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    static PlatformResult success(T v) { return { std::move(v), QString() }; }
    static PlatformResult failure(QString why) { return { std::nullopt, std::move(why) }; }
};

struct Done
{
    bool operator==(const Done &) const = default;
};
using PlatformStatus = PlatformResult<Done>;
inline PlatformStatus platformOk() { return PlatformStatus::success(Done {}); }
