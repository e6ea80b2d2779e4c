#pragma once

#include "models/TitlePageFill.h"

// The screen's side of refreshAllCards: whenever the page is asked to refresh (a library
// load or scan, a page move, a skin change) it fills the shown page from mediaList in
// the loaded skin's look. A move of the focus recolours the two slots it concerns.

// Starts listening to the refresh requests and the focus (once; later calls do nothing).
void connectTitlePageRefresh();
// mediaList as the page reads it.
PageTitleSource mediaListTitles();

void disconnectTitlePageRefreshForTesting();
