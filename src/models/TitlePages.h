#pragma once

#include "core/Observable.h"

// Paging of the title strips. The skin layout sets titlesPerPage; the library load sets
// pageCount once the title list is known and then asks every card to show its title again.
extern int titlesPerPage; // titles on one page of strips (0 until a skin is laid out)
extern int pageCount; // pages needed for trackCount titles
// Raised by refreshAllCards; the title cards listen and read mediaList again.
extern Observable<int> titleCardsRevision;

// The slot of the focused title on the shown page; -1 until the loading screen hands
// over to the home page.
extern Observable<int> selectionPointer;
// The card deck's opacity: the home page's start-up sets 1.0.
extern double cardDeckOpacity;

void refreshAllCards();
void resetTitlePagesForTesting();
