/*
 * Finds a monitor's size in millimetres, first from the EDID files below drmRoot, then from Qt's
 * screens. connectedEdidFiles lists the files with content, the index picks one, and
 * parseEdidPhysicalSize takes the size out of its bytes. A missing, unreadable or malformed EDID
 * leads on to the Qt screen at the same index, and an index outside both lists gives zeros.
 */
#include "platform/MonitorPhysicalSize.h"

#include <QDir>
#include <QFile>
#include <QScreen>

#include "platform/QtDisplayService.h"

namespace {

// One more than the highest offset read, 68, so a block that passes the length check holds all
// three size bytes.
constexpr int edidMinimumLength = 69;
constexpr int widthLowByte = 66;
constexpr int heightLowByte = 67;
constexpr int highNibblesByte = 68;
// Monitors report at most a few KiB of EDID; anything larger is not an EDID.
constexpr qint64 edidReadLimit = 32768;

const QByteArray &edidHeader()
{
    static const QByteArray header = QByteArray::fromHex("00ffffffffffff00");
    return header;
}

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.read(edidReadLimit);
}

} // namespace

std::optional<MonitorPhysicalSize> parseEdidPhysicalSize(const QByteArray &edid)
{
    if (edid.size() < edidMinimumLength || !edid.startsWith(edidHeader())) {
        return std::nullopt;
    }
    // Plain char may be signed, and a byte of 0x80 or more would then count as negative.
    const auto byteAt = [&](int i) { return static_cast<unsigned char>(edid[i]); };
    MonitorPhysicalSize size;
    // Each size has 12 bits, its top four in the shared byte: low bytes 0x09 and 0x25 with 0x21
    // give 9 + 512 = 521 mm by 37 + 256 = 293 mm.
    size.widthMm = byteAt(widthLowByte) + 256 * (byteAt(highNibblesByte) >> 4);
    size.heightMm = byteAt(heightLowByte) + 256 * (byteAt(highNibblesByte) & 0x0F);
    return size;
}

QStringList connectedEdidFiles(const QString &drmRoot)
{
    QStringList files;
    const QDir root(drmRoot);
    const QStringList connectors = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &connector : connectors) {
        const QString path = root.filePath(connector + QStringLiteral("/edid"));
        // A connector without a monitor has an empty EDID file. sysfs reports size 0
        // for every attribute, so only reading tells the two apart.
        const auto bytes = readSmallFile(path);
        // Entries without an edid file fail to open and are skipped too, so positions in the
        // result count monitors, not connectors.
        if (bytes && !bytes->isEmpty()) {
            files << path;
        }
    }
    return files;
}

MonitorPhysicalSize readMonitorPhysicalSize(int index, const QString &drmRoot)
{
    const QStringList files = connectedEdidFiles(drmRoot);
    if (index >= 0 && index < files.size()) {
        if (const auto bytes = readSmallFile(files[index])) {
            if (const auto size = parseEdidPhysicalSize(*bytes)) {
                return *size;
            }
        }
    }
    const QList<QScreen *> screens = screensInDisplayOrder();
    if (index >= 0 && index < screens.size()) {
        const QSizeF mm = screens[index]->physicalSize();
        return { qRound(mm.width()), qRound(mm.height()), 0.0 };
    }
    return {};
}
