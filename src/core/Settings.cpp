#include "core/Settings.h"

QString defaultArtist = QStringLiteral("Various Artists");
QString defaultAlbum = QStringLiteral("Singles");
bool backupDBOnExit = true;

void resetSettingsForTesting()
{
    defaultArtist = QStringLiteral("Various Artists");
    defaultAlbum = QStringLiteral("Singles");
    backupDBOnExit = true;
}
