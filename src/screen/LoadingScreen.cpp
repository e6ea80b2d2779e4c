/*
 * Shows a start-up picture with three lines of text and asks once for the home page. start()
 * subscribes to readyToLoadSkin and arms a fallback timer; the signal leads through a wait for the
 * viewport, the timer goes directly, and both end in openHomePage(), where m_navigated lets only
 * the first through. Painting is separate: renderCache() composes the picture into m_cache, and
 * paintEvent() copies from it until a resize or a change of userPrimaryRect empties it.
 */
#include "screen/LoadingScreen.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/ProductInfo.h"
#include "core/StartupSignals.h"
#include "display/ScreenSetup.h"
#include "models/TitlePages.h"
#include "screen/Glow.h"

int loadingFallbackMs = 10000;

namespace {

const QString splashAsset = QStringLiteral("assets/images/Splash.png");

QFont lineFont(double size, int weight)
{
    QFont font;
    // Qt accepts only pixel sizes above zero, so a tiny area's 0.3 rounds to 0 and is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

QFont loadingTitleFont(double size) { return lineFont(size, QFont::Bold); }

QFont loadingVersionFont(double size) { return lineFont(size, QFont::Normal); }

QFont loadingLineFont(double size)
{
    QFont font = lineFont(size, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    return font;
}

// For an area of 1920 x 1080 the font size is 108 and the title starts at 216; the version follows
// after the title font's height plus 43.2.
LoadingLayout loadingLayout(QSizeF area)
{
    LoadingLayout layout;
    const double h = area.height();
    layout.fontSize = std::min(area.width(), area.height()) / 10.0;
    layout.titleTop = h / 5.0;
    layout.versionTop
        = layout.titleTop + QFontMetricsF(loadingTitleFont(layout.fontSize)).height() + h / 25.0;
    layout.loadingTop = layout.versionTop
        + QFontMetricsF(loadingVersionFont(layout.fontSize)).height() + h / 35.0;
    return layout;
}

LoadingScreen::LoadingScreen(QWidget *parent)
    : QWidget(parent)
{
    // Qt then skips clearing the background, so every paint must cover its whole region; the black
    // fill in renderCache() guarantees that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Loading screen"));
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::start()
{
    setAccessibleDescription(QStringLiteral("App name: ") + productTitle
        + QStringLiteral("\nApp Version: ") + appVersion + QStringLiteral("\nLoading in progress"));
    m_listener = readyToLoadSkin.subscribe([this](const bool &ready) { onReadyToLoadSkin(ready); });
    m_areaListener = userPrimaryRect.subscribe([this](const QRectF &) {
        // The widget's size may stay the same when this area changes, so the size check in
        // paintEvent() would miss it; a null pixmap forces a new rendering.
        m_cache = QPixmap();
        update();
    });
    // The start-up sets readyToLoadSkin long after the first frame; should it already
    // be set, the change has passed and must not be waited for.
    if (readyToLoadSkin.value()) {
        onReadyToLoadSkin(true);
    }
    QPointer<LoadingScreen> self(this);
    QTimer::singleShot(loadingFallbackMs, this, [self] {
        // Once readyToLoadSkin is true the timer leaves the opening to openAfterViewport(),
        // however long the viewport takes.
        if (self && !readyToLoadSkin.value() && !self->m_navigated) {
            self->openHomePage();
        }
    });
}

void LoadingScreen::onReadyToLoadSkin(bool ready)
{
    if (!ready || m_navigated) {
        return;
    }
    startDetached(openAfterViewport(), QStringLiteral("LoadingScreen"));
}

QCoro::Task<> LoadingScreen::openAfterViewport()
{
    // The widget may be destroyed while the coroutine is suspended, so after the wait members are
    // reached only through this guarded pointer.
    QPointer<LoadingScreen> self(this);
    try {
        auto viewport = viewportReady().wait();
        co_await viewport;
    } catch (...) {
        // A failed window set-up opens the home page all the same.
    }
    if (self && !self->m_navigated) {
        self->openHomePage();
    }
}

void LoadingScreen::openHomePage()
{
    if (m_navigated) {
        return;
    }
    // Set before the signal goes out, so a slot that leads back here cannot cause a second
    // request.
    m_navigated = true;
    stopListening();
    selectionPointer = 0;
    Q_EMIT homeRequested();
}

void LoadingScreen::stopListening() { m_listener.reset(); }

QSizeF LoadingScreen::areaSize() const
{
    // Width and height fall back separately: a primary area of 0 x 1080 in an 800 x 600 widget
    // gives 800 x 1080.
    const QSizeF primary = userPrimaryRect.value().size();
    return QSizeF(primary.width() > 0 ? primary.width() : width(),
        primary.height() > 0 ? primary.height() : height());
}

void LoadingScreen::resizeEvent(QResizeEvent *) { m_cache = QPixmap(); }

void LoadingScreen::renderCache()
{
    if (!m_splashPrecached) {
        // Set before loading, so a missing picture is not looked for again at each rendering; the
        // text then stands on black.
        m_splashPrecached = true;
        if (const auto bytes = loadAssetBytes(splashAsset)) {
            m_splash = QImage::fromData(*bytes);
        }
    }
    const QSizeF area = areaSize();
    // The pixmap takes the widget's size, not the area's, because paintEvent() compares it with
    // size() and would otherwise render at every paint.
    m_cache = QPixmap(size());
    m_cache.fill(Qt::black);
    QPainter painter(&m_cache);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF areaRect(QPointF(0, 0), area);
    if (!m_splash.isNull()) {
        painter.drawImage(areaRect, m_splash);
    }
    const LoadingLayout layout = loadingLayout(area);
    struct Line
    {
        QString text;
        QFont font;
        double top;
        QColor color;
        QColor glow;
        QPointF offset;
        double blur;
    };
    const Line lines[] = {
        { productTitle, loadingTitleFont(layout.fontSize), layout.titleTop,
            QColor(0xFF, 0xEB, 0x3B), QColor(9, 0, 131), QPointF(0.2, 0.2), 9 },
        { QStringLiteral("V") + appVersion, loadingVersionFont(layout.fontSize), layout.versionTop,
            QColor(0xF9, 0xA8, 0x25), QColor(103, 121, 0), QPointF(0, 0), 25 },
        { QStringLiteral("LOADING"), loadingLineFont(layout.fontSize), layout.loadingTop,
            QColor(0xFF, 0x00, 0x00), QColor(127, 0, 185), QPointF(0, 0), 60 },
    };
    for (const Line &line : lines) {
        const QFontMetricsF metrics(line.font);
        const double x = (area.width() - metrics.horizontalAdvance(line.text)) / 2.0;
        // The text is placed by its baseline, so the font's ascent is added to the line's top.
        drawGlowText(painter, QPointF(x, line.top + metrics.ascent()), line.font, line.text,
            line.color, line.glow, line.offset, line.blur);
    }
}

void LoadingScreen::paintEvent(QPaintEvent *event)
{
    if (m_cache.size() != size()) {
        renderCache();
    }
    QPainter painter(this);
    painter.drawPixmap(event->rect(), m_cache, event->rect());
}
