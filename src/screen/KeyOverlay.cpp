#include "screen/KeyOverlay.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "screen/RecentKeys.h"
#include "settings/Settings.h"

namespace {

const QColor boxColour(0, 0, 0, 178);
const QColor chipColour(0x60, 0x7D, 0x8B); // blue grey 500
const QColor chipTextColour(Qt::white);
constexpr int chipPaddingX = 12;
constexpr int chipPaddingY = 6;

} // namespace

KeyOverlay::KeyOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("keyOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_timer.setInterval(refreshMs);
    connect(&m_timer, &QTimer::timeout, this, &KeyOverlay::refresh);
    // With ShowKeys off the overlay can never show a chip, so it does not wake the program ten
    // times a second to find that out. The setting is read once at start, before the home
    // page builds its parts.
    if (showKeys) {
        m_timer.start();
    }
}

void KeyOverlay::refresh()
{
    QStringList chips;
    if (showKeys) {
        for (const RecentKeyEvent &record : recentKeyLog().live(Clock::now())) {
            chips << record.entry.keyName + QStringLiteral(" (") + record.entry.label + u')';
        }
    }
    if (chips != m_chips) {
        const QRect before = boxRect();
        m_chips = chips;
        update(before.united(boxRect()));
    }
}

QSize KeyOverlay::chipSize(const QString &text) const
{
    const QFontMetrics metrics(font());
    return QSize(
        metrics.horizontalAdvance(text) + 2 * chipPaddingX, metrics.height() + 2 * chipPaddingY);
}

QRect KeyOverlay::boxRect() const
{
    if (m_chips.isEmpty()) {
        return QRect();
    }
    int width = 0;
    int height = 0;
    for (const QString &chip : m_chips) {
        const QSize size = chipSize(chip);
        width = std::max(width, size.width());
        height += size.height() + 2 * chipGap;
    }
    // Only as tall as its content, and no taller than the parts' area.
    const int maxHeight = std::max(this->height() - 2 * inset, 0);
    return QRect(inset, inset, width + 2 * padding, std::min(height + 2 * padding, maxHeight));
}

void KeyOverlay::paintEvent(QPaintEvent *)
{
    const QRect box = boxRect();
    if (box.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(boxColour);
    painter.drawRoundedRect(box, radius, radius);
    painter.setClipRect(box.adjusted(0, padding, 0, -padding));
    int y = box.top() + padding;
    for (const QString &chip : m_chips) {
        const QSize size = chipSize(chip);
        const QRect chipRect(box.left() + padding, y + chipGap, size.width(), size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(chipColour);
        painter.drawRoundedRect(chipRect, size.height() / 2.0, size.height() / 2.0);
        painter.setPen(chipTextColour);
        painter.drawText(chipRect, Qt::AlignCenter, chip);
        y += size.height() + 2 * chipGap;
    }
}
