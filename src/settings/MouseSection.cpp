#include "settings/JukeboxIni.h"
#include "settings/SettingsValues.h"

// The [Mouse] section no longer does anything; a value left in an old file is reported.
void loadMouseSection(const IniDocument &document)
{
    const std::optional<QString> mouse
        = document.iniSection(QStringLiteral("Mouse")).iniLookup(QStringLiteral("Mouse"));
    if (mouse) {
        logAbove(2,
            korvenTag + QStringLiteral("🙈\tMOUSE:\t") + quoted(*mouse)
                + QStringLiteral(" (deprecated)."));
    }
}
