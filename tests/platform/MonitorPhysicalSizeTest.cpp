/*
 * Builds EDID blocks in memory and on disk and checks the monitor size in millimetres read from
 * them. The parser is first tested on bytes alone, then a temporary folder laid out like the
 * kernel's drm folder takes the same blocks through the file search and the lookup by screen
 * index.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/MonitorPhysicalSize.h"

namespace {

QByteArray edidWithSize(int b66, int b67, int b68, int length = 128)
{
    QByteArray edid = QByteArray::fromHex("00ffffffffffff00");
    edid.resize(length, '\0');
    // A block of 68 bytes or fewer keeps no size bytes, as index 68 would lie past its end.
    if (length > 68) {
        edid[66] = char(b66);
        edid[67] = char(b67);
        edid[68] = char(b68);
    }
    return edid;
}

} // namespace

TEST(Edid, PhysicalSizeFromTheFirstTimingDescriptor)
{
    // Byte 68 holds the high four bits of both sizes: width 0x23C = 572, height 0x122 = 290.
    EXPECT_EQ(parseEdidPhysicalSize(edidWithSize(0x3C, 0x22, 0x21)),
        (MonitorPhysicalSize { 572, 290, 0 }));
    EXPECT_EQ(parseEdidPhysicalSize(edidWithSize(0x3C, 0x22, 0x21, 69)),
        (MonitorPhysicalSize { 572, 290, 0 }));
    // With 68 bytes the last index is 67, so the shared high bits are missing.
    EXPECT_FALSE(parseEdidPhysicalSize(edidWithSize(0x3C, 0x22, 0x21, 68)));
    QByteArray noHeader = edidWithSize(0x3C, 0x22, 0x21);
    noHeader[1] = 0;
    EXPECT_FALSE(parseEdidPhysicalSize(noHeader));
    EXPECT_FALSE(parseEdidPhysicalSize(QByteArray()));
}

TEST(Edid, ConnectorsInNameOrderSkipEmptyOnesAndBadBlocksFallBack)
{
    QTemporaryDir drm;
    writeFileBytes(drm.path() + "/card0-HDMI-A-1/edid", edidWithSize(0x3C, 0x22, 0x21));
    writeFileBytes(drm.path() + "/card0-DP-1/edid", QByteArray()); // nothing connected
    writeFileBytes(drm.path() + "/card0-eDP-1/edid", QByteArray("garbage"));
    writeFileBytes(drm.path() + "/version", QByteArray("drm 1.1.0"));
    // Capitals sort before small letters, so HDMI comes before eDP; the garbage file still counts
    // because it is not empty.
    const QStringList files = connectedEdidFiles(drm.path());
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith("card0-HDMI-A-1/edid"));
    EXPECT_TRUE(files[1].endsWith("card0-eDP-1/edid"));

    EXPECT_EQ(readMonitorPhysicalSize(0, drm.path()), (MonitorPhysicalSize { 572, 290, 0 }));
    // A broken block and a missing monitor fall back to the screen's own size report,
    // which never fails and never throws.
    const MonitorPhysicalSize fallback = readMonitorPhysicalSize(1, drm.path());
    EXPECT_GE(fallback.widthMm, 0);
    EXPECT_EQ(readMonitorPhysicalSize(7, drm.path()), MonitorPhysicalSize {});
    EXPECT_TRUE(connectedEdidFiles(drm.path() + "/missing").isEmpty());
}
