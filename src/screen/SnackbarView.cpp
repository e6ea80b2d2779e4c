/*
 * Shows one notification sliding across its parent. The free functions work out width, position
 * and opacity from the request and a time from 0 to 1, without a widget. The view uses them: setUp
 * lays the box out and draws it once into m_box, then each animation value goes through apply,
 * which moves the widget and stores the opacity for paintEvent. setUp must come before apply,
 * because positions are read from m_layout.
 */
#include "screen/SnackbarView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/ImageBlur.h"
#include "screen/BuildImage.h"
#include "screen/Easing.h"
#include "screen/Glow.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/ProgramFonts.h"

namespace {

// Room for the shadow on each side of the box, in logical pixels; renderBox adds it and apply
// subtracts it again.
constexpr int shadowMargin = 24;
constexpr double iconCornerRadius = 8.0;

struct Line
{
    QString text;
    QColor color;
    double size;
};

// The lines that are present, in order (an empty text still makes a line).
std::vector<Line> presentLines(const SnackbarRequest &request)
{
    std::vector<Line> lines;
    if (request.title) {
        lines.push_back({ *request.title, request.titleColor, request.titleFontSize });
    }
    if (request.line2) {
        lines.push_back({ *request.line2, request.line2Color, request.line2FontSize });
    }
    if (request.line3) {
        lines.push_back({ *request.line3, request.line3Color, request.line3FontSize });
    }
    return lines;
}

QFont pixelFont(QFont font, double pixelSize)
{
    // QFont takes no pixel size below 1, so 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return font;
}

QFont measureFont(double pixelSize)
{
    // Without a face of its own a notification is measured in Roboto, which is the
    // program's own text family, so it is drawn in the font it was measured in.
    return snackbarLineFont(pixelSize);
}

int totalMs(const SnackbarRequest &request)
{
    return std::max(0, request.slideInMs) + std::max(0, request.holdMs)
        + std::max(0, request.slideOutMs);
}

// The ends of the slide-in and the hold, as fractions of the whole run.
std::pair<double, double> phaseEnds(const SnackbarRequest &request)
{
    // At least 1, so that a request without any time does not divide by zero. Times of 300, 2400
    // and 300 put the phase ends at 0.1 and 0.9.
    const double total = std::max(1, totalMs(request));
    const double in = std::max(0, request.slideInMs) / total;
    const double hold = std::max(0, request.holdMs) / total;
    return { in, in + hold };
}

} // namespace

QFont snackbarLineFont(double pixelSize)
{
    QFont font;
    if (overlayFontFace1 && !overlayFontFace1->isEmpty()) {
        font = programFont(drawableFontFamily(*overlayFontFace1));
    }
    return pixelFont(font, pixelSize);
}

double snackbarNaturalWidth(const SnackbarRequest &request)
{
    double widest = 0.0;
    for (const Line &line : presentLines(request)) {
        // A blank line adds no width, though it still takes height in renderBox. A widest text of
        // 200 and an icon box of 48 give 200 + 16 + 48 + 16 = 280.
        if (line.text.trimmed().isEmpty()) {
            continue;
        }
        const QFontMetricsF metrics(measureFont(line.size));
        widest = std::max(widest, metrics.horizontalAdvance(line.text) + 16.0);
    }
    return widest + request.iconBoxSize + 16.0;
}

SnackbarLayout snackbarLayout(const SnackbarRequest &request, double boundsWidth)
{
    // At least 100, at most 0.85 of the bounds; bounds too narrow for both give 100.
    double width = std::max(snackbarNaturalWidth(request), 100.0);
    width = std::min(width, 0.85 * boundsWidth);
    width = std::max(width, 100.0);
    SnackbarLayout layout;
    // A width of 280 in bounds of 1000 gives a box of 312 that starts at 1000, rests at 672 and
    // leaves at -312, just out of view at both ends.
    layout.boxWidth = width + 32.0;
    layout.start = boundsWidth;
    layout.rest = boundsWidth - layout.boxWidth - 16.0;
    layout.exit = -layout.boxWidth;
    return layout;
}

double snackbarPositionAt(const SnackbarRequest &request, const SnackbarLayout &layout, double t)
{
    const auto [inEnd, holdEnd] = phaseEnds(request);
    static const QEasingCurve curve = easeInOutCurve();
    // The comparisons are strict, so a phase of no length is skipped: without a slide-in inEnd is
    // 0 and t = 0 already counts as the hold.
    if (t < inEnd) {
        return layout.start
            + (layout.rest - layout.start) * curve.valueForProgress(phaseProgress(t, 0.0, inEnd));
    }
    if (t < holdEnd) {
        return layout.rest;
    }
    return layout.rest
        + (layout.exit - layout.rest) * curve.valueForProgress(phaseProgress(t, holdEnd, 1.0));
}

double snackbarOpacityAt(const SnackbarRequest &request, double t)
{
    const auto [inEnd, holdEnd] = phaseEnds(request);
    static const QEasingCurve in = easeInCurve();
    static const QEasingCurve out = easeOutCurve();
    if (t < inEnd) {
        return in.valueForProgress(phaseProgress(t, 0.0, inEnd));
    }
    if (t < holdEnd) {
        return 1.0;
    }
    return 1.0 - out.valueForProgress(phaseProgress(t, holdEnd, 1.0));
}

SnackbarView::SnackbarView(SnackbarRequest request, QWidget *area)
    : QWidget(area)
    , m_request(std::move(request))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The pointer is hidden over the box.
    setCursor(Qt::BlankCursor);
    setAccessibleName(accessibilityLabel());
    setAccessibleDescription(QStringLiteral("Double tap or swipe to dismiss"));
    // Linear, because each phase has its own curve and an eased run would shift the phase ends.
    // The least is 1 ms, so an all-zero request still finishes.
    setUpProgress(m_animation, std::max(1, totalMs(m_request)), QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { apply(value.toDouble()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // stop() before the end emits no finished, so this is the natural end only. A view hidden
        // by then reports nothing.
        if (!m_disposed && isVisible()) {
            Q_EMIT dismissed();
        }
    });
}

SnackbarView::~SnackbarView()
{
    // Set before the stop, so that nothing the animation emits during destruction is passed on as
    // dismissed.
    m_disposed = true;
    m_animation.stop();
}

QString SnackbarView::accessibilityLabel() const
{
    QStringList lines;
    for (const Line &line : presentLines(m_request)) {
        lines << line.text;
    }
    const QString label = lines.join(u'\n').trimmed();
    return label.isEmpty() ? QStringLiteral("Snackbar") : label;
}

void SnackbarView::setUp()
{
    if (m_setUp) {
        return;
    }
    m_setUp = true;
    // The parent's width is read this once; a later resize changes neither layout nor picture.
    // renderBox needs the box width from here, and the resize below needs the finished picture.
    m_layout = snackbarLayout(m_request, parentWidget() ? parentWidget()->width() : 0.0);
    renderBox();
    resize(m_box.deviceIndependentSize().toSize());
}

void SnackbarView::start()
{
    setUp();
    // Placed before it is shown, so it first appears at its starting point. The stop matters
    // because start() does nothing on a running animation.
    apply(0.0);
    show();
    m_animation.stop();
    m_animation.start();
}

void SnackbarView::setTime(int ms)
{
    setUp();
    // Started and paused at once, so it stays at the given time. An animation already running is
    // only moved and goes on from there.
    if (m_animation.state() == QAbstractAnimation::Stopped) {
        m_animation.start();
        m_animation.pause();
    }
    m_animation.setCurrentTime(ms);
}

QRectF SnackbarView::boxRect() const
{
    const double areaHeight = parentWidget() ? parentWidget()->height() : 0.0;
    return QRectF(
        m_x, areaHeight - restingHeightAboveBottom, m_boxSize.width(), m_boxSize.height());
}

void SnackbarView::apply(double t)
{
    const double x = snackbarPositionAt(m_request, m_layout, t);
    const double opacity = snackbarOpacityAt(m_request, t);
    const double areaHeight = parentWidget() ? parentWidget()->height() : 0.0;
    m_x = x;
    // The widget includes the shadow margin: a box at 672, 620 puts the widget at 648, 596.
    move(int(std::lround(x)) - shadowMargin,
        int(std::lround(areaHeight - restingHeightAboveBottom)) - shadowMargin);
    // The opacity stays at 1 through the hold, which then needs no repaint.
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

void SnackbarView::renderBox()
{
    const std::vector<Line> lines = presentLines(m_request);
    double linesHeight = 0.0;
    for (const Line &line : lines) {
        linesHeight += QFontMetricsF(snackbarLineFont(line.size)).height();
    }
    // Without this check an empty list would wrap around, as size() is unsigned.
    if (!lines.empty()) {
        linesHeight += lineGap * double(lines.size() - 1);
    }
    const double iconBox = m_request.iconBoxSize;
    m_boxSize = QSizeF(m_layout.boxWidth, 2 * padding + std::max(iconBox, linesHeight));

    const qreal ratio = devicePixelRatioF();
    const QSizeF full = m_boxSize + QSizeF(2 * shadowMargin, 2 * shadowMargin);
    // Made in device pixels but drawn in logical ones: 312 by 92 with its margins is 360 by 140,
    // which takes 720 by 280 pixels at a ratio of 2.
    QImage image((full * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QRectF box(QPointF(shadowMargin, shadowMargin), m_boxSize);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, cornerRadius, cornerRadius);

    // The raised look: a soft shadow under the box, drawn once.
    {
        QImage shadow(image.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(ratio);
        shadow.fill(Qt::transparent);
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(boxPath.translated(0, 5), QColor(0, 0, 0, 110));
        // The painter must let go of the image before its pixels are blurred.
        p.end();
        blurImage(shadow, 7.0 * ratio);
        QPainter onto(&image);
        onto.drawImage(QPointF(0, 0), shadow);
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillPath(boxPath, m_request.backgroundColor);
    painter.setClipPath(boxPath);

    const QRectF iconRect(box.left() + padding, box.top() + padding, iconBox, iconBox);
    // The icon's own clip must be undone by the restore below, or the text would be cut to the
    // icon's square.
    painter.save();
    QPainterPath iconPath;
    iconPath.addRoundedRect(iconRect, iconCornerRadius, iconCornerRadius);
    painter.setClipPath(iconPath, Qt::IntersectClip);
    QImage picture;
    if (!m_request.iconImage.isEmpty()) {
        QImageReader reader(m_request.iconImage);
        const QSize original = reader.size();
        if (original.isValid()) {
            // Decoded at the size that just covers the icon box: 400 by 200 for a box of 48 at
            // ratio 2 is read as 192 by 96.
            reader.setScaledSize(original.scaled(
                (iconRect.size() * ratio).toSize(), Qt::KeepAspectRatioByExpanding));
        }
        picture = reader.read();
    }
    if (!picture.isNull()) {
        // Scaled to cover the box, centred, the overflow cut off.
        const QSizeF covered
            = QSizeF(picture.size()).scaled(iconRect.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(iconRect.center() - QPointF(covered.width() / 2, covered.height() / 2), covered),
            picture);
    } else if (!m_request.icon.isNull()) {
        // Used only when there is no picture or it could not be read.
        QFont glyphFont(materialIconsFamily());
        glyphFont.setPixelSize(std::max(1, int(std::lround(iconBox))));
        painter.setFont(glyphFont);
        painter.setPen(m_request.iconColor);
        painter.drawText(iconRect, Qt::AlignCenter, QString(m_request.icon));
    }
    painter.restore();

    const double columnLeft = iconRect.right() + iconGap;
    const QRectF column(
        columnLeft, box.top() + padding, box.right() - padding - columnLeft, m_boxSize.height());
    painter.setClipRect(column, Qt::IntersectClip); // a long line is cut off at the edge
    double y = column.top();
    for (const Line &line : lines) {
        const QFont font = snackbarLineFont(line.size);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(line.color);
        painter.drawText(QPointF(column.left(), y + metrics.ascent()), line.text);
        y += metrics.height() + lineGap;
    }
    painter.end();
    m_box = QPixmap::fromImage(std::move(image));
}

void SnackbarView::paintEvent(QPaintEvent *)
{
    if (m_box.isNull() || m_opacity <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(QPointF(0, 0), m_box);
}

void SnackbarView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void SnackbarView::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap or the end of a drag, at any speed: gone at once, without the slide-out.
    event->accept();
    if (m_animation.state() != QAbstractAnimation::Stopped) {
        m_animation.stop();
    }
    Q_EMIT dismissed();
}
