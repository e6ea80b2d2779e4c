/*
 * Holds the configured visualizer mode, waveform until something sets it, and maps a mode to its
 * text and to its group.
 */
#include "settings/VisualizerMode.h"

Observable<VisualizerMode> visualizerMode(VisualizerMode::waveform);

QString visualizerModeName(VisualizerMode mode)
{
    switch (mode) {
    case VisualizerMode::waveform:
        return QStringLiteral("waveform");
    case VisualizerMode::bars:
        return QStringLiteral("bars");
    case VisualizerMode::zoned:
        return QStringLiteral("zoned");
    case VisualizerMode::zonedLED:
        return QStringLiteral("zonedLED");
    // Leaves the switch to share the final return, which also covers a value outside the
    // enumerators.
    case VisualizerMode::none:
        break;
    }
    return QStringLiteral("none");
}

bool isSpectrumMode(VisualizerMode mode)
{
    return mode == VisualizerMode::bars || mode == VisualizerMode::zoned
        || mode == VisualizerMode::zonedLED;
}
