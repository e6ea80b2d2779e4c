/*
 * Covers the window with a child widget that asks one question, and requests the shutdown when the
 * answer is to leave. showExitConfirmation keeps the single open instance in g_open; layOut places
 * the panel and its keys by exitQuestionGeometry, and a filter on the application takes the
 * window's input meanwhile. A click, a key or a press beside the box that answers the question
 * ends in finish, which lets only the first answer count.
 */
#include "screen/ExitQuestion.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "display/ScreenAreas.h"
#include "models/ShutdownRequests.h"
#include "screen/FitText.h"
#include "screen/TapGesture.h"
#include "skins/FontRegistry.h"

namespace {

// The default skin's colours: cyan for going on, the refusal red for leaving, magenta for
// the question itself, ivory for its text.
const QColor cyan(0x00, 0xE5, 0xFF);
const QColor red(0xFF, 0x52, 0x52);
const QColor magenta(0xFF, 0x2D, 0x95);
const QColor ivory(0xFF, 0xF5, 0xDC);
const QColor veil(0, 0, 0, 170);
constexpr double boxRadius = 22.0;
constexpr double keyRadius = 18.0;

// Guarded, so it turns null by itself when the window destroys the question without finish having
// run.
QPointer<ExitQuestion> g_open;

QFont questionFont(double pixels)
{
    return fitFont(drawableFontFamily(QStringLiteral("Arial")), std::max(1, int(pixels)));
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// A neon tube along a rounded rectangle: a soft glow of widening strokes under a bright core.
void neonOutline(
    QPainter &painter, const QRectF &rect, double radius, const QColor &colour, double core)
{
    painter.setBrush(Qt::NoBrush);
    // The widest and faintest stroke comes first: i = 5 draws alpha 16 at core + 15, i = 1 alpha
    // 40 at core + 3. The strokes overlap, so the glow gathers towards the core.
    for (int i = 5; i >= 1; --i) {
        painter.setPen(QPen(withAlpha(colour, 16 + 6 * (5 - i)), core + i * 3.0));
        painter.drawRoundedRect(rect, radius, radius);
    }
    painter.setPen(QPen(colour.lighter(125), core));
    painter.drawRoundedRect(rect, radius, radius);
}

// One of the question's two keys, drawn like the skin's buttons: dark glass with a neon
// edge in its colour, brighter while pressed; the key Enter presses wears a white ring.
class QuestionKey : public QAbstractButton
{
public:
    QuestionKey(const QString &label, const QColor &colour, QWidget *parent)
        : QAbstractButton(parent)
        , m_colour(colour)
    {
        setText(label);
        // Keyboard input is handled by ExitQuestion::handleKey through the event filter, and the
        // mark stands in for the focus.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Answered by a tap, as every key of the jukebox is: a finger resting on Exit, or a
        // right click on it, leaves the jukebox running.
        TapGesture::clickOnTapOnly(this);
    }
    void setMarked(bool marked)
    {
        m_marked = marked;
        update();
    }
    void setLabelPixels(double pixels) { m_labelPixels = pixels; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The ten pixels left free on each side hold what is drawn around the key and would be cut
        // off at the widget's edge: the white ring reaches 8.5 pixels out, the widest glow stroke
        // 9.
        const QRectF key = QRectF(rect()).adjusted(10, 10, -10, -10);
        QLinearGradient fill(key.topLeft(), key.bottomLeft());
        fill.setColorAt(0, isDown() ? m_colour.darker(260) : QColor(0x2C, 0x30, 0x4C));
        fill.setColorAt(1, isDown() ? m_colour.darker(420) : QColor(0x10, 0x12, 0x22));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(key, keyRadius, keyRadius);
        if (m_marked) {
            painter.setPen(QPen(Qt::white, 3.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(key.adjusted(-7, -7, 7, 7), keyRadius + 6, keyRadius + 6);
        }
        neonOutline(painter, key, keyRadius, m_colour, 3.0);
        painter.setFont(questionFont(m_labelPixels));
        painter.setPen(ivory);
        painter.drawText(key, Qt::AlignCenter, text());
    }

private:
    QColor m_colour;
    bool m_marked = false;
    double m_labelPixels = 20.0;
};

// The event types eventFilter may swallow. Paint, resize, timer and other events are not among
// them, as the window must go on working beneath the question.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

// Works relative to the area's own corner; layOut moves the result to where the area lies. The
// inner measures derive from the box's height, so they grow and shrink together. An area of 1920 x
// 1080 gives a box of 806.4 x 410.4 at (556.8, 334.8).
ExitQuestionGeometry exitQuestionGeometry(QSizeF area)
{
    ExitQuestionGeometry g;
    // The area's own size is applied last, so in an area narrower than 560 the box shrinks to the
    // area instead of sticking out of it.
    const double width = std::min(std::max(0.42 * area.width(), 560.0), area.width());
    const double height = std::min(std::max(0.38 * area.height(), 340.0), area.height());
    g.box = QRectF((area.width() - width) / 2.0, (area.height() - height) / 2.0, width, height);
    const double pad = 0.08 * height;
    g.titlePixels = 0.11 * height;
    g.textPixels = 0.085 * height;
    g.keyPixels = 0.1 * height;
    g.title = QRectF(g.box.left() + pad, g.box.top() + pad, width - 2 * pad, 0.16 * height);
    g.text = QRectF(
        g.box.left() + pad, g.title.bottom() + 0.04 * height, width - 2 * pad, 0.2 * height);
    const double keyHeight = 0.34 * height;
    // Three pads: left of the keys, between them and right of them. For a box 806.4 wide with a
    // pad of 32.8 each key is about 354 wide.
    const double keyWidth = (width - 3 * pad) / 2.0;
    const double keyTop = g.box.bottom() - pad - keyHeight;
    g.cancel = QRectF(g.box.left() + pad, keyTop, keyWidth, keyHeight);
    g.exit = QRectF(g.cancel.right() + pad, keyTop, keyWidth, keyHeight);
    return g;
}

ExitQuestion::ExitQuestion(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("confirmExit"));
    setAccessibleName(title());
    setAccessibleDescription(text());
    // The close() in finish therefore also deletes the question, once control is back in the event
    // loop.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *cancel = new QuestionKey(QStringLiteral("Cancel"), cyan, this);
    auto *exit = new QuestionKey(QStringLiteral("Exit"), red, this);
    m_cancel = cancel;
    m_exit = exit;
    connect(m_cancel, &QAbstractButton::clicked, this, &ExitQuestion::cancel);
    connect(m_exit, &QAbstractButton::clicked, this, [this] {
        // Only the call that really closes the question asks for the shutdown, so a second click
        // before the deletion has no effect.
        if (finish()) {
            requestAppShutdown(ShutdownRequest::confirmedExit);
        }
    });
    mark(m_cancel);
    layOut();
    // A filter on the application sees an event before the widget it is meant for, whichever
    // widget has the focus.
    qApp->installEventFilter(this);
}

// Covers the case that the window destroys the question unanswered; after finish the filter is
// gone already and the call does nothing.
ExitQuestion::~ExitQuestion() { qApp->removeEventFilter(this); }

QAbstractButton *ExitQuestion::button(const QString &label) const
{
    for (QAbstractButton *key : buttons()) {
        if (key->text() == label) {
            return key;
        }
    }
    return nullptr;
}

void ExitQuestion::cancel() { finish(); }

bool ExitQuestion::finish()
{
    if (m_closing) {
        return false;
    }
    m_closing = true;
    // Gives the window its input back at once rather than when the deferred deletion runs.
    qApp->removeEventFilter(this);
    // Forgotten before the deletion, so that a new request opens a fresh question instead of
    // raising the one that is closing.
    if (g_open == this) {
        g_open = nullptr;
    }
    close();
    return true;
}

void ExitQuestion::layOut()
{
    QWidget *window = parentWidget();
    if (window) {
        setGeometry(window->rect());
    }
    const QRectF primary = primaryArea.value();
    // The choice is kept in m_area, since painting, box() and resizeEvent must all use the area
    // the keys were placed by.
    m_area = primary.isNull() || primary.isEmpty() ? QRectF(rect()) : primary;
    m_geometry = exitQuestionGeometry(m_area.size());
    const QPointF origin = m_area.topLeft();
    // toAlignedRect rounds outwards, so a key's widget is never smaller than its computed place.
    m_cancel->setGeometry(m_geometry.cancel.translated(origin).toAlignedRect());
    m_exit->setGeometry(m_geometry.exit.translated(origin).toAlignedRect());
    for (QAbstractButton *key : buttons()) {
        // The cast holds because the constructor makes both buttons as QuestionKey.
        static_cast<QuestionKey *>(key)->setLabelPixels(m_geometry.keyPixels);
    }
    update();
}

void ExitQuestion::resizeEvent(QResizeEvent *)
{
    const QRectF primary = primaryArea.value();
    // With a known and unchanged primary area the layout still stands. Without one the area is the
    // widget's own rectangle, which each resize changes.
    if (primary.isNull() || primary.isEmpty() || primary != m_area) {
        layOut();
    }
}

void ExitQuestion::mark(QAbstractButton *button)
{
    m_marked = button;
    for (QAbstractButton *key : buttons()) {
        static_cast<QuestionKey *>(key)->setMarked(key == button);
    }
}

bool ExitQuestion::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With two keys, forwards and backwards both lead to the other one.
        mark(m_marked == m_cancel ? m_exit : m_cancel);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_marked) {
            // click() emits clicked, so the connections made in the constructor answer for the
            // keyboard too.
            m_marked->click();
        }
        return true;
    default:
        return false;
    }
}

// Returning true swallows the event, false lets it go on. Input for this window falls into three
// cases: the question itself, its two keys, and the widgets beneath.
bool ExitQuestion::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter also sees events of objects that are no widgets and of other windows; these pass
    // untouched.
    if (!isInput(type) || !widget || !parentWidget()
        || widget->window() != parentWidget()->window()) {
        return false;
    }
    if (widget == this) {
        // The veil and the panel: a press beside the box cancels, the box itself is inert.
        if (type == QEvent::KeyPress) {
            handleKey(static_cast<QKeyEvent *>(event)->key());
        } else if (type == QEvent::MouseButtonPress
            && !box().contains(static_cast<QMouseEvent *>(event)->position())) {
            // Run from the event loop once the press has been dealt with, because cancel closes
            // the widget that is receiving it. With this as context the call is dropped if the
            // question is deleted first.
            QTimer::singleShot(0, this, &ExitQuestion::cancel);
        }
        return true;
    }
    if (isAncestorOf(widget)) {
        return false; // the keys
    }
    // Anything meant for the rest of the window: keys answer the question, a press beside
    // it cancels it, and nothing reaches what lies beneath.
    if (type == QEvent::KeyPress) {
        handleKey(static_cast<QKeyEvent *>(event)->key());
    } else if (type == QEvent::MouseButtonPress) {
        QTimer::singleShot(0, this, &ExitQuestion::cancel);
    }
    return true;
}

void ExitQuestion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Only the primary area is dimmed, though input is taken from the whole window.
    painter.fillRect(m_area, veil);

    // The panel is drawn 6 pixels inside the box, so the part that does not cancel reaches a
    // little past the neon edge.
    const QRectF panel = box().adjusted(6, 6, -6, -6);
    QLinearGradient glass(panel.topLeft(), panel.bottomLeft());
    glass.setColorAt(0, QColor(12, 14, 40));
    glass.setColorAt(1, QColor(4, 5, 18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glass);
    painter.drawRoundedRect(panel, boxRadius, boxRadius);
    neonOutline(painter, panel, boxRadius, magenta, 3.0);

    const QPointF origin = m_area.topLeft();
    painter.setFont(questionFont(m_geometry.titlePixels));
    painter.setPen(magenta.lighter(130));
    painter.drawText(m_geometry.title.translated(origin), Qt::AlignCenter, title().toUpper());
    painter.setFont(questionFont(m_geometry.textPixels));
    painter.setPen(ivory);
    painter.drawText(
        m_geometry.text.translated(origin), Qt::AlignCenter | Qt::TextWordWrap, text());
}

ExitQuestion *showExitConfirmation(QWidget *parent)
{
    if (g_open) {
        g_open->raise();
        return g_open;
    }
    if (!parent) {
        return nullptr;
    }
    // The top-level window, so that the question covers everything in it and not just the widget
    // that asked.
    auto *question = new ExitQuestion(parent->window());
    g_open = question;
    question->show();
    question->raise();
    return question;
}

ExitQuestion *openExitQuestion() { return g_open.data(); }
