#include "savers/SaverWidget.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

SaverWidget::SaverWidget(const SaverFactory &makeSaver, QSizeF area, QWidget *parent)
    : QWidget(parent)
    , m_timers(std::make_unique<QtSaverTimers>())
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(area.toSize());
    if (makeSaver) {
        m_saver = makeSaver(*m_timers, m_random);
    }
    if (m_saver) {
        m_saver->setRepaintRequest([this] { update(); });
        m_saver->setUp(area);
        m_saver->addControls(this);
    }
}

SaverWidget::~SaverWidget()
{
    if (m_saver) {
        m_saver->setShown(false);
    }
    // The timers' callbacks reach into the saver: stop them before the saver goes.
    m_timers->stopAll();
    m_saver.reset();
}

void SaverWidget::paintEvent(QPaintEvent *)
{
    if (!m_saver) {
        return;
    }
    QPainter painter(this);
    painter.setClipRect(rect());
    m_saver->paint(painter, QSizeF(size()));
    if (!m_firstFrameSeen) {
        m_firstFrameSeen = true;
        QPointer<SaverWidget> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_saver) {
                self->m_saver->afterFirstFrame();
            }
        });
    }
}

void SaverWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_saver && m_firstFrameSeen) {
        m_saver->resize(QSizeF(size()));
    }
}
