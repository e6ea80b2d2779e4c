#pragma once

#include "core/Observable.h"

// Paging of the title strips. The skin layout sets titlesPerPage; the library load sets
// pageCount once the title list is known and then asks every card to show its title again.
extern int titlesPerPage; // titles on one page of strips (0 until a skin is laid out)
extern int pageCount; // pages needed for trackCount titles
// Raised by refreshAllCards; the title cards listen and read mediaList again.
extern Observable<int> titleCardsRevision;

void refreshAllCards();
void resetTitlePagesForTesting();
