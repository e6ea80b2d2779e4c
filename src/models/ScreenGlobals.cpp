#include "models/ScreenGlobals.h"

int songCardIndex = 0;
// The saver settings' fallback when nothing is configured (10 minutes), until the ready
// state takes the configured time-out.
int screenSaverIdleSeconds = 600;
