#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The physical size of one monitor in millimetres. The diagonal is computed separately
// by whoever needs it and stays 0 here.
struct MonitorPhysicalSize
{
    int widthMm = 0;
    int heightMm = 0;
    double diagonal = 0.0;

    bool operator==(const MonitorPhysicalSize &) const = default;
};

// The image size of the first detailed timing descriptor of an EDID block; nothing when
// the block is shorter than 69 bytes or does not start with the EDID header.
std::optional<MonitorPhysicalSize> parseEdidPhysicalSize(const QByteArray &edid);

// The EDID files of the connected monitors below drmRoot, in connector-name order.
QStringList connectedEdidFiles(const QString &drmRoot = QStringLiteral("/sys/class/drm"));

// Monitor i (from 0): its EDID size when monitor i has a readable EDID, else Qt's
// physical size of screen i in display order, else 0 x 0.
MonitorPhysicalSize readMonitorPhysicalSize(
    int index, const QString &drmRoot = QStringLiteral("/sys/class/drm"));
