#include "models/TitlePages.h"

int titlesPerPage = 0;
int pageCount = 0;
Observable<int> titleCardsRevision(0);
Observable<int> selectionPointer(-1);
double cardDeckOpacity = 0.0;

void refreshAllCards() { titleCardsRevision.set(titleCardsRevision.value() + 1); }

void resetTitlePagesForTesting()
{
    titlesPerPage = 0;
    pageCount = 0;
    titleCardsRevision.set(0);
    selectionPointer.reset(-1);
    cardDeckOpacity = 0.0;
}
