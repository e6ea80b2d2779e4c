#pragma once

#include <functional>

#include <QWidget>

#include "playback/AudioController.h"

class QLabel;
class QToolButton;

// The visualizer's controls under the canvas: the play time, the mode list, the
// "Visualization Active" switch, restart / pause or resume / stop, and the channel
// slider under the spectrum modes. Changes that alter what the view shows ask it to
// build itself again through the rebuild callback.
class VisualizerControlRow : public QWidget
{
    Q_OBJECT
public:
    VisualizerControlRow(AudioController &controller, const AudioPlayerEvent &lastEvent,
        bool paused, std::function<void()> rebuild, QWidget *parent = nullptr);

    void followEvent(const AudioPlayerEvent &event);
    void showPaused(bool paused);

    QString timeText() const;
    QString pauseButtonTip() const;

private:
    AudioController &m_controller;
    std::function<void()> m_rebuild;
    QLabel *m_time = nullptr;
    QToolButton *m_pauseButton = nullptr;
    bool m_paused = false;
};

// "mm:ss / mm:ss" of an event's position and duration; hours are not shown.
QString visualizerTimeText(const AudioPlayerEvent &event);
