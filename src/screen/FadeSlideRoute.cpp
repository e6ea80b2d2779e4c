/*
 * Moves a page into place above a picture of the one it replaces. One animated value drives both
 * the opacity and the offset: start attaches the opacity effect and begins the run, each new value
 * moves the page, and finish drops the effect and the picture before it signals the end.
 */
#include "screen/FadeSlideRoute.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>

#include "screen/Easing.h"

FadeSlideRoute::FadeSlideRoute(QWidget *page, QPixmap replaced, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_replaced(std::move(replaced))
{
    m_page->setParent(this);
    // The curve shapes the whole run; the page follows its value.
    setUpProgress(m_animation, transitionMs, easeInOutCurve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        // At a height of 1080 and an opacity of 0.25 the page lies 8.1 pixels low, which placePage
        // rounds to 8.
        m_offset = 0.01 * height() * (1.0 - m_opacity);
        if (m_effect) {
            m_effect->setOpacity(m_opacity);
        }
        placePage();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, &FadeSlideRoute::finish);
}

void FadeSlideRoute::start()
{
    m_effect = new QGraphicsOpacityEffect(this);
    m_effect->setOpacity(0.0);
    m_page->setGraphicsEffect(m_effect); // the page owns it from here
    // The starting state is set before show(), so the page never appears in its final place first.
    m_opacity = 0.0;
    m_offset = 0.01 * height();
    placePage();
    m_page->show();
    m_animation.start();
}

void FadeSlideRoute::setProgress(double t)
{
    m_animation.setCurrentTime(int(std::lround(std::clamp(t, 0.0, 1.0) * transitionMs)));
}

void FadeSlideRoute::finish()
{
    if (m_page) {
        m_page->setGraphicsEffect(nullptr); // deletes the effect: no more off-screen pass
    }
    // The effect is gone with the call above, or with the page itself, so the plain pointer must
    // not outlive it.
    m_effect = nullptr;
    m_opacity = 1.0;
    m_offset = 0.0;
    m_replaced = QPixmap();
    placePage();
    update();
    Q_EMIT finished();
}

void FadeSlideRoute::placePage()
{
    if (m_page) {
        m_page->setGeometry(QRect(QPoint(0, int(std::lround(m_offset))), size()));
    }
}

void FadeSlideRoute::resizeEvent(QResizeEvent *) { placePage(); }

void FadeSlideRoute::paintEvent(QPaintEvent *event)
{
    if (m_replaced.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(QPointF(0, 0), m_replaced);
}
