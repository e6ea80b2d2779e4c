/*
 * Paints a skin's text display as a background box with lines over it, animates it when its look
 * changes, and blinks the credit text. A change in a followed value leads to rebuild, which hides
 * the box or hands the new values to the LCD or scoreboard lines and starts the fades. Animations
 * and timers change members or geometry and request updates; painting follows through DisplayBox
 * into paintBox and paintContent, which read the state of that moment. Concrete displays call
 * start from their constructor and finish from their destructor. The credit blink paints nothing
 * itself: it writes the shared font colour, which comes back through rebuild.
 */
#include "screen/SkinTextDisplay.h"

#include <algorithm>
#include <cmath>

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "core/Log.h"
#include "display/DisplayManager.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "screen/Easing.h"
#include "screen/MainLayer.h"
#include "screen/PictureBound.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

constexpr int frameMs = 16;

std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

int &blinkPeriodMs()
{
    static int period = 1000;
    return period;
}

} // namespace

// The painted box of a display: it hands its painting to the display.
class DisplayBox : public QWidget
{
public:
    explicit DisplayBox(SkinTextDisplay *owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("displayBox"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // The rectangle bounds the whole update region, so two moving rows updated together also
        // bring in what lies between them.
        m_owner->paintBox(painter, event->rect());
    }

private:
    SkinTextDisplay *m_owner;
};

SkinTextDisplay::SkinTextDisplay(int display, QWidget *parent)
    : QWidget(parent)
    , m_display(display)
    , m_fade(fadeMs, [this] { m_box->update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fade's callback reads m_box when it runs, so nothing may start the fade before this
    // point.
    m_box = new DisplayBox(this);
    m_box->hide();
    m_backColor = textDisplayLook(display).backColor.value();

    setUpProgress(m_colorFade, fadeMs, easeInOutCurve());
    connect(&m_colorFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_backColor = mixed(m_backFrom, m_backTo, value.toDouble());
        m_box->update();
    });
    setUpProgress(m_move, moveMs, easeInOutCurve());
    connect(&m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const QRect rect = mixed(m_moveFrom, m_target, value.toDouble());
        m_box->setGeometry(rect);
        // The LCD lines are laid out anew at each step, because the size can change along with the
        // position.
        m_lcd.setBoxSize(linesBox(rect.size()));
    });

    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(frameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &SkinTextDisplay::onFrame);
    m_wakeTimer.setSingleShot(true);
    connect(&m_wakeTimer, &QTimer::timeout, this, &SkinTextDisplay::scheduleFrames);
}

SkinTextDisplay::~SkinTextDisplay() = default;

void SkinTextDisplay::start()
{
    TextDisplayLook &look = textDisplayLook(m_display);
    const auto changed = [this] { rebuild(); };
    // The selector display hides for a saver run (screenSaverActive), which may end after
    // the saver has left the screen: it follows both.
    m_listeners.followAll(changed, look.enabled, look.size, look.opacity, look.position,
        look.backColor, look.fontColor, displayLines(m_display), skinScale, screenSaverReady,
        screenSaverActive);
    rebuild();
}

void SkinTextDisplay::finish()
{
    if (m_cleanedUp) {
        return;
    }
    // Set before the clean-up runs, so that startCreditBlink refuses from here on.
    m_cleanedUp = true;
    logAtLevel(cleanupText(), 5);
    releaseResources();
}

void SkinTextDisplay::setClockForTesting(std::function<qint64()> clock)
{
    testClock() = std::move(clock);
}

qint64 SkinTextDisplay::now()
{
    if (testClock()) {
        return testClock()();
    }
    // One timer serves every display; it starts at the first call, so times count from there.
    static QElapsedTimer steady;
    if (!steady.isValid()) {
        steady.start();
    }
    return steady.elapsed();
}

QRect SkinTextDisplay::boxRect() const { return m_box->geometry(); }

// Asks for the box's own hidden flag, not its visibility on screen, so the answer does not depend
// on whether the parent window is shown yet.
bool SkinTextDisplay::boxShown() const { return !m_box->isHidden(); }

void SkinTextDisplay::rebuild()
{
    const TextDisplayLook &look = textDisplayLook(m_display);
    bool showsNothing = false;
    switch (m_display) {
    // Display 2 keeps its box while homeDisposing is set; only its lines go, through m_linesShown
    // below.
    case 2:
        break;
    case 3:
        showsNothing = screenSaverActive.value() || homeDisposing;
        break;
    default:
        showsNothing = homeDisposing;
        break;
    }
    // Read before anything changes: a box already on screen fades to new values, while one that
    // appears takes them at once.
    const bool wasShown = boxShown() && m_built;
    if (!look.enabled.value() || showsNothing) {
        m_box->hide();
        m_move.stop();
        // Jumping to its own present value ends a running fade where it stands.
        m_fade.jumpTo(m_fade.value());
        m_colorFade.stop();
        m_frameTimer.stop();
        m_wakeTimer.stop();
        m_built = true;
        return;
    }

    const SkinScale scale = skinScale.value();
    const QRect target = scaledDesignRect(QRectF(look.position.value(), look.size.value()));
    m_linesShown = !screenSaverReady.value() && (m_display == 4 || !homeDisposing);
    // Read once, so that the rows set below share one starting time.
    const qint64 time = now();
    if (lcdKind()) {
        m_lcd.setEmptyText(m_display == 3 ? QStringLiteral("--") : QStringLiteral("00"));
        m_lcd.setFontColor(look.fontColor.value());
        m_lcd.setLines(displayLines(m_display).value());
    } else {
        m_scoreboard.setScrollSpeed(scrollSpeedPerScale * scale.across);
        m_scoreboard.setFontColor(look.fontColor.value());
        m_scoreboard.setBoxSize(linesBox(target.size()), devicePixelRatioF());
        m_scoreboard.setLines(displayLines(m_display).value(), time);
    }

    const double opacity = clampedOpacity(look.opacity.value());
    const QColor back = look.backColor.value();
    if (wasShown) {
        m_fade.fadeTo(opacity);
        animateBackColor(back);
    } else {
        m_fade.jumpTo(opacity);
        m_colorFade.stop();
        // Both colours are set, so the next animateBackColor compares against what is really
        // shown.
        m_backColor = m_backTo = back;
    }
    // Only the LCD displays glide to a new place; the scoreboard ones jump there. A box that was
    // hidden is placed even when the target is unchanged, since hiding may have stopped a move
    // halfway.
    if (wasShown && lcdKind()) {
        moveBox(target);
    } else if (target != m_target || !wasShown) {
        m_move.stop();
        m_target = target;
        m_box->setGeometry(target);
        m_lcd.setBoxSize(linesBox(target.size()));
    }
    m_built = true;
    m_box->show();
    m_box->update();
    scheduleFrames();
}

void SkinTextDisplay::animateBackColor(const QColor &to)
{
    // rebuild passes the colour in whichever value changed. Without this test, a new line of text
    // during a fade would restart it from the present shade for another full 1200 ms.
    if (to == m_backTo
        && (m_colorFade.state() == QAbstractAnimation::Running || m_backColor == to)) {
        return;
    }
    m_colorFade.stop();
    m_backFrom = m_backColor;
    m_backTo = to;
    m_colorFade.start();
}

void SkinTextDisplay::moveBox(const QRect &to)
{
    if (to == m_target) {
        return;
    }
    m_move.stop();
    // Starting from the present geometry lets a move that is redirected halfway continue without a
    // jump. Start and target are replaced only while the animation is stopped, because its handler
    // mixes the two.
    m_moveFrom = m_box->geometry();
    m_target = to;
    m_move.start();
}

void SkinTextDisplay::scheduleFrames()
{
    // LCD lines do not scroll, and a hidden box or hidden lines need no frames, so both timers
    // rest until the next rebuild.
    if (lcdKind() || !boxShown() || !m_linesShown) {
        m_frameTimer.stop();
        m_wakeTimer.stop();
        return;
    }
    const qint64 time = now();
    // At most one timer runs: the frame timer while a row moves, the wake timer while all rows
    // pause.
    if (m_scoreboard.anyRowMoving(time)) {
        m_wakeTimer.stop();
        if (!m_frameTimer.isActive()) {
            m_frameTimer.start();
        }
        return;
    }
    m_frameTimer.stop();
    const qint64 next = m_scoreboard.nextMoveStartMs(time);
    if (next < 0) {
        m_wakeTimer.stop();
    } else {
        // A wait is cut to one minute and then worked out again: a move due in 90000 ms wakes this
        // after 60000 ms, which then waits the remaining 30000. A start already past gives 0.
        m_wakeTimer.start(int(std::clamp<qint64>(next - time, 0, 60000)));
    }
}

void SkinTextDisplay::onFrame()
{
    const QList<QRect> moving = m_scoreboard.movingRowRects(now());
    // The rows have just come to rest: one full repaint draws their final position, then
    // scheduleFrames swaps the frame timer for a wake-up or stops both.
    if (moving.isEmpty()) {
        m_box->update();
        scheduleFrames();
        return;
    }
    for (const QRect &row : moving) {
        m_box->update(row);
    }
}

// Limits only the area for the lines; the box and its background keep their full size.
QSize SkinTextDisplay::linesBox(QSize box) const { return box.boundedTo(largestPictureSize(this)); }

void SkinTextDisplay::paintBox(QPainter &painter, const QRect &area)
{
    const double opacity = m_fade.value();
    if (opacity <= 0.0 || area.isEmpty()) {
        return;
    }
    if (opacity >= 1.0) {
        paintContent(painter);
        return;
    }
    // The opacity applies to the box as one layer: the text over its background, not
    // each through the other. The layer holds only what is to be painted, however large
    // the skin makes the box.
    const qreal ratio = m_box->devicePixelRatioF();
    // Sized in device pixels: an area of 100 by 20 at ratio 2 needs 200 by 40.
    QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        // paintContent draws in box coordinates, so the area's corner is shifted to the layer's
        // origin.
        layerPainter.translate(-area.topLeft());
        paintContent(layerPainter);
    }
    painter.setOpacity(opacity);
    painter.drawImage(area.topLeft(), layer);
}

void SkinTextDisplay::paintContent(QPainter &painter)
{
    if (m_backColor.alpha() > 0) {
        painter.fillRect(m_box->rect(), m_backColor);
    }
    // The background stays while the lines are hidden, for example when the screen saver is ready.
    if (!m_linesShown) {
        return;
    }
    if (lcdKind()) {
        m_lcd.paint(painter);
    } else {
        m_scoreboard.paint(painter, now());
    }
}

// The four displays.

NowPlayingDisplay::NowPlayingDisplay(QWidget *parent)
    : SkinTextDisplay(1, parent)
{
    setObjectName(QStringLiteral("nowPlayingDisplay"));
    start();
}

// finish is called here and not in the base destructor, where the virtual cleanupText of this
// class could no longer be reached.
NowPlayingDisplay::~NowPlayingDisplay() { finish(); }

QString NowPlayingDisplay::cleanupText() const
{
    return QStringLiteral(
        "[DISPLAY1]: 🎮🗑️ Cleaning up \"Now Playing\" display resources...");
}

QueueDisplay::QueueDisplay(QWidget *parent)
    : SkinTextDisplay(2, parent)
{
    setObjectName(QStringLiteral("queueDisplay"));
    start();
}

QueueDisplay::~QueueDisplay() { finish(); }

QString QueueDisplay::cleanupText() const
{
    return QStringLiteral("[DISPLAY2]: 🔜🗑️ Cleaning up \"Up Next\" display resources...");
}

SelectorDisplay::SelectorDisplay(QWidget *parent)
    : SkinTextDisplay(3, parent)
{
    setObjectName(QStringLiteral("selectorDisplay"));
    start();
}

SelectorDisplay::~SelectorDisplay() { finish(); }

QString SelectorDisplay::cleanupText() const
{
    return QStringLiteral(
        "[DISPLAY3]: ☑️🗑️ Cleaning up \"Song Selector\" display resources...");
}

// The credit display and its blink.

CreditDisplay::CreditDisplay(QWidget *parent)
    : SkinTextDisplay(4, parent)
{
    setObjectName(QStringLiteral("creditDisplay"));
    m_savedFontColor = creditDisplay().fontColor.value();
    m_blinkTimer.setInterval(blinkPeriodMs());
    connect(&m_blinkTimer, &QTimer::timeout, this, &CreditDisplay::creditBlinkTick);
    m_linesListener
        = displayLines(4).subscribe([this](const QStringList &) { onCreditLinesChanged(); });
    // A colour the skin sets while the text blinks is the one to restore afterwards.
    m_colorListener = creditDisplay().fontColor.subscribe([this](const QColor &color) {
        if (m_blinking && !m_blinkWrites) {
            m_savedFontColor = color;
        }
    });
    start();
    // The credits may already be spent when the display appears.
    onCreditLinesChanged();
}

CreditDisplay::~CreditDisplay() { finish(); }

void CreditDisplay::setBlinkPeriodForTesting(int milliseconds)
{
    // Zero or less brings back the usual second.
    blinkPeriodMs() = milliseconds > 0 ? milliseconds : 1000;
}

QString CreditDisplay::cleanupText() const
{
    return QStringLiteral("[DISPLAY4]: 🌑🗑️ Cleaning up \"Credit\" display resources...");
}

void CreditDisplay::releaseResources()
{
    // Comes first, so that a blink in its hidden phase does not leave the shared font colour
    // transparent.
    stopCreditBlink();
    m_linesListener.reset();
    m_colorListener.reset();
}

void CreditDisplay::onCreditLinesChanged()
{
    const QStringList lines = displayLines(4).value();
    QString digits;
    const QString first
        = lines.isEmpty() || lines.first().isNull() ? QStringLiteral("00") : lines.first();
    // Only the digits count: "CREDIT 3" gives "3" and stops the blink, while "00", "0" or a line
    // without digits starts it.
    for (const QChar c : first) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    if (!digits.isEmpty() && digits != QStringLiteral("0") && digits != QStringLiteral("00")) {
        stopCreditBlink();
    } else {
        startCreditBlink();
    }
}

void CreditDisplay::startCreditBlink()
{
    // A further empty credit line during a blink changes nothing, so the rhythm is not restarted
    // and the hidden colour is not saved as the one to restore.
    if (m_blinking || !blinkCredit || cleanedUp()) {
        return;
    }
    m_savedFontColor = creditDisplay().fontColor.value();
    logAtLevel(QStringLiteral("[DISPLAY4]: 🌑 Blinking started."), 3);
    m_blinking = true;
    m_ticks = 0;
    m_blinkTimer.start(blinkPeriodMs());
}

void CreditDisplay::stopCreditBlink()
{
    if (!m_blinking) {
        return;
    }
    logAtLevel(QStringLiteral("[DISPLAY4]: 🌑 Blinking stopped."), 3);
    m_blinkTimer.stop();
    m_blinking = false;
    setFontColorFromBlink(m_savedFontColor);
}

void CreditDisplay::creditBlinkTick()
{
    ++m_ticks;
    // Odd ticks show and even ticks hide. With a period of 1000 ms, tick 1 leaves the text as it
    // was and tick 2 hides it, which makes the first two seconds steady; tick 3 shows it again.
    setFontColorFromBlink(m_ticks % 2 == 1 ? m_savedFontColor : QColor(0, 0, 0, 0));
}

void CreditDisplay::setFontColorFromBlink(const QColor &color)
{
    // Raised only around the write, so the colour listener does not take the blink's transparent
    // colour for one set by the skin.
    m_blinkWrites = true;
    creditDisplay().fontColor.set(color);
    m_blinkWrites = false;
}
