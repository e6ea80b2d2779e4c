#pragma once

#include <QString>

#include "core/Observable.h"

enum class VisualizerMode { waveform, bars, zoned, zonedLED, none };
QString visualizerModeName(VisualizerMode mode); // "waveform", "bars", ...
bool isSpectrumMode(VisualizerMode mode);

// The configured mode: from [Settings] VisualiserMode and the visualizer's control row.
extern Observable<VisualizerMode> visualizerMode;
