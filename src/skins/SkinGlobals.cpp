#include "skins/SkinGlobals.h"

int currentSkinNumber = 1;
