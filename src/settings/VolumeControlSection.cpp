/*
 * Turns the [VolumeControl] section into the volume globals and logs the outcome. Each key is
 * looked up, replaced by a default when it is unusable, and stored; the log lines at the end read
 * the globals back, so they show the values in force rather than the text of the file.
 */
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

namespace {

const QString volumeTag = korvenTag + QStringLiteral("\tVOLUMECONTROL:\t");

// A volume in percent. Missing or unreadable text and 0 give the default; every value is
// kept within 0..100, since the players take nothing else.
double percentSetting(const std::optional<QString> &value, double defaultValue)
{
    const double percent = iniReal(value);
    // -1 is what a missing number reads as, so a written -1 also gives the default, while -20 is
    // clamped to 0 and 150 to 100.
    if (percent == -1.0 || percent == 0.0) {
        return defaultValue;
    }
    return std::clamp(percent, 0.0, 100.0);
}

} // namespace

void loadVolumeControlSection(const IniDocument &document)
{
    const IniSection section = document.iniSection(QStringLiteral("VolumeControl"));
    masterVolume.set(percentSetting(section.iniLookup(QStringLiteral("Volume")), 100.0));
    soundEffectsVolume
        = percentSetting(section.iniLookup(QStringLiteral("SoundEffectsVolume")), 50.0);
    // Missing: effects keep their idle level while a track plays.
    const int whenPlaying
        = iniIntSetting(section.iniLookup(QStringLiteral("SoundEffectsVolumeWhenPlaying")));
    // Needs soundEffectsVolume to be set already: with the key missing, 62.5 there becomes 63
    // here. Unlike the two volumes above, a written 0 is kept.
    soundEffectsVolumeWhenPlaying = whenPlaying == -1
        ? static_cast<int>(std::lround(soundEffectsVolume))
        : std::clamp(whenPlaying, 0, 100);
    volumeIncrement = iniIntSetting(section.iniLookup(QStringLiteral("VolumeIncrement")));
    // Catches the -1 of a missing key as well as a written 0 or negative step.
    if (volumeIncrement < 1) {
        volumeIncrement = 10;
    }
    setSystemVolume = iniBool(section.iniLookup(QStringLiteral("SetSystemVolume")));

    logAbove(4, volumeTag + QStringLiteral("Master Volume: ") + realText(masterVolume) + u'%');
    logAbove(4,
        volumeTag + QStringLiteral("Sound Effect Volume: ") + realText(soundEffectsVolume) + u'%');
    logAbove(4,
        volumeTag + QStringLiteral("Sound Effect Volume (when playing): ")
            + QString::number(soundEffectsVolumeWhenPlaying) + u'%');
    logAbove(4,
        volumeTag + QStringLiteral("Volume change increment:\t") + QString::number(volumeIncrement)
            + u'%');
}
