#include "models/ScreenGlobals.h"

#include "models/TitlePages.h"

int &songCardIndex = firstTitleIndex;
// The saver settings' fallback when nothing is configured (10 minutes), until the ready
// state takes the configured time-out.
int screenSaverIdleSeconds = 600;
