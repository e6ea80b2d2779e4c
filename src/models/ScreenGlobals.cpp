#include "models/ScreenGlobals.h"

#include "models/TitlePages.h"

int &songCardIndex = firstTitleIndex;
int screenSaverIdleSeconds = 0;
