#include "skins/SkinModels.h"

QList<SkinIcon> skinIcons;
QList<SkinSound> actionSounds;
std::map<int, std::unique_ptr<Observable<QString>>> iconImages;

void resetSkinModelsForTesting()
{
    skinIcons.clear();
    actionSounds.clear();
    iconImages.clear();
}
