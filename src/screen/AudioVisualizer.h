#pragma once

#include <QPointer>
#include <QWidget>

#include "core/Observable.h"
#include "playback/AudioController.h"

class QVBoxLayout;
class BandLabelRow;
class VisualizerCanvas;
class VisualizerControlRow;

// Shows the control row under the canvas; nothing in the program sets it.
extern Observable<bool> visualizerControlsVisible; // false
// Shows the band labels under the spectrum modes.
extern Observable<bool> visualizerBandLabelsVisible; // true
// The position of the control row's "Visualization Active" switch.
extern bool visualizationActive; // true
// The three above back to their start values; for tests.
void resetVisualizerTogglesForTesting();

// The audio visualizer of the media display: the canvas with the waveform or spectrum of
// what the audio controller plays, the band labels under the spectrum, and the control
// row when it is switched on. It only shows: the controller's player events reach the
// playback engine through the engine's own subscription, whether a view exists or not.
// The view follows the events only for its own control row (time text, pause button).
//
// Once the main screen is up it follows visualizerMode (telling the controller the mode,
// or none while the visualizer is off) and completes visualizerReady the first time.
class AudioVisualizer : public QWidget
{
    Q_OBJECT
public:
    enum class Content { nothing, spinner, visualizer };

    explicit AudioVisualizer(AudioController &controller, QWidget *parent = nullptr);
    ~AudioVisualizer() override;

    // Builds the content again from the current settings and controller state.
    void rebuild();
    // The opacity everything is shown at (the media display's). The canvas, which repaints
    // with every frame, paints at it itself; the rest is shown at it as one picture each.
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_opacity; }

    Content content() const { return m_content; }
    VisualizerCanvas *canvas() const { return m_canvas; }
    BandLabelRow *bandLabels() const { return m_bandLabels; }
    VisualizerControlRow *controlRow() const { return m_controlRow; }
    bool isSetUp() const { return m_setUp; }

    // Whether the newest controller event was a pause.
    Observable<bool> paused { false };
    const AudioPlayerEvent &lastEvent() const { return m_lastEvent; }

private:
    QCoro::Task<> finishSetup();
    void onAudioEvent(const AudioPlayerEvent &event);
    void onVisualizerModeChanged(VisualizerMode mode);
    void clearContent();
    void applyContentOpacity();

    AudioController &m_controller;
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    VisualizerCanvas *m_canvas = nullptr;
    BandLabelRow *m_bandLabels = nullptr;
    VisualizerControlRow *m_controlRow = nullptr;
    Content m_content = Content::nothing;
    double m_opacity = 1.0;
    AudioPlayerEvent m_lastEvent;
    Subscription m_eventSubscription;
    Subscription m_modeListener;
    bool m_setUp = false;
    bool m_disposed = false;
};
