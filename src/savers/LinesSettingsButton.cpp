/*
 * Builds a round icon button on a host widget and keeps it in the host's bottom-right corner. The
 * constructor places it once, then an event filter on the host places it again after each resize.
 */
#include "savers/LinesSettingsButton.h"

#include <QEvent>

#include "models/IconGlyphs.h"
#include "savers/MaterialIcon.h"
#include "screen/TapGesture.h"

namespace {

constexpr int diameter = 56;
constexpr int margin = 16;
constexpr char16_t settingsIcon = Glyphs::settings;

} // namespace

LinesSettingsButton::LinesSettingsButton(QWidget *host)
    : QToolButton(host)
{
    setObjectName(QStringLiteral("linesSettingsButton"));
    setToolTip(QStringLiteral("Screensaver Settings"));
    setAccessibleName(QStringLiteral("Screensaver Settings"));
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    const MaterialIcon icon = materialIcon(settingsIcon, 0, QStringLiteral("\u2699"), 28, font());
    setFont(icon.font);
    setText(icon.text);
    // The radius is half the side, 28 of 56 pixels, which turns the square into a circle.
    setStyleSheet(QStringLiteral(
        "QToolButton { border-radius: %1px; background: rgba(103, 58, 183, 220); color: white; }"
        "QToolButton:hover, QToolButton:focus { background: rgba(126, 87, 194, 240); }"
        "QToolButton:pressed { background: rgba(81, 45, 168, 255); }")
                      .arg(diameter / 2));
    // Opened by a tap, as everything on the jukebox is: a long press or a double tap on a
    // touch screen opens nothing.
    TapGesture::clickOnTapOnly(this);
    // A child gets no event of its own when its parent is resized, so the button watches the
    // host's.
    host->installEventFilter(this);
    place();
    show();
}

bool LinesSettingsButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only observed: the base class decides the result, so the host still handles its
    // resize.
    return QToolButton::eventFilter(watched, event);
}

void LinesSettingsButton::place()
{
    if (QWidget *host = parentWidget()) {
        // On a host of 800 x 600 the top-left corner lands at 728, 528.
        move(host->width() - diameter - margin, host->height() - diameter - margin);
    }
}
