#include "savers/SaverWidget.h"

#include <algorithm>

#include <QPaintEvent>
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
    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &SaverWidget::flushRepaints);
    if (m_saver) {
        m_saver->setRepaintRequest([this](const QRectF &part) { repaintPart(part); });
        m_saver->setUp(area);
        m_saver->addControls(this);
        // The black beneath such a saver would be painted over at once, every frame.
        setAttribute(Qt::WA_OpaquePaintEvent, m_saver->paintsOpaquely());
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

void SaverWidget::repaintPart(const QRectF &part)
{
    if (part.isEmpty()) {
        m_wholePending = true;
    } else {
        const QRect asked = part.toAlignedRect() & rect();
        if (m_tiled) {
            markTiles(asked);
        } else if (!asked.isEmpty()) {
            m_pending += asked;
            if (m_pending.rectCount() > fewRects) {
                m_tiled = true;
                for (const QRect &rect : std::as_const(m_pending)) {
                    markTiles(rect);
                }
                m_pending = QRegion();
            }
        }
    }
    if (m_frameTimer->isActive()) {
        return;
    }
    // The first request after a quiet while repaints at once, the next not before the
    // saver's repaint time has passed since.
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : repaintIntervalMs();
    m_frameTimer->start(static_cast<int>(std::max<qint64>(0, repaintIntervalMs() - since)));
}

int SaverWidget::framesPerRepaint() const
{
    return m_saver ? std::max(1, m_saver->framesPerRepaint()) : 1;
}

int SaverWidget::repaintIntervalMs() const { return framesPerRepaint() * Saver::frameIntervalMs; }

void SaverWidget::setFrameFollower(std::function<void()> step)
{
    m_follower = std::move(step);
    if (m_follower && !m_frameTimer->isActive()) {
        m_frameTimer->start(repaintIntervalMs());
    }
}

void SaverWidget::flushRepaints()
{
    m_sinceFlush.start();
    if (m_follower) {
        // Its repaint joins the saver's below; the frames go on whether the saver asks or not.
        // It steps once a displayed frame, so as often as the frames the repaint stands for.
        for (int frame = 0; frame < framesPerRepaint(); ++frame) {
            m_follower();
        }
        m_frameTimer->start(repaintIntervalMs());
    }
    if (m_wholePending) {
        update();
    } else if (m_tiled) {
        update(tiledRegion());
    } else if (!m_pending.isEmpty()) {
        update(m_pending);
    }
    m_wholePending = false;
    m_pending = QRegion();
    m_tiled = false;
    std::fill(m_pendingTiles.begin(), m_pendingTiles.end(), 0);
}

int SaverWidget::tileColumns() const { return (width() + tile - 1) / tile; }

void SaverWidget::markTiles(const QRect &part)
{
    if (part.isEmpty()) {
        return;
    }
    const int columns = tileColumns();
    m_pendingTiles.resize(
        static_cast<size_t>(columns) * static_cast<size_t>((height() + tile - 1) / tile));
    for (int row = part.top() / tile; row <= part.bottom() / tile; ++row) {
        for (int column = part.left() / tile; column <= part.right() / tile; ++column) {
            m_pendingTiles[static_cast<size_t>(row * columns + column)] = 1;
        }
    }
}

QRegion SaverWidget::tiledRegion() const
{
    const int columns = tileColumns();
    std::vector<QRect> runs;
    // Where the previous row's runs begin: a row with the same runs lengthens them instead,
    // so that a saver repainted whole (every rain column) is one rectangle, not a row of
    // tiles each.
    size_t previous = 0;
    for (size_t start = 0; columns > 0 && start < m_pendingTiles.size();
         start += static_cast<size_t>(columns)) {
        const int row = static_cast<int>(start) / columns;
        const char *line = m_pendingTiles.data() + start;
        const size_t first = runs.size();
        for (int column = 0; column < columns;) {
            if (!line[column]) {
                ++column;
                continue;
            }
            const int from = column;
            while (column < columns && line[column]) {
                ++column;
            }
            runs.push_back(QRect(from * tile, row * tile, (column - from) * tile, tile) & rect());
        }
        const size_t count = runs.size() - first;
        const bool same = count > 0 && first - previous == count
            && runs[previous].bottom() + 1 == runs[first].top()
            && std::equal(runs.begin() + static_cast<qsizetype>(previous),
                runs.begin() + static_cast<qsizetype>(first),
                runs.begin() + static_cast<qsizetype>(first), [](const QRect &a, const QRect &b) {
                    return a.left() == b.left() && a.right() == b.right();
                });
        if (same) {
            for (size_t k = previous; k < first; ++k) {
                runs[k].setBottom(runs[first + (k - previous)].bottom());
            }
            runs.resize(first);
        } else {
            previous = first;
        }
    }
    QRegion region;
    // The runs lie in bands from the top and, within a band, from the left, none overlapping.
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

void SaverWidget::paintEvent(QPaintEvent *event)
{
    if (!m_saver) {
        return;
    }
    QPainter painter(this);
    // Only what is repainted: a saver may spare the work outside it. Once, not a rectangle at
    // a time: a saver that strokes and fills would do all of it again for each; one that
    // copies kept pictures copies them a rectangle at a time (paintSaverPicture).
    painter.setClipRegion(event->region() & rect());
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
