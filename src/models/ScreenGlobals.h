#pragma once

// The start-up's name for the paging position of the title list: the same value as
// firstTitleIndex (models/TitlePages.h), the title shown in the page's first slot.
extern int &songCardIndex;
// Idle seconds given to the screen-saver idle timer when the home page creates it.
extern int screenSaverIdleSeconds;

void resetScreenGlobalsForTesting();
