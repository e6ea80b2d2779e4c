#include "models/ScreenGlobals.h"

int songCardIndex = 0;
int screenSaverIdleSeconds = 0;
