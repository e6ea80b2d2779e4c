#include "skins/SkinsReset.h"

#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"

void resetSkinsFloorForTesting()
{
    resetSkinGlobalsForTesting(); // with the skin models
    resetFontRegistryForTesting();
}
