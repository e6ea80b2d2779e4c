#include "models/ScreenGlobals.h"

#include "core/StartValues.h"
#include "models/TitlePages.h"

int &songCardIndex = firstTitleIndex;
// The saver settings' fallback when nothing is configured (10 minutes), until the ready
// state takes the configured time-out.
int screenSaverIdleSeconds = 600;

namespace {

const StartValues startValues { screenSaverIdleSeconds };

} // namespace

void resetScreenGlobalsForTesting() { startValues.restore(); }
