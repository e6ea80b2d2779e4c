#include "settings/JukeboxIni.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

void loadJoystickSection(const IniDocument &document)
{
    deadZone = iniReal(
        document.iniSection(QStringLiteral("joystick")).iniLookup(QStringLiteral("DeadZone")));
    // A dead zone of 0 or below would turn stick noise into input.
    if (!(deadZone > 0.0)) {
        deadZone = 60.0;
    }
    logAbove(4, korvenTag + QStringLiteral(" JOYSTICK:\tDead zone: ") + realText(deadZone));
}
