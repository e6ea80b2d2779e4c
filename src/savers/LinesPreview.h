#pragma once

#include <memory>

#include <QWidget>

#include "savers/LinesSettings.h"
#include "savers/SaverRandom.h"
#include "savers/SaverTimers.h"

class LinesSaver;

// The settings panel's live preview: a 300 x 200 lines saver in a rounded black box with
// a faint border. Every restart makes a new saver that starts afresh.
class LinesPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int boxWidth = 300;
    static constexpr int boxHeight = 200;
    static constexpr int margin = 12;

    explicit LinesPreview(QWidget *parent = nullptr);
    ~LinesPreview() override;

    void restart(const LinesSettings &settings);
    LinesSaver *saver() const { return m_saver.get(); }
    int restarts() const { return m_restarts; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QtSaverTimers> m_timers;
    SaverRandom m_random;
    std::unique_ptr<LinesSaver> m_saver;
    bool m_started = false;
    int m_restarts = 0;
};
