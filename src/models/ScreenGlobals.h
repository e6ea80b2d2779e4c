#pragma once

// Paging position of the title list (the first title index of the current page).
extern int songCardIndex;
// Idle seconds given to the screen-saver idle timer when the home page creates it.
extern int screenSaverIdleSeconds;
